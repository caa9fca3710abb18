#pragma once
// GdprTermsOptionsScreen: the terms-options dialog with its close button.

#include "engine/event.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "platform/dialog_window.h"

namespace platform {

class GdprTermsOptionsScreen : public DialogWindow {
 public:
  engine::Handle<engine::ui::Button> m_closeButton;
  engine::Handle<engine::ui::Text> m_closeText;
  void OnInit() override;

 private:
  engine::Subscription m_close;
};

}  // namespace platform
