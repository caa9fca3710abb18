#pragma once
// Hooks: where a piece needs a later subsystem or the device, its
// subsystem declares a hooks struct, one std::function per call, each with a
// plain desktop default (core::CoreHooks here, shell::ShellHooks,
// catalogue::CatalogueHooks). The hooks live in the current App's world, so
// a fresh App starts with the defaults; the app's composition root
// (app/composition.cpp) fills them at start-up, and tests put their own in.
//
// A member left empty acts as its default (CallHook). Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/slots.h"

namespace core {

// The convention every hooks struct follows: Get() is the current App's
// copy (made with the defaults on first use), Defaults() the defaults.
template <class Hooks>
struct WorldHooks {
  static Hooks& Get() { return engine::World().Get<Hooks>(); }
  static const Hooks& Defaults() {
    static const Hooks defaults;
    return defaults;
  }
};

// Calls `member` of the current App's hooks, or its default when it was
// emptied.
template <class Hooks, class R, class... Params, class... Args>
R CallHook(std::function<R(Params...)> Hooks::*member, Args&&... args) {
  const auto& hook = Hooks::Get().*member;
  if (hook) return hook(std::forward<Args>(args)...);
  return (Hooks::Defaults().*member)(std::forward<Args>(args)...);
}

struct CoreHooks : WorldHooks<CoreHooks> {
  // The wall clock as UTC ticks (DateTime::UtcNow). Default: the system clock.
  std::function<std::int64_t()> utcNowTicks;
  // Whether the app controller exists; a load or save that waited for a
  // busy file gives up when it does not (LocalDataManager, the serializer).
  // Default: it exists.
  std::function<bool()> appControllerExists;
  // The ad banner's height in pixels (DeviceSpacing). Default: 0, no banner.
  std::function<float()> bannerHeight;
  // Whether the ads facade shows a video (FpsManager). Default: false.
  std::function<bool()> isVideoShowing;
  // The display density (ScreenTools); may throw. Default: the display's
  // dots per inch over 160, 1 when they cannot be read.
  std::function<float()> screenDensity;
  // The system bars' plug-in: HomeBarSize and StatusBarSize in pixels
  // (ScreenTools); each may throw. Default: 0, no bars.
  std::function<float()> homeBarSize;
  std::function<float()> statusBarSize;
  // Whether the device can vibrate (DisableGoByType). Default: false.
  std::function<bool()> vibrationAvailable;
  // Records a caught exception (CrashReporter::RecordException). Default:
  // a warning in the engine log.
  std::function<void(const std::string& message)> recordException;
  // The player's locale (LockitInfo's indexer). Default: "en-US".
  std::function<std::string()> currentLocale;

  // The desktop defaults.
  CoreHooks();

  // Every member with its name, in declaration order.
  template <class V>
  void Members(V&& v) {
    v("utcNowTicks", utcNowTicks);
    v("appControllerExists", appControllerExists);
    v("bannerHeight", bannerHeight);
    v("isVideoShowing", isVideoShowing);
    v("screenDensity", screenDensity);
    v("homeBarSize", homeBarSize);
    v("statusBarSize", statusBarSize);
    v("vibrationAvailable", vibrationAvailable);
    v("recordException", recordException);
    v("currentLocale", currentLocale);
  }
};

}  // namespace core
