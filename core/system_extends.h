#pragma once
// Raising callbacks and events only when someone listens.
//
// SafeInvoke(callback) with no arguments shields the raiser: an exception of a
// listener is logged as an error and goes no further (the listeners after it
// are skipped for that raise). SafeInvoke(callback, args...) with one to three
// arguments lets a listener's exception reach the raiser unchanged.

#include <exception>
#include <functional>
#include <utility>

#include "core/ddebug.h"
#include "engine/event.h"

namespace core {

struct SystemExtends {
  // The catching invoke.
  static void SafeInvoke(const engine::Event<>& event) {
    if (!event.Empty()) CatchedInvoke(event);
  }
  static void SafeInvoke(const std::function<void()>& callback) {
    if (callback) CatchedInvoke(callback);
  }

  // The non-catching invoke.
  template <class... Params, class... Args>
    requires(sizeof...(Params) >= 1 && sizeof...(Params) <= 3 && sizeof...(Args) == sizeof...(Params))
  static void SafeInvoke(const engine::Event<Params...>& event, Args&&... args) {
    if (!event.Empty()) event.Invoke(std::forward<Args>(args)...);
  }
  template <class... Params, class... Args>
    requires(sizeof...(Params) >= 1 && sizeof...(Params) <= 3 && sizeof...(Args) == sizeof...(Params))
  static void SafeInvoke(const std::function<void(Params...)>& callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
  }

  // Calls `callback` and logs whatever it throws as an error.
  template <class Callback>
  static void CatchedInvoke(const Callback& callback) {
    try {
      callback();
    } catch (const std::exception& e) {
      DDebug::LogError(e);
    } catch (...) {
      DDebug::LogError("Unknown exception");
    }
  }
};

}  // namespace core
