#pragma once
// GdprAdsPreferencesScreen: the ads-preferences dialog with its
// personalisation switch, which is on when shown.

#include "core/world_value.h"
#include "engine/event.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "platform/dialog_window.h"

namespace platform {

class GdprAdsPreferencesScreen : public DialogWindow {
 public:
  // The toggle's value, kept for the run.
  static inline core::WorldValue<struct GdprAdsPreferencesStateTag, bool> State{false};

  engine::Handle<engine::ui::Text> m_saveText, m_backText, m_toggleText, m_notesText;
  engine::Handle<engine::ui::Button> m_saveButton, m_backButton;
  engine::Handle<engine::ui::Toggle> m_toggle;
  void OnInit() override;
  void Show() override;

 private:
  engine::Subscriptions m_presses;
};

}  // namespace platform
