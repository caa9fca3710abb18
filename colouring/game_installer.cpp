/*
 * Places the scene's controller from a coroutine launched by Start, choosing the template name
 * only once the wait is over.
 */
#include "colouring/game_installer.h"

#include "core/device_tools.h"
#include "engine/scheduler.h"
#include "engine/templates.h"

namespace colouring {

void GameInstaller::Start() { StartTask(Install()); }

engine::Task<void> GameInstaller::Install() {
  co_await engine::Frames(3);
  const std::string& name = core::DeviceTools::IsTablet() ? m_gameManagerIpad : m_gameManager;
  engine::Instantiate(name);
}

}  // namespace colouring
