#pragma once
// TopDialogView: a label that takes a localised text when an event of its
// template calls CallHidden.

#include "engine/object.h"
#include "shell/localize_keys.h"

namespace shell {

class LanguagedText;

class TopDialogView : public engine::Component {
 public:
  LocalizeKeys key{};
  engine::Handle<LanguagedText> link;

  // The label shows the key's text.
  void CallHidden();
};

}  // namespace shell
