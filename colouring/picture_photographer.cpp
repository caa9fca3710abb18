#include "colouring/picture_photographer.h"

#include <algorithm>

#include "engine/render/camera.h"

namespace colouring {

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

// Placeholders until the photographer lands.
engine::Task<core::TexturePtr> PicturePhotographer::TakeAPhoto(bool, std::function<void()>, std::function<void()>) {
  co_return nullptr;
}
engine::Task<core::TexturePtr> PicturePhotographer::TakeAPhotoShare(engine::Camera*) { co_return nullptr; }
engine::Task<core::TexturePtr> PicturePhotographer::Capture(engine::Handle<engine::Camera>, std::function<void()>,
                                                            std::function<void()>) {
  co_return nullptr;
}

}  // namespace colouring
