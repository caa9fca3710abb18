// The daily page's calendar: the scroll view with today's banner at the top
// of its content, and the month header the calendar makes its sections with.

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "engine/render/font.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_mask.h"
#include "menu/daily_banner.h"
#include "menu/daily_scroll.h"
#include "menu/month_container.h"
#include "menu/pivot_scroll_view.h"

namespace app {
namespace {

constexpr float kHeaderHeight = 132;
constexpr float kBannerHeight = 568;
const engine::Color kMonthInk{0.20f, 0.17f, 0.36f, 1};
const engine::Color kCountInk{0.52f, 0.50f, 0.62f, 1};

// Anchored to the top edge of the content, full width, `height` high.
engine::ui::RectTransform* TopRow(engine::GameObject* object, float height) {
  // The position is set again after the pivot because it is measured from the pivot. At the top
  // edge with offset 0, the row hangs from the content's top and grows downwards.
  auto* rt = build::Rect(object, {0, 1}, {1, 1}, {0, height}, {0, 0});
  rt->SetPivot({0.5f, 1});
  rt->SetAnchoredPosition({0, 0});
  return rt;
}

std::shared_ptr<engine::GameObject> BuildMonthHeader() {
  auto root = engine::ui::CreateUIObject(kDailyMonthHeaderTemplate);
  TopRow(root.get(), kHeaderHeight);
  // The same height goes to the rectangle and to the layout element, so the header keeps its size
  // whether or not a layout group places it.
  root->AddComponent<engine::ui::LayoutElement>()->SetPreferredHeight(kHeaderHeight);
  // Transparent, but it makes the full header the button's target rather than just its texts.
  auto* hit = build::Fill(root.get(), {1, 1, 1, 0});
  auto* button = root->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(hit);
  auto* header = root->AddComponent<menu::MonthContainer>();
  header->m_button = engine::Ref(button);

  auto name = engine::ui::CreateUIObject("MonthName", root->transform());
  // The text starts 84 from the left, and its box ends 28 past the 60% line. The count's box
  // begins at that line, but its text is right-aligned, so only long texts can meet.
  build::Rect(name.get(), {0, 0}, {0.6f, 1}, {-56, 0}, {28 + 28, 0});
  auto* nameLabel = build::Label(name.get(), "", 56, kMonthInk);
  nameLabel->SetAlignment(engine::TextAnchor::MiddleLeft);
  nameLabel->SetFontStyle(engine::FontStyle::Bold);
  header->_monthName = engine::Ref(nameLabel);

  auto done = engine::ui::CreateUIObject("TextDone", root->transform());
  // Ends 150 before the right edge. The arrow takes 28 to 100 from that edge, which leaves 50
  // between them.
  build::Rect(done.get(), {0.6f, 0}, {1, 1}, {-150, 0}, {-75, 0});
  auto* doneLabel = build::Label(done.get(), "", 46, kCountInk);
  doneLabel->SetAlignment(engine::TextAnchor::MiddleRight);
  header->_textDone = engine::Ref(doneLabel);

  auto arrow = engine::ui::CreateUIObject("Arrow", root->transform());
  build::Rect(arrow.get(), {1, 0.5f}, {1, 0.5f}, {72, 72}, {-64, 0});
  build::Label(arrow.get(), "▶", 44, kCountInk);
  header->_arrow = engine::Ref(arrow->transform());
  return root;
}

std::shared_ptr<engine::GameObject> BuildCalendar() {
  auto root = engine::ui::CreateUIObject(kDailyCalendarTemplate);
  auto* viewRect = build::Rect(root.get(), {0, 0}, {1, 1});
  // An invisible surface over the view, so a drag that starts between the sections still has
  // something to hit.
  build::Fill(root.get(), {1, 1, 1, 0});
  root->AddComponent<engine::ui::RectMask2D>();

  auto content = engine::ui::CreateUIObject("Content", root->transform());
  // The content starts with no height and has to be given one as sections are added; hanging from
  // the top, it then extends downwards.
  auto* contentRect = TopRow(content.get(), 0);

  auto* scroll = root->AddComponent<menu::PivotScrollView>();
  scroll->SetViewport(viewRect);
  scroll->SetContent(contentRect);
  scroll->horizontal = false;
  scroll->movementType = engine::ui::ScrollRect::MovementType::Elastic;

  // The banner keeps its own place at the top; the calendar's sections
  // start below it and its margins.
  auto banner = engine::Instantiate(kDailyBannerTemplate, content->transform());
  if (banner) {
    // An element the banner already has is reused, so its height is not set on a second, competing
    // one.
    auto* le = banner->GetComponent<engine::ui::LayoutElement>();
    if (!le) le = banner->AddComponent<engine::ui::LayoutElement>();
    le->SetPreferredHeight(kBannerHeight);
  }

  auto* calendar = root->AddComponent<menu::DailyScroll>();
  calendar->m_rememberScrollPosition = true;
  // The header is passed by template name, not as an object, so it must be registered under this
  // name before the calendar makes its first section.
  calendar->m_monthContainer = kDailyMonthHeaderTemplate;
  // Without a banner the calendar is still built and this field keeps its default.
  if (banner) calendar->m_banner = engine::Ref(banner->GetComponent<menu::DailyBanner>());
  return root;
}

}  // namespace

void RegisterDailyTemplates() {
  engine::Templates::Register(kDailyMonthHeaderTemplate, BuildMonthHeader);
  engine::Templates::Register(kDailyCalendarTemplate, BuildCalendar);
}

}  // namespace app
