#pragma once
// AspectRatioFitter: keeps its rectangle at an aspect ratio.

#include "engine/math.h"
#include "engine/ui/layout_interfaces.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

// Keeps its rectangle at an aspect ratio (width / height).
class AspectRatioFitter : public UIBehaviour, public ILayoutSelfController {
 public:
  enum class AspectMode { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };
  AspectMode aspectMode() const { return m_aspectMode; }
  void SetAspectMode(AspectMode m);
  float aspectRatio() const { return m_aspectRatio; }
  void SetAspectRatio(float r);

  void SetLayoutHorizontal() override {}
  void SetLayoutVertical() override {}
  // Applies the ratio now.
  void UpdateRect();
  void SetDirty();

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnRectTransformDimensionsChange() override;
  void OnTransformParentChanged() override { SetDirty(); }
  void Update() override;

 private:
  float GetSizeDeltaToProduceSize(float size, int axis);
  Vector2 GetParentSize();
  AspectMode m_aspectMode = AspectMode::None;
  float m_aspectRatio = 1.0f;
  bool m_updating = false;
};

}  // namespace engine::ui
