#pragma once
// A bare window manager for tests: its canvas (sort order 50), the
// container the windows open in, and the windows camera. Not initialised.

#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "shell/windows_manager.h"

namespace zelvo_test {

inline shell::WindowsManager* MakeWindowsManager() {
  auto object = engine::ui::CreateUIObject("WindowsManager");
  object->AddComponent<engine::ui::Canvas>()->SetSortingOrder(50);
  object->AddComponent<engine::ui::CanvasScaler>();
  auto* windows = object->AddComponent<shell::WindowsManager>();
  auto container = engine::ui::CreateUIObject("Container", object->transform());
  windows->m_container = engine::Ref(container->transform());
  auto cameraObject = engine::GameObject::Create("WindowsCamera");
  windows->m_windowsCamera = engine::Ref(cameraObject->AddComponent<engine::Camera>());
  return windows;
}

}  // namespace zelvo_test
