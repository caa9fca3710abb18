#pragma once
// Running a callback that the device side's answer reaches.

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "core/ddebug.h"

namespace platform::detail {

// Runs `callback` with `args` when it is set; an exception it throws is
// logged under `from`. False when none was set.
template <class F, class... A>
bool RunCallback(const F& callback, std::string_view from, A&&... args) {
  if (!callback) return false;
  try {
    callback(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string(from) + ": " + e.what());
  }
  return true;
}

}  // namespace platform::detail
