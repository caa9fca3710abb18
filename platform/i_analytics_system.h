#pragma once
// IAnalyticsSystem: where analytics events go, and their parameters.

#include <string>

#include "core/ordered_map.h"

namespace platform {

// An event's parameters, in the order they were added.
using EventArgs = core::OrderedMap<std::string, std::string>;

// Where events go.
class IAnalyticsSystem {
 public:
  virtual ~IAnalyticsSystem() = default;
  // `args` is null for an event sent without parameters.
  virtual void FireEvent(const std::string& eventId, const EventArgs* args) = 0;
};

}  // namespace platform
