/*
 * At scene start, instantiates one of two menu templates by device type and hands the resulting
 * canvas a camera that is resolved on demand.
 */
#include "shell/menu_starter.h"

#include "core/ddebug.h"
#include "core/device_tools.h"
#include "engine/render/camera.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"

namespace shell {

engine::Camera* MenuStarter::MenuCamera() {
  if (!m_menuCamera && !m_cameraLooked) {
    // Set whether or not a camera turns up, so a failed search is not repeated and later calls
    // return null.
    m_cameraLooked = true;
    m_menuCamera = engine::Ref(GetComponent<engine::Camera>());
  }
  return m_menuCamera.get();
}

void MenuStarter::Start() {
  const std::string& name = core::DeviceTools::IsTablet() ? m_menuIpad : m_menuPhone;
  auto menu = engine::Instantiate(name);
  if (!menu) {
    core::DDebug::LogError("MenuStarter: no menu template " + name);
    return;
  }
  m_menu = engine::Ref(menu);
  if (auto* canvas = menu->GetComponent<engine::ui::Canvas>()) canvas->SetWorldCamera(MenuCamera());
}

}  // namespace shell
