/*
 * Stores hand-set layout sizes and hands them to the layout unchanged, measuring nothing itself.
 * The size setters share one path through Set, while enabling, disabling and moving to another
 * parent all go through SetDirty.
 */
#pragma once
// LayoutElement: per-object overrides of the sizes the layout sees.

#include "engine/ui/layout_interfaces.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

// Per-object overrides of the sizes the layout sees; −1 leaves a size unset.
class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  bool ignoreLayout() const override { return m_ignoreLayout; }
  void SetIgnoreLayout(bool v);
  float minWidth() const override { return m_minWidth; }
  void SetMinWidth(float v) { Set(m_minWidth, v); }
  float minHeight() const override { return m_minHeight; }
  void SetMinHeight(float v) { Set(m_minHeight, v); }
  float preferredWidth() const override { return m_preferredWidth; }
  void SetPreferredWidth(float v) { Set(m_preferredWidth, v); }
  float preferredHeight() const override { return m_preferredHeight; }
  void SetPreferredHeight(float v) { Set(m_preferredHeight, v); }
  float flexibleWidth() const override { return m_flexibleWidth; }
  void SetFlexibleWidth(float v) { Set(m_flexibleWidth, v); }
  float flexibleHeight() const override { return m_flexibleHeight; }
  void SetFlexibleHeight(float v) { Set(m_flexibleHeight, v); }
  int layoutPriority() const override { return m_layoutPriority; }
  void SetLayoutPriority(int v);

  // Both passes are empty because the getters return stored fields, so there is nothing to gather
  // from children beforehand.
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnTransformParentChanged() override { SetDirty(); }

 private:
  void Set(float& field, float v);
  void SetDirty();
  bool m_ignoreLayout = false;
  float m_minWidth = -1, m_minHeight = -1, m_preferredWidth = -1, m_preferredHeight = -1;
  float m_flexibleWidth = -1, m_flexibleHeight = -1;
  // One above the 0 that LayoutGroup reports, so on a shared object a minimum width of 50 here
  // beats a group's 120; left at −1, the group's 120 counts again.
  int m_layoutPriority = 1;
};

}  // namespace engine::ui
