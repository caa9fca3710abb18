#pragma once
// TestTextureMap: a developer's walk through the tiled preview format
// (core::ImageMap): on the space key it loads an encoded image from
// `texturePath`, shows it, and on the next space key cuts it into 256-pixel
// cells of a 768 square, keeping every cell texture in `textures`.
// `animationObject` spins all the while, so that hitches show.

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/task.h"

namespace engine {
class Texture2D;
namespace ui {
class RawImage;
}
}  // namespace engine

namespace debug {

class TestTextureMap : public engine::Component {
 public:
  static constexpr float kSpinDegreesPerSecond = 500.0f;

  std::string texturePath;
  int width = 0;
  int height = 0;
  engine::Handle<engine::ui::RawImage> rawImage;
  engine::Handle<engine::GameObject> animationObject;
  std::vector<std::shared_ptr<engine::Texture2D>> textures;

  // Finished (or given up, logged).
  bool Done() const { return m_done; }

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Task<void> Run();

  bool m_done = false;
};

}  // namespace debug
