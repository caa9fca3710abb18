/*
 * Applies status-bar styles through static calls on the native activity, skipping those that would
 * change nothing. BarStyle compares the request with the per-World state, has BarActive show the
 * bar, then sends the style and records it.
 */
#include "platform/status_bar_wrapper.h"

#include <string>

#include "core/ddebug.h"
#include "core/game_config.h"
#include "engine/slots.h"
#include "native/host.h"

namespace platform {
namespace {

struct BarState {
  bool m_isBannerVisible = false;
  StatusBarStyle CurrentStyle = StatusBarStyle::None;
  StatusBarStyle onScreen = StatusBarStyle::None;
};

BarState& State() { return engine::World().Get<BarState>(); }

}  // namespace

void StatusBarWrapper::BarStyle(Style style, bool isChangeState) {
  if (style == Style::None) return;
  auto& state = State();
  // Read before the next line overwrites it; otherwise a stored Off would always look like a
  // repeat.
  const Style kept = state.CurrentStyle;
  if (isChangeState) state.CurrentStyle = style;
  // Off is compared with the stored style, the others with the one last sent. After Dark, then
  // Off, a new Dark sends nothing, because Off leaves onScreen at Dark.
  const bool drawn = style == Style::Off ? kept == Style::Off || !isChangeState : style == state.onScreen;
  if (drawn) return;
  core::DDebug::Log("Change status bar " + std::string(StatusBarStyleName(style)));
  if (style == Style::Off) return;
  BarActive(true);
  native::GetHost()->CallStatic(native::classes::kActivity,
                                style == Style::Light ? "setLightStatusBar" : "clearLightStatusBar");
  state.onScreen = style;
}

StatusBarWrapper::Style StatusBarWrapper::CurrentStyle() { return State().CurrentStyle; }

StatusBarWrapper::Style StatusBarWrapper::StyleOnScreen() { return State().onScreen; }

void StatusBarWrapper::BarActive(bool active) {
  auto& state = State();
  // ShowBar is sent once. A forced hide returns before the flag is set, so a later call tries
  // again.
  if (!active || state.m_isBannerVisible) return;
  if (const auto* config = core::GameConfig::Instance(); config && config->IsStatusBarHideForce) return;
  auto host = native::GetHost();
  if (host->CallStatic<bool>(native::classes::kActivity, "isCanShowStatusBar"))
    core::DDebug::Log("Status bar: leaving full screen");
  host->CallStatic(native::classes::kActivity, "ShowBar");
  state.m_isBannerVisible = true;
}

}  // namespace platform
