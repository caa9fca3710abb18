#pragma once
// CanvasScaler: the canvas's scale factor from the screen size.

#include "engine/math.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

// Sets the scale factor of the canvas on its object from the screen size.
class CanvasScaler : public UIBehaviour {
 public:
  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0 matches the width, 1 the height; between them a logarithmic blend.
  float matchWidthOrHeight = 0.0f;
  // ConstantPixelSize: the scale factor used.
  float scaleFactor = 1.0f;
  float referencePixelsPerUnit = 100.0f;

  // The scale factor for a screen of that size.
  float ScaleFor(Vector2 screenSize) const;
  // Applies it to the canvas now.
  void Handle();

 protected:
  void OnEnable() override { Handle(); }
};

}  // namespace engine::ui
