#pragma once
// Sets a graphic's alpha, clamped to 0..1, keeping its other channels.

#include <algorithm>

#include "engine/ui/graphic.h"

namespace menu {

inline void SetAlpha(engine::ui::Graphic* graphic, float alpha) {
  if (!graphic) return;
  engine::Color c = graphic->color();
  c.a = std::clamp(alpha, 0.0f, 1.0f);
  graphic->SetColor(c);
}

}  // namespace menu
