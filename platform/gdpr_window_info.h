#pragma once
// GDPRWindowInfo: the reference resolution a consent template is laid out on.

#include "engine/math.h"
#include "engine/object.h"

namespace platform {

// The reference resolution of a consent template.
class GDPRWindowInfo : public engine::Component {
 public:
  engine::Vector2 m_size{1125, 2436};
  engine::Vector2 Size() const { return m_size; }
};

}  // namespace platform
