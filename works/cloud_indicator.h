#pragma once
// CloudIndicator: the first-start cloud mark. Shows itself for 7 s when the
// first session finds a well-filled backup, and removes itself once the
// first downloaded works have been applied. It subscribes when it starts,
// so its object is active when its scene starts.

#include "engine/event.h"
#include "engine/object.h"

namespace works {

class CloudIndicator : public engine::Component {
 public:
  static constexpr double kShowSeconds = 7.0;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task<void> ShowForAWhile();
  engine::Subscriptions m_subscriptions;
};

}  // namespace works
