/*
 * Implements small interface behaviours that either advance in Update or run as per-frame tasks.
 * The switch and the error flash number their runs: starting a new one raises the counter, and an
 * older task ends when it next wakes and sees a different number. Targets are held through handles
 * and looked up again before use, because they may be destroyed while an animation is running.
 */
#include "core/ui_widgets/widgets.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/device_tools.h"
#include "core/game_config.h"
#include "core/core_hooks.h"
#include "core/system_extends.h"
#include "engine/render/material.h"
#include "engine/scheduler.h"
#include "engine/templates.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/button.h"

namespace core {

// ---- ButtonWithWaiting ----

engine::ui::Button* ButtonWithWaiting::GetButton() {
  // Looked up on first use unless the handle was already set; null when the object has no button.
  if (!m_button) m_button = GetComponent<engine::ui::Button>();
  return m_button.get();
}

void ButtonWithWaiting::SetWaitingState(bool waiting) {
  m_isAnimating = waiting;
  if (auto* b = GetButton()) b->SetInteractable(!waiting);
  if (m_animationGO) m_animationGO->SetActive(waiting);
  if (m_simpleGO) m_simpleGO->SetActive(!waiting);
}

// Fills from origin 0 up to 1, flips the origin, then drains to 0 and flips back. At 3 per second
// a sweep takes about a third of a second; a 0.02 s frame moves the fill by 0.06.
void ButtonWithWaiting::Update() {
  engine::ui::Image* animation = m_animationImage.get();
  if (!m_isAnimating || !animation) return;
  const float step = 3.0f * engine::Time::deltaTime();
  engine::ui::Image& image = *animation;
  if (image.fillOrigin() != 0) {
    const float next = image.fillAmount() - step;
    if (next < 0) {
      image.SetFillAmount(0);
      image.SetFillOrigin(0);
    } else {
      image.SetFillAmount(next);
    }
  } else {
    const float next = image.fillAmount() + step;
    if (next > 1) {
      image.SetFillAmount(1);
      image.SetFillOrigin(1);
    } else {
      image.SetFillAmount(next);
    }
  }
}

// ---- Switcher ----

void Switcher::UpdateState(bool value, bool fast) {
  // A fast update goes through even for an unchanged value, so it can place the pointer and colour
  // initially.
  if (value == m_value && !fast) return;
  m_value = value;
  if (!fast) {
    StartSlide();
    return;
  }
  // Ends a running slide at its next frame; otherwise it would move the pointer away from the
  // position set here.
  ++m_slideRun;
  m_sliding = false;
  Place();
}

void Switcher::UpdadeStateClick() {
  m_value = !m_value;
  StartSlide();
}

void Switcher::StartSlide() {
  const std::uint32_t run = ++m_slideRun;
  m_sliding = true;
  StartTask(Slide(run));
}

void Switcher::Place() {
  if (m_pointer) m_pointer->SetAnchoredPosition({m_value ? m_switchDelta : -m_switchDelta, 0});
  if (m_background) m_background->SetColor(m_value ? m_onColor : m_offColor);
}

// Runs in the switch's task scope; a newer slide or placement ends it.
engine::Task<void> Switcher::Slide(std::uint32_t run) {
  const float target = m_value ? m_switchDelta : -m_switchDelta;
  // The sign follows the direction. With m_switchDelta 100 the full travel is 200 units in 0.1 s,
  // so the speed is 2000 or -2000 units per second.
  const float speed = target * 2 / 0.1f;
  for (;;) {
    engine::ui::RectTransform* pointer = m_pointer.get();
    if (!pointer) break;
    // Capping the frame time at 0.05 s limits one step to half the travel, so a long frame still
    // shows some movement.
    const float step = std::min(engine::Time::deltaTime(), 0.05f) * speed;
    const engine::Vector2 at = pointer->anchoredPosition();
    // Stops before a step that would reach or pass the target; Place then sets the exact end
    // position and the background colour, which stays unchanged during the slide.
    if ((speed >= 0 && at.x + step >= target) || (speed < 0 && at.x + step <= target)) break;
    pointer->SetAnchoredPosition({at.x + step, at.y});
    co_await engine::NextFrame();
    // Leaves m_sliding alone, since it now belongs to the newer slide or placement.
    if (run != m_slideRun) co_return;
  }
  Place();
  m_sliding = false;
}

// ---- AutoFadeImage ----

engine::ui::Image* AutoFadeImage::GetImage() {
  if (!m_image) m_image = GetComponent<engine::ui::Image>();
  return m_image.get();
}

void AutoFadeImage::OnErrorOccurred() {
  if (auto* image = GetImage()) image->SetColor(ERROR_COLOR);
  StartTask(Fade(++m_fadeRun));
}

// Runs in the flash's task scope; a newer flash ends it.
engine::Task<void> AutoFadeImage::Fade(std::uint32_t run) {
  // Alpha starts at the 0.5 of ERROR_COLOR and falls by 0.2 per second, so the flash lasts about
  // 2.5 s.
  float t = 0.5f;
  for (;;) {
    co_await engine::NextFrame();
    if (run != m_fadeRun) co_return;
    engine::ui::Image* image = GetImage();
    if (!(t > 0)) {
      if (image) image->SetColor(DEFAULT_COLOR);
      co_return;
    }
    if (image) image->SetColor({1, 0, 0, t});
    t -= 0.2f * engine::Time::deltaTime();
  }
}

// ---- FollowRect ----

void FollowRect::Start() { StartTask(Follow()); }

// Runs in the component's task scope. What it follows may go first: a
// destroyed rectangle counts as height 0, a destroyed graphic as alpha 0.
engine::Task<void> FollowRect::Follow() {
  co_await engine::NextFrame();
  auto* rt = dynamic_cast<engine::ui::RectTransform*>(transform());
  if (!rt) co_return;
  // The start values and topY are read once, and the targets are computed from them rather than
  // from the current values, so the offset does not build up over frames.
  const engine::Vector2 startPosition = rt->anchoredPosition();
  const engine::Vector2 startSize = rt->sizeDelta();
  const engine::ui::RectTransform* top = topOfParent.get();
  const float topY = top ? top->anchoredPosition().y : 0.0f;
  for (;;) {
    const engine::ui::RectTransform* followed = followObject.get();
    const engine::ui::Graphic* alphaSource = precentAlpha.get();
    const float height = followed ? followed->rect().height : 0.0f;
    const float alpha = alphaSource ? alphaSource->color().a : 0.0f;
    // With height 100, topY -20 and alpha 0.5, h is 40: the position target is 40 lower and the
    // height target 80 smaller. With a centred pivot this keeps the bottom edge in place and
    // lowers the top edge by 80.
    const float h = (height + topY) * alpha;
    const engine::Vector2 position = rt->anchoredPosition();
    const engine::Vector2 size = rt->sizeDelta();
    const engine::Vector2 targetPosition{startPosition.x, startPosition.y - h};
    const engine::Vector2 targetSize{startSize.x, startSize.y - 2 * h};
    // Half of the remaining distance is covered per frame whatever the frame time: 40 units left
    // become 20, then 10.
    rt->SetAnchoredPosition(position + (targetPosition - position) * 0.5f);
    rt->SetSizeDelta(size + (targetSize - size) * 0.5f);
    co_await engine::NextFrame();
  }
}

// ---- MyUIMask ----

std::shared_ptr<engine::Material> MyUIMask::GetModifiedMaterial(const std::shared_ptr<engine::Material>& baseMaterial) {
  auto material = Mask::GetModifiedMaterial(baseMaterial);
  // The clone lets one graphic's material be changed without affecting others that share the base
  // result.
  return material ? material->Clone() : nullptr;
}

// ---- DisableGoByType ----

std::optional<bool> DisableGoByType::ShownFor(ActiveType type) {
  // Without a config, TestBrokenSaves and DisableOnRealease give hidden, while DisableStatusBar
  // gives shown.
  const GameConfig* config = GameConfig::Instance();
  switch (type) {
    case ActiveType::None: return std::nullopt;
    case ActiveType::Vibration: return CallHook(&CoreHooks::vibrationAvailable);
    case ActiveType::TestBrokenSaves: return config && config->TestBrokenSaves;
    case ActiveType::DisableStatusBar: return !(config && config->IsStatusBarHideForce);
    case ActiveType::DisableAndroid: return !DeviceTools::IsAndroid;
    case ActiveType::DisableIos: return !DeviceTools::IsIos;
    case ActiveType::Always: return false;
    case ActiveType::Never: return true;
    case ActiveType::DisableOnRealease: return config && config->SimpleDebug;
  }
  return std::nullopt;
}

void DisableGoByType::Awake() {
  const auto shown = ShownFor(m_type);
  // No answer means the target keeps whatever active state it has.
  if (!shown) return;
  // A target that was set but has gone is left alone.
  engine::GameObject* target = m_targetGO == nullptr ? gameObject() : m_targetGO.get();
  if (target) target->SetActive(*shown);
}

// ---- WaitAnimate ----

void WaitAnimate::Start() {
  if (auto* i = image.get()) i->SetFillOrigin(0);
}

void WaitAnimate::Update() {
  // The direction is 1 or -1 and the rate 4 per second, so one sweep takes a quarter of a second.
  value += vector * engine::Time::deltaTime() * 4;
  if (value < 0 || value > 1) {
    // From 0.98 a 0.02 s frame gives 1.06, which is clamped to 1. The direction becomes -1 and the
    // origin 1, so the image drains towards the opposite side.
    value = std::clamp(value, 0.0f, 1.0f);
    vector = -vector;
    if (auto* i = image.get()) i->SetFillOrigin(std::abs(vector - 1) < 0.0001f ? 0 : 1);
  }
  if (auto* i = image.get()) i->SetFillAmount(value);
}

// ---- SceneObjectTools ----

engine::GameObject* SceneObjectTools::InstantiateSceneObject(std::string_view templateName, engine::Transform* parent,
                                                             bool resetPosition) {
  auto object = engine::Instantiate(templateName, parent);
  if (!object) return nullptr;
  engine::Transform* t = object->transform();
  t->SetLocalScale(engine::Vector3::one());
  if (resetPosition) t->SetLocalPosition(engine::Vector3{});
  // Only this object's own layer is set here.
  if (parent && parent->gameObject()) object->SetLayer(parent->gameObject()->layer());
  object->SetActive(true);
  return object.get();
}

engine::Task<void> SceneObjectTools::CycleAsync(float time, std::function<void(float)> action) {
  float p = 0;
  while (p < 1) {
    if (action) action(p);
    co_await engine::NextFrame();
    // With time 0.05 and short frames the progress runs 0, 0.334, 0.668 and then passes 1, which
    // ends the loop. A time of 0 divides to infinity, giving just the calls with 0 and 1.
    p += std::max(0.0167f, engine::Time::deltaTime()) / time;
  }
  if (action) action(1);
}

// ---- ComponentExtensions ----

namespace {
engine::Task<void> InvokeLater(std::function<void()> action, int milliseconds) {
  // Waits in real time, so a changed time scale does not stretch the delay.
  co_await engine::SecondsRealtime(milliseconds / 1000.0);
  SystemExtends::SafeInvoke(action);
}
}  // namespace

void ComponentExtensions::InvokeAction(const engine::Component*, std::function<void()> action, float delay) {
  // A delay of 0.25 becomes 250 ms, and fractions of a millisecond are cut off. The task is not
  // tied to the component, so whatever the action captures must stay valid until it runs.
  engine::Forget(InvokeLater(std::move(action), static_cast<int>(delay * 1000)));
}

}  // namespace core
