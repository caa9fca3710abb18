#pragma once
// A sprite in the world: its rectangle of texture, sized by the sprite's
// pixels per unit around its pivot, tinted by a colour.

#include <memory>

#include "engine/render/rect.h"
#include "engine/render/color.h"
#include "engine/render/renderer.h"
#include "engine/render/render_context.h"

namespace engine {

namespace ui {
class Sprite;
}

class SpriteRenderer : public Renderer {
 public:
  const std::shared_ptr<ui::Sprite>& sprite() const { return m_sprite; }
  void SetSprite(std::shared_ptr<ui::Sprite> sprite) {
    m_sprite = std::move(sprite);
    detail::NoteChange();
  }
  Color color() const { return m_color; }
  void SetColor(const Color& c) {
    m_color = c;
    detail::NoteChange();
  }
  bool flipX = false;
  bool flipY = false;

  void Render(RenderContext& context) override;
  Bounds bounds() const override;

 private:
  // Local corners of the quad.
  bool LocalRect(Rect& out) const;

  std::shared_ptr<ui::Sprite> m_sprite;
  Color m_color = Color::white();
};

}  // namespace engine
