#include "colouring/picture_photographer.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/ddebug.h"
#include "core/textures_pools_controller.h"
#include "engine/render/camera.h"
#include "engine/render/rect.h"
#include "engine/render/texture.h"
#include "engine/scheduler.h"
#include "engine/slots.h"

namespace colouring {
namespace {

using engine::Camera;
using engine::RenderTexture;

// A capture in flight: its camera, the temporary target it set and the
// target the camera had before any capture.
struct Pending {
  Camera* camera;
  std::shared_ptr<RenderTexture> target;
  std::shared_ptr<RenderTexture> previous;
};
struct PendingCaptures {
  std::vector<Pending> list;
};

// Points a camera at a temporary target for one capture and puts back its
// own target when the capture ends, however it ends (a replay rendering
// into a texture through the same camera keeps its texture). Overlapping
// captures of one camera all restore the target it had before the first.
class CaptureTarget {
 public:
  CaptureTarget(Camera& camera, int size)
      : m_camera(engine::Ref(&camera)), m_target(RenderTexture::GetTemporary(size, size, 0)) {
    m_previous = camera.targetTexture();
    for (const Pending& p : engine::World().Get<PendingCaptures>().list)
      if (p.camera == &camera && p.target == m_previous) m_previous = p.previous;
    engine::World().Get<PendingCaptures>().list.push_back({&camera, m_target, m_previous});
    camera.SetTargetTexture(m_target);
  }
  ~CaptureTarget() {
    if (auto* list = engine::World().Find<PendingCaptures>())
      std::erase_if(list->list, [this](const Pending& p) { return p.target == m_target; });
    if (Camera* camera = m_camera.get(); camera && camera->targetTexture() == m_target)
      camera->SetTargetTexture(m_previous);
    RenderTexture::ReleaseTemporary(m_target);
  }
  CaptureTarget(const CaptureTarget&) = delete;
  CaptureTarget& operator=(const CaptureTarget&) = delete;

  const std::shared_ptr<RenderTexture>& target() const { return m_target; }

 private:
  engine::Handle<Camera> m_camera;
  std::shared_ptr<RenderTexture> m_target;
  std::shared_ptr<RenderTexture> m_previous;
};

}  // namespace

void PicturePhotographer::PlaceCamera(engine::Vector2 center, engine::Vector2 sizeOfImage) {
  m_ortosizeFullscreen = std::max(sizeOfImage.x, sizeOfImage.y) * 0.5f;
  m_ortosize = m_ortosizeFullscreen * 1.05f;
  if (auto* camera = m_photoCamera.get()) {
    camera->transform()->SetPosition({center.x, center.y, 0});
    camera->SetRect({0, 0, 1, 1});
    camera->SetOrthographicSize(m_ortosizeFullscreen);
  }
}

engine::Camera* PicturePhotographer::PhotoCamera() const { return m_photoCamera.get(); }

void PicturePhotographer::SetFullscreen(bool isFullscreen) {
  if (auto* camera = m_photoCamera.get()) camera->SetOrthographicSize(isFullscreen ? m_ortosizeFullscreen : m_ortosize);
}

engine::Task<core::TexturePtr> PicturePhotographer::TakeAPhoto(bool isUseMainCamera,
                                                                        std::function<void()> renderCallback,
                                                                        std::function<void()> afterRenderCallback) {
  return Capture(isUseMainCamera ? m_mainCamera : m_photoCamera, std::move(renderCallback),
                 std::move(afterRenderCallback));
}

engine::Task<core::TexturePtr> PicturePhotographer::TakeAPhotoShare(Camera* sourceCamera) {
  return Capture(engine::Ref(sourceCamera), nullptr, nullptr);
}

engine::Task<core::TexturePtr> PicturePhotographer::RetakeUntilFull(
    std::function<engine::Task<core::TexturePtr>()> take, std::function<bool()> stop) {
  for (int tries = 1;; ++tries) {
    engine::Task<core::TexturePtr> next = take();
    core::TexturePtr photo = co_await next;
    if (photo && photo->width() >= PHOTO_SIZE && photo->height() >= PHOTO_SIZE) co_return photo;
    core::TexturesPoolsController::ReleaseTexture(photo);
    if (stop && stop()) co_return nullptr;
    if (tries >= MAX_PHOTO_TRIES) {
      core::DDebug::LogError("PicturePhotographer: no full photo after " + std::to_string(tries) + " tries");
      co_return nullptr;
    }
  }
}

engine::Task<core::TexturePtr> PicturePhotographer::Capture(engine::Handle<Camera> cameraHandle,
                                                                      std::function<void()> renderCallback,
                                                                      std::function<void()> afterRenderCallback) {
  auto self = engine::Ref(this);
  Camera* camera = cameraHandle.get();
  if (!camera) {
    core::DDebug::LogError("PicturePhotographer: no camera to photograph");
    co_return nullptr;
  }
  CaptureTarget target(*camera, PHOTO_SIZE);
  if (renderCallback) renderCallback();
  camera->Render();
  if (afterRenderCallback) afterRenderCallback();

  co_await engine::Frames(2);
  if (!Alive(self)) co_return nullptr;

  const auto previousActive = RenderTexture::active();
  RenderTexture::SetActive(target.target());
  auto photo = core::TexturesPoolsController::GetTexture2D(PHOTO_SIZE, PHOTO_SIZE, engine::TextureFormat::RGB24);
  if (photo) {
    photo->ReadPixels(engine::Rect(0, 0, PHOTO_SIZE, PHOTO_SIZE), 0, 0, false);
    photo->Apply(false);
  }
  RenderTexture::SetActive(previousActive);
  co_return photo;
}

}  // namespace colouring
