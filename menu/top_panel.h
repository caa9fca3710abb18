#pragma once
// The menu's title bar: the open main tab's title, the settings button,
// and on the daily and news pages a background and a bottom separator that
// fade in as the page's content scrolls up under the bar.

#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/task.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace menu {

class TabToggles;

class TopPanel : public engine::Component {
 public:
  engine::Handle<engine::ui::Button> m_settingsButton;
  engine::Handle<engine::ui::Text> m_title;
  // The main tab bar.
  engine::Handle<TabToggles> m_tabSystem;
  engine::Handle<engine::ui::Image> m_backgroundImage;
  engine::Handle<engine::ui::Graphic> m_topSeparator;
  engine::Handle<engine::ui::ScrollRect> m_dailyScroll;
  engine::Handle<engine::ui::ScrollRect> m_newsScroll;

  static constexpr engine::Color gray{0.9725f, 0.9764f, 0.9803f, 1};

  // The main bar's OnToggle: title, background and separator for the page.
  void OnToggleHandler(int index);
  // A scroll view's value change: fades the bar in as its content rises.
  void OnScrollHandler(engine::ui::ScrollRect* scroll);
  // Opens the settings window.
  void OnClickSettingsHandler();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task<void> StartSteps();

  engine::Subscriptions m_subscriptions;
};

}  // namespace menu
