#pragma once
// ContentSizeFitter: sizes its rectangle to its content.

#include "engine/ui/layout_interfaces.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

// Sets its own size to the minimum or preferred size of its content.
class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit() const { return m_horizontalFit; }
  void SetHorizontalFit(FitMode m);
  FitMode verticalFit() const { return m_verticalFit; }
  void SetVerticalFit(FitMode m);

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  void SetDirty();

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnRectTransformDimensionsChange() override { SetDirty(); }

 private:
  void HandleSelfFittingAlongAxis(int axis);
  FitMode m_horizontalFit = FitMode::Unconstrained;
  FitMode m_verticalFit = FitMode::Unconstrained;
};

}  // namespace engine::ui
