#pragma once
// GdprAdsIntermediateScreen: the ads dialog with its preferences, more and
// back buttons.

#include "engine/event.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "platform/dialog_window.h"

namespace platform {

class GdprAdsIntermediateScreen : public DialogWindow {
 public:
  engine::Handle<engine::ui::Text> m_preferencesText, m_moreText, m_backText;
  engine::Handle<engine::ui::Button> m_preferencesButton, m_moreButton, m_backButton;
  void OnInit() override;

 private:
  engine::Subscriptions m_presses;
};

}  // namespace platform
