/*
 * Passes the image map to the listed controls and later empties or fades them, skipping null
 * controls.
 */
#include "core/sprite_map.h"

#include "core/ui_widgets/widgets.h"
#include "engine/ui/raw_image.h"

namespace core {

bool SpriteMap::Set(const std::shared_ptr<ImageMap>& map, bool activeGO) {
  if (activeGO) gameObject()->SetActive(true);
  m_imageMap = map;
  // A null map gives false and leaves the controls as they were.
  m_isInited = map && map->SetRawImagesMap(_rawImages);
  return m_isInited;
}

void SpriteMap::Clear() {
  gameObject()->SetActive(false);
  for (auto* image : _rawImages)
    if (image) image->SetTexture(nullptr);
  m_isInited = false;
}

void SpriteMap::SetAlpha(float alpha) {
  for (auto* image : _rawImages)
    if (image) image->SetColor(ColorsExtensions::GetWithAlpha(image->color(), alpha));
}

}  // namespace core
