#pragma once
// ReplayCam: a second orthographic camera framed on the picture, with a
// watermark marker; the share photo is taken through it. Its camera is off
// from creation and renders only on request.

#include "engine/math.h"
#include "engine/object.h"

namespace engine {
class Camera;
}

namespace colouring {

class ReplayCam : public engine::Component {
 public:
  // Scene-set: the watermark marker, hidden at creation.
  engine::Handle<engine::GameObject> watermarkPlacer;

  // Frames the camera on the picture, with a 5 % margin unless full screen.
  void PlaceCamera(engine::Vector2 center, engine::Vector2 sizeOfImage, bool isFullScreen);
  engine::Camera* Camera() const;
  void SetWatermark(bool active);
  // Moves the marker to a world position, no rotation.
  void WatermarkPosition(engine::Vector3 position);

 protected:
  void Awake() override;

 private:
  engine::Handle<engine::Camera> _camera;
};

}  // namespace colouring
