#pragma once
// Shows an ImageMap through a grid of raw-image controls, one per cell,
// listed row by row from the bottom row. It never owns the map.

#include <memory>
#include <vector>

#include "core/image_map.h"
#include "engine/object.h"

namespace engine::ui {
class RawImage;
}

namespace core {

class SpriteMap : public engine::Component {
 public:
  std::vector<engine::ui::RawImage*> _rawImages;

  // Puts an initialised map's cells into the controls (activating the
  // object when asked); the result says whether they fitted.
  bool Set(const std::shared_ptr<ImageMap>& map, bool activeGO);
  // Hides the object and empties the controls; the map is not unloaded.
  void Clear();
  void SetAlpha(float alpha);

  const std::shared_ptr<ImageMap>& ImageMapPtr() const { return m_imageMap; }
  bool IsInited() const { return m_isInited; }

 private:
  std::shared_ptr<ImageMap> m_imageMap;
  bool m_isInited = false;
};

}  // namespace core
