#pragma once
// Internal: notices that an object's world placement changed, by comparing
// its transform chain with the one seen last.

#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine::physics {

// What a collider's world placement depends on: its transform and every
// ancestor's local placement.
class TransformWatch {
 public:
  // True when the chain differs from the one captured last.
  bool Changed(const Transform* t) const {
    std::size_t i = 0;
    for (; t; t = t->parent(), ++i) {
      if (i >= m_chain.size()) return true;
      const Level& l = m_chain[i];
      if (!(l.t == t) || !(l.p == t->localPosition()) || !(l.r == t->localRotation()) || !(l.s == t->localScale()))
        return true;
    }
    return i != m_chain.size();
  }
  void Capture(const Transform* t) {
    m_chain.clear();
    for (; t; t = t->parent())
      m_chain.push_back({Ref(const_cast<Transform*>(t)), t->localPosition(), t->localRotation(), t->localScale()});
  }
  void Forget() { m_chain.clear(); }

 private:
  struct Level {
    Handle<Transform> t;  // compared by identity
    Vector3 p;
    Quaternion r;
    Vector3 s;
  };
  std::vector<Level> m_chain;
};

}  // namespace engine::physics
