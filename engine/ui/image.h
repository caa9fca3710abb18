/*
 * Declares a graphic that draws a sprite and also reports a size to the layout system. Its mesh
 * depends on the type, the fill settings and the sprite, and its setters mark it dirty so that the
 * mesh is rebuilt before the next use. Preferred sizes are worked out from the sprite on request,
 * so nothing has to be calculated beforehand.
 */
#pragma once
// Image: a sprite drawn simple, sliced or filled.

#include <memory>

#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_interfaces.h"
#include "engine/ui/sprite.h"

namespace engine::ui {

class Image : public Graphic, public ILayoutElement {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // Fill origins: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1;
  // Radial90 corners BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3;
  // Radial180 edges Bottom 0, Left 1, Top 2, Right 3; Radial360 Bottom 0,
  // Right 1, Top 2, Left 3.

  const std::shared_ptr<Sprite>& sprite() const { return m_sprite; }
  // Compares pointers, so setting the same sprite again does nothing even if its contents changed.
  void SetSprite(std::shared_ptr<Sprite> sprite);
  Type type() const { return m_type; }
  void SetType(Type t);
  bool preserveAspect() const { return m_preserveAspect; }
  void SetPreserveAspect(bool v);
  bool fillCenter() const { return m_fillCenter; }
  void SetFillCenter(bool v);
  FillMethod fillMethod() const { return m_fillMethod; }
  // Also resets the fill origin to 0.
  void SetFillMethod(FillMethod m);
  float fillAmount() const { return m_fillAmount; }
  void SetFillAmount(float v);
  bool fillClockwise() const { return m_fillClockwise; }
  void SetFillClockwise(bool v);
  int fillOrigin() const { return m_fillOrigin; }
  void SetFillOrigin(int v);
  float pixelsPerUnitMultiplier() const { return m_ppuMultiplier; }
  void SetPixelsPerUnitMultiplier(float v);

  std::shared_ptr<Texture> mainTexture() const override;
  // Canvas units per sprite pixel's inverse: sprite ppu / canvas reference ppu.
  float pixelsPerUnit() const;
  void SetNativeSize() override;
  bool hasBorder() const;

  // Left empty because the size getters read the current sprite and settings directly and cache
  // nothing.
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  void GenerateSimple(VertexHelper& vh, const Rect& r, const Rect& uv);
  // Needs a sprite with a border; OnPopulateMesh checks for one before calling.
  void GenerateSliced(VertexHelper& vh, const Rect& r);
  void GenerateFilled(VertexHelper& vh, const Rect& r, const Rect& uv);
  // The rectangle for simple and filled images, narrowed to the sprite's ratio when preserveAspect
  // is set.
  Rect DrawingRect() const;

  std::shared_ptr<Sprite> m_sprite;
  Type m_type = Type::Simple;
  bool m_preserveAspect = false;
  bool m_fillCenter = true;
  FillMethod m_fillMethod = FillMethod::Radial360;
  // Kept within 0..1 by its setter.
  float m_fillAmount = 1.0f;
  bool m_fillClockwise = true;
  int m_fillOrigin = 0;
  // At least 0.01; scales the borders of sliced and tiled images, where a larger value makes them
  // thinner.
  float m_ppuMultiplier = 1.0f;
};

}  // namespace engine::ui
