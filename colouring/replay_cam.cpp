/*
 * Drives the camera found on its own object. Awake looks it up and switches off both it and the
 * watermark marker; later calls frame the camera and show or move the marker, and do nothing when
 * the one they need is absent.
 */
#include "colouring/replay_cam.h"

#include <algorithm>

#include "engine/render/camera.h"

namespace colouring {

void ReplayCam::Awake() {
  _camera = engine::Ref(GetComponent<engine::Camera>());
  if (auto* camera = _camera.get()) camera->SetEnabled(false);
  if (auto* marker = watermarkPlacer.get()) marker->SetActive(false);
}

engine::Camera* ReplayCam::Camera() const { return _camera.get(); }

void ReplayCam::PlaceCamera(engine::Vector2 center, engine::Vector2 sizeOfImage, bool isFullScreen) {
  auto* camera = _camera.get();
  if (!camera) return;
  camera->transform()->SetPosition({center.x, center.y, 0});
  camera->SetRect({0, 0, 1, 1});
  // Half the longer side: a 6 by 4 picture gives 3, or 3.15 with the margin.
  const float size = std::max(sizeOfImage.x, sizeOfImage.y) * 0.5f;
  camera->SetOrthographicSize(isFullScreen ? size : size * 1.05f);
}

void ReplayCam::SetWatermark(bool active) {
  if (auto* marker = watermarkPlacer.get()) marker->SetActive(active);
}

void ReplayCam::WatermarkPosition(engine::Vector3 position) {
  if (auto* marker = watermarkPlacer.get()) {
    marker->transform()->SetPosition(position);
    marker->transform()->SetRotation(engine::Quaternion::identity());
  }
}

}  // namespace colouring
