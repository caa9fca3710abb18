/*
 * Registers each enabled mask in its RectTransform's uiParts, one slot per mask kind, and computes
 * the padded clip rectangle on demand.
 */
#include "engine/ui/rect_mask.h"

#include "engine/ui/rect_transform.h"

namespace engine::ui {

Rect RectMask2D::clipRect() const {
  RectTransform* rt = rectTransform();
  if (!rt) return {};
  const Rect r = rt->rect();
  // Positive padding shrinks the rectangle: x from 0 to 100 with left 10 and right 20 gives 10 to
  // 80.
  return Rect::MinMaxRect(r.xMin() + m_padding.left, r.yMin() + m_padding.bottom, r.xMax() - m_padding.right,
                          r.yMax() - m_padding.top);
}

void RectMask2D::OnEnable() {
  if (RectTransform* rt = rectTransform()) rt->uiParts().rectMask = this;
}

void RectMask2D::OnDisable() {
  // Clears the slot only while it still holds this mask, so another one registered since stays.
  if (RectTransform* rt = rectTransform(); rt && rt->uiParts().rectMask == this) rt->uiParts().rectMask = nullptr;
}

Graphic* Mask::graphic() const { return GetComponent<Graphic>(); }

void Mask::OnEnable() {
  if (RectTransform* rt = rectTransform()) rt->uiParts().mask = this;
}

void Mask::OnDisable() {
  if (RectTransform* rt = rectTransform(); rt && rt->uiParts().mask == this) rt->uiParts().mask = nullptr;
}

}  // namespace engine::ui
