#pragma once
// StaticBatchingUtility: combining the static meshes under a root. Drawing
// here is per renderer already (each keeps its own property block), so
// combining changes nothing; the call is kept for the code that makes it.

#include "engine/object.h"

namespace engine {

class StaticBatchingUtility {
 public:
  static void Combine(GameObject* /*root*/) {}
};

}  // namespace engine
