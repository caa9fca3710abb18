#pragma once
// Builds the phone or the tablet menu when the "Menu" scene starts and gives
// its canvas the menu camera.

#include <string>

#include "engine/object.h"

namespace engine {
class Camera;
}

namespace shell {

class MenuStarter : public engine::Component {
 public:
  // Template names of the two menu canvases, set by the scene.
  std::string m_menuPhone;
  std::string m_menuIpad;
  // The menu camera; when not set, the camera on this object (looked up once).
  engine::Handle<engine::Camera> m_menuCamera;

  // The menu built at start, or null.
  engine::GameObject* Menu() const { return m_menu.get(); }

 protected:
  void Start() override;

 private:
  engine::Camera* MenuCamera();
  engine::Handle<engine::GameObject> m_menu;
  bool m_cameraLooked = false;
};

}  // namespace shell
