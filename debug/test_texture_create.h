#pragma once
// TestTextureCreate: a developer's check of texture creation under load.
// After the first press it makes up to 100 textures of 900 x 900 pixels,
// one every 2 s, each shown in a copy of `image`, while it shows the frame
// rate and, after the first 10 s, the lowest frame rate seen. The pixel
// colours are worked out on the thread pool; the texture itself is only
// ever written on the main thread.

#include <cfloat>
#include <functional>
#include <memory>

#include "engine/object.h"
#include "engine/task.h"

namespace engine {
class Texture2D;
namespace ui {
class RawImage;
class Text;
}  // namespace ui
}  // namespace engine

namespace debug {

class TestTextureCreate : public engine::Component {
 public:
  static constexpr int kSide = 900;
  static constexpr int kTextures = 100;
  static constexpr int kTargetFrameRate = 70;
  // Seconds of play before the lowest frame rate is followed.
  static constexpr float kWarmUpSeconds = 10.0f;

  engine::Handle<engine::ui::RawImage> image;
  engine::Handle<engine::GameObject> viewFPSAnim;
  engine::Handle<engine::ui::Text> textFPS;
  engine::Handle<engine::ui::Text> maxFPS;
  float maxfps = FLT_MAX;  // the lowest frame rate seen
  int syncMax = 10000;     // pixels between pauses

  // Fills `texture` (RGB24) so that the pixel at (x, y) is (x, y, x + y, 1)
  // / 1800: each run of `syncMax` pixels is worked out by a pool task, then
  // written here, followed by a 1 ms pause; then Apply. `written` (may be
  // empty) is called after each run is written.
  static engine::Task<void> FillTexture(std::shared_ptr<engine::Texture2D> texture, int syncMax,
                                        std::function<void()> written = {});
  // The textures made so far.
  int Created() const { return m_created; }

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Task<void> Run();

  int m_created = 0;
};

}  // namespace debug
