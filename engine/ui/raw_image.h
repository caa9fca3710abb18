#pragma once
// RawImage: a texture drawn with a uv rectangle.

#include <memory>

#include "engine/render/rect.h"
#include "engine/ui/graphic.h"

namespace engine {
class Texture;
}

namespace engine::ui {

class RawImage : public Graphic {
 public:
  const std::shared_ptr<Texture>& texture() const { return m_texture; }
  void SetTexture(std::shared_ptr<Texture> t);
  // The part of the texture shown, in texture coordinates.
  const Rect& uvRect() const { return m_uvRect; }
  void SetUVRect(const Rect& r);

  std::shared_ptr<Texture> mainTexture() const override { return m_texture; }
  void SetNativeSize() override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  std::shared_ptr<Texture> m_texture;
  Rect m_uvRect{0, 0, 1, 1};
};

}  // namespace engine::ui
