/*
 * Fits rectangles to the screen and to each other by rewriting their position, size or scale.
 * DeviceSpacing remembers the panel's start geometry in Start and computes the layout from it,
 * turning pixel insets into layout units. MaxLimitWidthRectTransform repeats its check in
 * LateUpdate, while the other components do their work from Start. References are engine handles
 * and are tested before use, so a missing rectangle leaves the layout as it is.
 */
#include "core/device_spacing.h"

#include <algorithm>

#include "core/device_tools.h"
#include "core/game_config.h"
#include "core/core_hooks.h"
#include "core/screen_tools.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"

namespace core {

void DeviceSpacing::Start() {
  m_rt = dynamic_cast<engine::ui::RectTransform*>(transform());
  if (engine::Transform* root = transform()->root())
    m_rootTr = root->gameObject()->GetComponentInChildren<engine::ui::RectTransform>(true);
  m_layoutElement = GetComponent<engine::ui::LayoutElement>();
  if (auto* rt = m_rt.get()) {
    // UpdateLayout goes back to these values before adding insets, so repeated calls do not pile
    // up. They must be read before its first run changes them.
    m_startPosition = rt->anchoredPosition().y;
    m_startSize = rt->sizeDelta().y;
  }
  UpdateLayout();
}

void DeviceSpacing::UpdateLayout() {
  engine::ui::RectTransform* rt = m_rt.get();
  if (!isActiveAndEnabled() || !rt) return;
  float topPx = ScreenTools::GetStatusBarHeight;
  float bottomPx = ScreenTools::GetHomeIndicatorHeight;
  const GameConfig* config = GameConfig::Instance();
  // The banner covers the home indicator area, so the larger height counts, not the sum. A missing
  // configuration counts as ads enabled.
  if (withBanner && !(config && config->DisableAds)) bottomPx = std::max(bottomPx, CallHook(&CoreHooks::bannerHeight));

  engine::Vector2 position = rt->anchoredPosition();
  engine::Vector2 size = rt->sizeDelta();
  position.y = m_startPosition;
  size.y = m_startSize;

  const float screenHeight = static_cast<float>(engine::Screen::height());
  const engine::ui::RectTransform* root = m_rootTr.get();
  // Layout units per screen pixel. A root 1920 units high on a 960 pixel screen gives 2, so a 40
  // pixel status bar takes 80 units.
  const float k = (root && screenHeight > 0) ? root->rect().height / screenHeight : 1.0f;
  const float topUnits = std::max(topPx * k, MIN_TOP);
  const float bottomUnits = std::max(bottomPx * k, MIN_BOTTOM);
  const float pivotY = rt->pivot().y;
  const float f = m_isPivotDepending ? 1 - pivotY : 1;

  if (onlySize) {
    if (top) size.y += topUnits * f;
    if (bottom) size.y += bottomUnits;
  } else {
    if (top) {
      // With f at 1, pivot 0.5 and an inset of 40, the position drops by 40, the height shrinks by
      // 40 and 20 is given back. The top edge comes down by 40 and the bottom edge stays.
      position.y -= topUnits * f;
      if (anchored) {
        size.y -= topUnits;
        position.y += topUnits * (1 - pivotY);
      }
    }
    if (bottom) {
      position.y += bottomUnits;
      if (anchored) {
        size.y -= bottomUnits;
        position.y -= bottomUnits * pivotY;
      }
    }
  }
  rt->SetAnchoredPosition(position);
  rt->SetSizeDelta(size);
  if (auto* layout = m_layoutElement.get()) layout->SetMinHeight(size.y);
}

void ScaleWithParentWidth::Init(engine::ui::RectTransform* parent) {
  auto* own = dynamic_cast<engine::ui::RectTransform*>(transform());
  if (!parent || !own || own->rect().width == 0) return;
  const float s = parent->rect().width / own->rect().width;
  own->SetLocalScale({s, s, s});
}

void ScaleWithParentWidth::Start() {
  if (!autoInit) return;
  if (engine::Transform* p = transform()->parent()) Init(dynamic_cast<engine::ui::RectTransform*>(p));
}

void AspectRatioFilterUpdateInStart::Start() {
  engine::ui::AspectRatioFitter::Start();
  SetDirty();
}

void MaxLimitWidthRectTransform::Start() {
  m_rt = dynamic_cast<engine::ui::RectTransform*>(transform());
  Check();
}

void MaxLimitWidthRectTransform::LateUpdate() { Check(); }

void MaxLimitWidthRectTransform::Check() {
  engine::ui::RectTransform* rt = m_rt.get();
  const engine::ui::RectTransform* limitRect = limitTransform.get();
  if (!rt || !limitRect) return;
  const float limit = limitRect->rect().width;
  const float own = rt->sizeDelta().x;
  if (limit < own && own != 0) {
    const engine::Vector3 scale = rt->localScale();
    // The scale is assigned, not multiplied, so running this each frame does not compound it: a
    // limit of 300 and a width of 400 give 0.75.
    rt->SetLocalScale({limit / own, limit / own, scale.z});
  }
}

void Resizer::Start() {
  if (!DeviceTools::IsTablet()) return;
  for (const auto& r : rects)
    if (auto* rect = r.get()) rect->SetSizeDelta({width, height});
}

}  // namespace core
