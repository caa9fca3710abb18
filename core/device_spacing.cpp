#include "core/device_spacing.h"

#include <algorithm>

#include "core/device_tools.h"
#include "core/game_config.h"
#include "core/hooks.h"
#include "core/screen_tools.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"

namespace core {

void DeviceSpacing::Start() {
  m_rt = dynamic_cast<engine::ui::RectTransform*>(transform());
  if (engine::Transform* root = transform()->root())
    m_rootTr = root->gameObject()->GetComponentInChildren<engine::ui::RectTransform>(true);
  m_layoutElement = GetComponent<engine::ui::LayoutElement>();
  if (m_rt) {
    m_startPosition = m_rt->anchoredPosition().y;
    m_startSize = m_rt->sizeDelta().y;
  }
  UpdateLayout();
}

void DeviceSpacing::UpdateLayout() {
  if (!isActiveAndEnabled() || !m_rt) return;
  float topPx = ScreenTools::GetStatusBarHeight;
  float bottomPx = ScreenTools::GetHomeIndicatorHeight;
  const GameConfig* config = GameConfig::Instance();
  if (withBanner && !(config && config->DisableAds)) bottomPx = std::max(bottomPx, CallHook(&CoreHooks::bannerHeight));

  engine::Vector2 position = m_rt->anchoredPosition();
  engine::Vector2 size = m_rt->sizeDelta();
  position.y = m_startPosition;
  size.y = m_startSize;

  const float screenHeight = static_cast<float>(engine::Screen::height());
  const float k = (m_rootTr && screenHeight > 0) ? m_rootTr->rect().height / screenHeight : 1.0f;
  const float topUnits = std::max(topPx * k, MIN_TOP);
  const float bottomUnits = std::max(bottomPx * k, MIN_BOTTOM);
  const float pivotY = m_rt->pivot().y;
  const float f = m_isPivotDepending ? 1 - pivotY : 1;

  if (onlySize) {
    if (top) size.y += topUnits * f;
    if (bottom) size.y += bottomUnits;
  } else {
    if (top) {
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
  m_rt->SetAnchoredPosition(position);
  m_rt->SetSizeDelta(size);
  if (m_layoutElement) m_layoutElement->SetMinHeight(size.y);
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
  if (!m_rt || !limitTransform) return;
  const float limit = limitTransform->rect().width;
  const float own = m_rt->sizeDelta().x;
  if (limit < own && own != 0) {
    const engine::Vector3 scale = m_rt->localScale();
    m_rt->SetLocalScale({limit / own, limit / own, scale.z});
  }
}

void Resizer::Start() {
  if (!DeviceTools::IsTablet()) return;
  for (auto* r : rects)
    if (r) r->SetSizeDelta({width, height});
}

}  // namespace core
