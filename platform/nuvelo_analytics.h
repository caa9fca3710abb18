#pragma once
// NuveloAnalytics: the analytics sink of the maker's SDK.

#include <optional>
#include <string>

#include "platform/i_analytics_system.h"

namespace platform {

// The maker's SDK: the wrapper's LogEvent with the id and the parameters as
// a flat JSON object (null for none or an empty set).
class NuveloAnalytics : public IAnalyticsSystem {
 public:
  void FireEvent(const std::string& eventId, const EventArgs* args) override;
  // {"key":"value",...} in order, escaped as JSON; none for null or empty.
  static std::optional<std::string> DictionaryToJson(const EventArgs* args);
};

}  // namespace platform
