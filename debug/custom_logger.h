#pragma once
// Names templates and callers may use; they do nothing.

#include <string>

#include "engine/object.h"

namespace debug {

class CustomLogger {
 public:
  static CustomLogger& Instance();
  void Log(const std::string& /*s*/) {}
};

class FPSDisplay : public engine::Component {};

}  // namespace debug
