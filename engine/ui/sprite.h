#pragma once
// Sprite: a rectangle of a texture with 9-slice borders.

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/render/rect.h"

namespace engine {
class Texture;
}

namespace engine::ui {

// Borders in pixels of the sprite: left, bottom, right, top.
struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
};

class Sprite {
 public:
  // `rect` in texture pixels (y up); the whole texture when empty.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect = {}, Vector2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100.0f, SpriteBorder border = {});

  const std::shared_ptr<Texture>& texture() const { return m_texture; }
  const Rect& rect() const { return m_rect; }
  Vector2 pivot() const { return m_pivot; }
  float pixelsPerUnit() const { return m_pixelsPerUnit; }
  const SpriteBorder& border() const { return m_border; }
  // The rect in texture coordinates (0..1).
  Rect uvRect() const;
  const std::string& name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  // The colour of the part inside the borders when it is one colour
  // throughout (looked at once, on first use; false for unreadable textures).
  bool UniformCenter(Color& color) const;

 private:
  mutable int m_uniform = -1;  // -1 not looked at yet, 0 no, 1 yes
  mutable Color m_uniformColor;
  std::shared_ptr<Texture> m_texture;
  Rect m_rect;
  Vector2 m_pivot;
  float m_pixelsPerUnit = 100;
  SpriteBorder m_border;
  std::string m_name;
};

}  // namespace engine::ui
