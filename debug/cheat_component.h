#pragma once
// CheatComponent: shows the cheat controls set on it, and enables them,
// exactly when GameConfig::CheatColoring is on (never in a release build);
// hides and disables them otherwise. Acts once, when it is created.

#include <vector>

#include "engine/object.h"

namespace debug {

class CheatComponent : public engine::Component {
 public:
  std::vector<engine::Handle<engine::Component>> m_components;

 protected:
  void Awake() override;
};

}  // namespace debug
