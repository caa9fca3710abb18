#pragma once
// GameInstaller: the "Game" scene's installer: three frames after the scene
// starts it places a copy of the controller template for the device's
// screen class (tablet or phone).

#include <string>

#include "engine/object.h"
#include "engine/task.h"

namespace colouring {

class GameInstaller : public engine::Component {
 public:
  // Template names of the phone and the tablet controller.
  std::string m_gameManager;
  std::string m_gameManagerIpad;

 protected:
  void Start() override;

 private:
  engine::Task<void> Install();
};

}  // namespace colouring
