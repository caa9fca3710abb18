/*
 * Measures a scroll view once its layout has settled, switches it on or off, and fades two edge
 * gradients with its position. Awake runs the virtual OnCreated, where ScrollText subscribes, so
 * its handlers are in place before Start's coroutine raises OnStartEnded. That event sets the
 * first gradient state, and later scroll changes adjust it.
 */
#include "menu/scroll_enable_if_need.h"

#include <algorithm>

#include "engine/scheduler.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "menu/graphic_alpha.h"

namespace menu {
// ---- ScrollEnableIfNeed ----

engine::ui::ScrollRect* ScrollEnableIfNeed::ScrollView() {
  if (!m_scrollRect) m_scrollRect = engine::Ref(GetComponent<engine::ui::ScrollRect>());
  return m_scrollRect.get();
}

engine::ui::RectTransform* ScrollEnableIfNeed::OwnRect() {
  if (!m_rect) m_rect = engine::Ref(dynamic_cast<engine::ui::RectTransform*>(transform()));
  return m_rect.get();
}

bool ScrollEnableIfNeed::IsNeedScroll() {
  auto* scroll = ScrollView();
  auto* own = OwnRect();
  auto* content = scroll ? scroll->content() : nullptr;
  // The comparison is strict, so content exactly as tall as the view does not scroll; a missing
  // scroll view, content or rectangle also gives false.
  return content && own && content->rect().height > own->rect().height;
}

void ScrollEnableIfNeed::Awake() { OnCreated(); }

void ScrollEnableIfNeed::OnCreated() {
  m_sizeFitter = engine::Ref(GetComponentInChildren<engine::ui::ContentSizeFitter>(true));
}

void ScrollEnableIfNeed::Start() { StartTask(StartSteps()); }

engine::Task<void> ScrollEnableIfNeed::StartSteps() {
  // The layout settles first.
  co_await engine::Frames(2);
  // The fitter has had its two frames to size the content; it goes off before IsNeedScroll
  // measures the result.
  if (auto* fitter = m_sizeFitter.get()) fitter->SetEnabled(false);
  if (auto* scroll = ScrollView()) {
    scroll->SetEnabled(IsNeedScroll());
    scroll->SetVerticalNormalizedPosition(1);
  }
  OnStartEnded.Invoke();
}

// ---- ScrollText ----

void ScrollText::OnCreated() {
  if (auto* scroll = ScrollView())
    m_subscriptions += scroll->onValueChanged.Subscribe([this](engine::Vector2 position) { OnValueChanged(position); });
  m_subscriptions += OnStartEnded.Subscribe([this] { OnStartEndedHandler(); });
}

void ScrollText::OnDestroy() { m_subscriptions.Clear(); }

void ScrollText::OnStartEndedHandler() {
  const bool show = IsNeedScroll();
  for (auto* gradient : {m_topGrad.get(), m_botGrad.get()})
    if (gradient) gradient->gameObject()->SetActive(show);
  SetAlpha(m_topGrad.get(), 0);
  SetAlpha(m_botGrad.get(), 1);
}

void ScrollText::OnValueChanged(engine::Vector2 position) {
  // Position y is 1 at the top: 0.95 gives the top gradient (1 - 0.95) / 0.1 = 0.5, while 0.5
  // passes 5 to both.
  SetAlpha(m_topGrad.get(), (1 - position.y) / 0.1f);
  SetAlpha(m_botGrad.get(), position.y / 0.1f);
}

}  // namespace menu
