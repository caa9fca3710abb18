#pragma once
// UIBonusBase: a booster of the palette's booster page (the hint button is
// its only kind).

#include "engine/object.h"

namespace colouring {

class UIBonusBase : public engine::Component {
 public:
  // Called once the palette is built.
  virtual void Init() = 0;
  // Called when the palette turns to the booster page.
  virtual void Prepare() = 0;
};

}  // namespace colouring
