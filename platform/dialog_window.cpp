/*
 * Slides a panel and fades its background with one coroutine for both directions. Open places the
 * panel below its parent and animates it to {0, 0}; Close animates back to the position
 * SetOutOfView remembered, so that must have run before.
 */
#include "platform/dialog_window.h"

#include "engine/scheduler.h"
#include "engine/time.h"

namespace platform {

namespace {
engine::Vector2 Lerp(engine::Vector2 a, engine::Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
}  // namespace

engine::ui::RectTransform* DialogWindow::Panel() const {
  if (auto* panel = m_panel.get()) return panel;
  return dynamic_cast<engine::ui::RectTransform*>(gameObject()->transform());
}

void DialogWindow::Show() {
  GdprScreenBase::Show();
  Open();
}

void DialogWindow::Hide() { Close(); }

void DialogWindow::Open() {
  gameObject()->SetActive(true);
  SetOutOfView();
  const engine::ui::RectTransform* panel = Panel();
  const engine::Vector2 start = panel ? panel->anchoredPosition() : engine::Vector2{};
  StartTask(Animate(start, {0, 0}, 0, kBackgroundAlpha, false));
}

void DialogWindow::Close() { StartTask(Animate({0, 0}, m_outPosition, kBackgroundAlpha, 0, true)); }

void DialogWindow::SetOutOfView() {
  engine::ui::RectTransform* panel = Panel();
  if (!panel) return;
  auto* parent = dynamic_cast<engine::ui::RectTransform*>(panel->parent());
  const float h = parent ? parent->rect().height : 0;
  // Equal offsets keep the panel at the size of its anchor area and only shift it: a parent 800
  // high moves it down by 800.
  panel->SetOffsetMin({0, -h});
  panel->SetOffsetMax({0, -h});
  m_outPosition = panel->anchoredPosition();
}

void DialogWindow::Apply(engine::Vector2 position, float alpha) {
  if (auto* panel = Panel()) panel->SetAnchoredPosition(position);
  if (auto* background = m_background.get()) background->SetColor({0, 0, 0, alpha});
}

engine::Task<void> DialogWindow::Animate(engine::Vector2 from, engine::Vector2 to, float alphaFrom, float alphaTo,
                                         bool closing) {
  const int animation = ++m_animation;
  const float end = engine::Time::time() + kAnimationSeconds;
  while (engine::Time::time() < end) {
    // With 0.05 s of the 0.1 s left, t is 0.5, and an opening background has alpha 0.15.
    const float t = 1 - (end - engine::Time::time()) / kAnimationSeconds;
    Apply(Lerp(from, to, t), alphaFrom + (alphaTo - alphaFrom) * t);
    co_await engine::NextFrame();
    // A newer animation has taken over, so a closing interrupted by Open never reaches the
    // destruction below.
    if (animation != m_animation) co_return;
  }
  // The loop ends without drawing t = 1, so the exact target is set here.
  Apply(to, alphaTo);
  if (!closing) co_return;
  gameObject()->SetActive(false);
  engine::Destroy(gameObject());
}

}  // namespace platform
