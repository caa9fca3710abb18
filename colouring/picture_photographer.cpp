/*
 * Frames an orthographic camera on the picture and turns one render of it into a square pooled
 * texture. PlaceCamera computes the two sizes that SetFullscreen switches between, so it has to
 * run first. Both photo calls go through Capture, which renders into a temporary target, waits two
 * frames, reads the pixels back and then detaches and releases the target.
 */
#include "colouring/picture_photographer.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/scheduler.h"

namespace colouring {

void PicturePhotographer::PlaceCamera(engine::Vector2 center, engine::Vector2 sizeOfImage) {
  // Half the longer side, so the whole picture fits a square view: 10 by 8 gives 5 edge to edge
  // and 5.25 with the margin.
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

engine::Task<core::TexturePtr> PicturePhotographer::TakeAPhoto(bool isUseMainCamera, std::function<void()> renderCallback,
                                                               std::function<void()> afterRenderCallback) {
  auto capture = Capture(isUseMainCamera ? m_mainCamera : m_photoCamera, std::move(renderCallback),
                         std::move(afterRenderCallback));
  core::TexturePtr photo = co_await capture;
  co_return photo;
}

engine::Task<core::TexturePtr> PicturePhotographer::TakeAPhotoShare(engine::Camera* sourceCamera) {
  auto capture = Capture(engine::Ref(sourceCamera), nullptr, nullptr);
  core::TexturePtr photo = co_await capture;
  co_return photo;
}

engine::Task<core::TexturePtr> PicturePhotographer::Capture(engine::Handle<engine::Camera> camera,
                                                            std::function<void()> renderCallback,
                                                            std::function<void()> afterRenderCallback) {
  // Held as a handle because the photographer may be destroyed during the wait below; the camera
  // is looked up again after it for the same reason.
  auto self = engine::Ref(this);
  if (!camera) co_return nullptr;
  auto target = engine::RenderTexture::GetTemporary(PHOTO_SIZE, PHOTO_SIZE, 0, engine::RenderTextureFormat::ARGB32);
  camera->SetTargetTexture(target);
  if (renderCallback) renderCallback();
  camera->Render();
  if (afterRenderCallback) afterRenderCallback();
  co_await engine::Frames(2);
  core::TexturePtr photo;
  if (engine::Alive(self)) {
    // ReadPixels copies from the active render target, so this one is made active for the read and
    // the previous one is put back afterwards.
    auto previous = engine::RenderTexture::active();
    engine::RenderTexture::SetActive(target);
    photo = core::TexturesPoolsController::GetTexture2D(PHOTO_SIZE, PHOTO_SIZE, engine::TextureFormat::RGB24);
    if (photo) {
      photo->ReadPixels({0, 0, static_cast<float>(PHOTO_SIZE), static_cast<float>(PHOTO_SIZE)}, 0, 0, false);
      photo->Apply(false);
    }
    engine::RenderTexture::SetActive(previous);
  }
  // Detached before the release, so the camera is not left drawing into a returned target. A
  // different target set on it during the wait is kept.
  if (auto* c = camera.get(); c && c->targetTexture() == target) c->SetTargetTexture(nullptr);
  engine::RenderTexture::ReleaseTemporary(target);
  co_return photo;
}

}  // namespace colouring
