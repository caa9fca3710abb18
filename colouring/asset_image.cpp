#include "colouring/asset_image.h"

#include "colouring/numbers_model.h"
#include "engine/render/mesh_renderer.h"

namespace colouring {

void AssetImage::Bind(const engine::package::PictureData&, engine::PictureObjects& objects) {
  if (!objects.root) return;
  auto* image = objects.root->AddComponent<AssetImage>();
  image->m_images.clear();
  image->m_images.reserve(objects.pieces.size());
  for (engine::MeshRenderer* piece : objects.pieces) image->m_images.push_back(engine::Ref(piece));
}

}  // namespace colouring
