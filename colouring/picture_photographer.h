#pragma once
// PicturePhotographer: square photos of the picture (the work's preview, the
// shared image, a bug report's photo): renders a camera once into a temporary
// render texture and reads it into a 768 x 768 RGB24 texture from the
// texture pools, which the caller owns and gives back
// (TexturesPoolsController::ReleaseTexture).

#include <functional>

#include "core/textures_pools_controller.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/task.h"

namespace engine {
class Camera;
}

namespace colouring {

class PicturePhotographer : public engine::Component {
 public:
  static constexpr int PHOTO_SIZE = 768;

  // Scene-set references: the photo camera and the game camera.
  engine::Handle<engine::Camera> m_photoCamera;
  engine::Handle<engine::Camera> m_mainCamera;

  // Frames the photo camera on the picture (centre and size in world units).
  void PlaceCamera(engine::Vector2 center, engine::Vector2 sizeOfImage);
  // Edge to edge when full screen, else with a 5 % margin.
  void SetFullscreen(bool isFullscreen);
  // A photo of the game camera (true) or the photo camera; the callbacks run
  // just before and just after the render. Null when the photographer goes
  // during the capture.
  engine::Task<core::TexturePtr> TakeAPhoto(bool isUseMainCamera, std::function<void()> renderCallback,
                                            std::function<void()> afterRenderCallback);
  // A photo of the given camera (the share photo passes the replay camera).
  engine::Task<core::TexturePtr> TakeAPhotoShare(engine::Camera* sourceCamera);

  engine::Camera* PhotoCamera() const;
  float OrtosizeFullscreen() const { return m_ortosizeFullscreen; }
  float Ortosize() const { return m_ortosize; }

 private:
  engine::Task<core::TexturePtr> Capture(engine::Handle<engine::Camera> camera, std::function<void()> renderCallback,
                                         std::function<void()> afterRenderCallback);

  float m_ortosizeFullscreen = 0;
  float m_ortosize = 0;
};

}  // namespace colouring
