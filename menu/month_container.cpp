/*
 * Fills in one month's header and tracks whether the month is unfolded. Init sets the labels,
 * position and starting state without raising OnToggle; after that, the click subscribed in Start
 * runs Toggle, which turns the arrow, flips the state and reports it. Open and Close only turn the
 * arrow, so calling them directly leaves Opened() unchanged.
 */
#include "menu/month_container.h"

#include <string>

#include "engine/math.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/daily_element.h"

namespace menu {

void MonthContainer::Start() {
  if (auto* button = m_button.get()) m_click = button->onClick.Subscribe([this] { Toggle(); });
}

void MonthContainer::OnDestroy() { m_click.Reset(); }

void MonthContainer::Init(const MonthInfo& monthInfo, float posY) {
  if (auto* label = _monthName.get()) label->SetText(monthInfo.name);
  if (auto* label = _textDone.get())
    label->SetText("(" + std::to_string(monthInfo.completed) + "/" + std::to_string(monthInfo.days) + ")");
  if (auto* rt = engine::ui::RectTransform::Of(transform())) {
    rt->SetAnchoredPosition({0, posY});
  } else {
    transform()->SetLocalPosition({0, posY, 0});
  }
  m_monthNumber = monthInfo.numberInSequence;
  m_opened = !monthInfo.collapsed;
  if (monthInfo.collapsed) {
    Close();
  } else {
    Open();
  }
}

void MonthContainer::Open() {
  if (auto* arrow = _arrow.get()) arrow->SetLocalEulerAngles({0, 0, -90});
}

void MonthContainer::Close() {
  if (auto* arrow = _arrow.get()) arrow->SetLocalEulerAngles({0, 0, 0});
}

void MonthContainer::Toggle() {
  if (m_opened) {
    Close();
  } else {
    Open();
  }
  // Flipped before the event is raised, so a listener that asks Opened() gets the same state as it
  // is passed.
  m_opened = !m_opened;
  OnToggle.Invoke(m_monthNumber, m_opened);
}

}  // namespace menu
