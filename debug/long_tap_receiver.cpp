/*
 * Times a press between pointer down and pointer up, and on a long enough one flips a toggle on
 * the current DebugController, chosen by the receiver's type.
 */
#include "debug/long_tap_receiver.h"

#include "core/ddebug.h"
#include "core/game_config.h"
#include "debug/debug_controller.h"
#include "engine/time.h"

namespace debug {

namespace {
bool ReleaseBuild() {
  // With no config the build counts as non-release.
  const core::GameConfig* config = core::GameConfig::Instance();
  return config && config->IsRelease;
}
}  // namespace

void LongTapReceiver::OnPointerDown(engine::ui::PointerEventData&) {
  if (ReleaseBuild()) return;
  m_downTime = engine::Time::realtimeSinceStartupAsDouble();
}

void LongTapReceiver::OnPointerUp(engine::ui::PointerEventData&) {
  const double held = engine::Time::realtimeSinceStartupAsDouble() - m_downTime;
  // Every release ends the press: a later release alone never counts.
  m_downTime = kNoPress;
  // With the default 1.0, a press at 10.0 released at 11.0 does nothing, and at 11.5 it flips.
  // Without a press, held is minus infinity and fails.
  if (ReleaseBuild() || !(held > m_duration)) return;
  DebugController* controller = DebugController::Instance();
  if (!controller) {
    core::DDebug::LogWarning("LongTapReceiver: no DebugController in the scene");
    return;
  }
  if (type == TypeObject::ShareWindow)
    controller->ClickDebugTexts();
  else
    controller->ClickLogView();
}

}  // namespace debug
