/*
 * Plays a pop or rise clip by applying a progress from 0 to 1 to the object. Play saves the rest
 * position and starts Run, whose tween drives Apply. The m_run counter ties each run to its Play,
 * so a restart or a disable stops the older run from touching the object.
 */
#include "colouring/ui_symbol_animation.h"

#include <algorithm>

#include "engine/render/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace colouring {

void UISymbolAnimation::Play() {
  if (!gameObject() || IsDestroyed()) return;
  auto* rt = dynamic_cast<engine::ui::RectTransform*>(transform());
  if (m_playing) {
    // Mid-clip the object may be off its place, so a restart returns it to the saved position
    // instead of saving the current one.
    Rest();
  } else if (rt) {
    m_restPosition = rt->anchoredPosition();
    m_hasRest = true;
  }
  gameObject()->SetActive(true);
  const int run = ++m_run;
  m_playing = true;
  Apply(0);
  StartTask(Run(run));
}

engine::Task<void> UISymbolAnimation::Run(int run) {
  auto self = engine::Ref(this);
  auto step = [self, run](float t) {
    if (auto* anim = self.get(); anim && anim->m_run == run) anim->Apply(t);
  };
  auto current = [self, run] { return engine::Alive(self) && self->m_run == run; };
  auto tween = engine::Tween(std::max(duration, 0.0f), step, engine::Ease::Linear, current);
  co_await tween;
  if (!current()) co_return;
  Rest();
  // Cleared before the event, so a listener that calls Play starts a fresh clip.
  m_playing = false;
  OnFinished.Invoke();
}

void UISymbolAnimation::Apply(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (clip) {
    case Clip::Pop: {
      const float s = engine::EaseValue(engine::Ease::OutBack, t);
      transform()->SetLocalScale({s, s, 1});
      break;
    }
    case Clip::Rise: {
      const float k = engine::EaseValue(engine::Ease::OutCubic, t);
      // With riseDistance 240, k 0 puts the object 240 units below its rest position and k 1
      // exactly on it.
      if (auto* rt = dynamic_cast<engine::ui::RectTransform*>(transform()); rt && m_hasRest)
        rt->SetAnchoredPosition({m_restPosition.x, m_restPosition.y - riseDistance * (1 - k)});
      if (auto* group = gameObject()->GetComponent<engine::ui::CanvasGroup>()) group->SetAlpha(k);
      break;
    }
  }
}

void UISymbolAnimation::Rest() { Apply(1); }

void UISymbolAnimation::OnDisable() {
  // A clip cut short leaves its object at rest.
  if (!m_playing) return;
  // Makes the current run stale, so it ends without raising OnFinished.
  ++m_run;
  m_playing = false;
  Rest();
}

}  // namespace colouring
