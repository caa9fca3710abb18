#pragma once
// AndroidLogger: the device side's messages into the debug log, by the
// message method "Log". Its object is kept across scene loads.

#include <string>

#include "engine/object.h"

namespace debug {

inline constexpr const char* kAndroidLoggerObject = "AndroidLogger";

class AndroidLogger : public engine::Component {
 public:
  // Writes "Android: " + message through DDebug::Log.
  void Log(const std::string& message);

 protected:
  void Awake() override;
  void Start() override;
};

}  // namespace debug
