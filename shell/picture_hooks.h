#pragma once
// What the loading window and the delete dialog ask of the picture
// catalogue, which the shell does not include: whether the network is
// reachable, and clearing a picture's progress. The app's composition root
// fills them at start-up. A member left empty acts as its default. Main
// thread only.

#include <functional>
#include <string>

#include "core/core_hooks.h"

namespace shell {

struct PictureHooks : core::WorldHooks<PictureHooks> {
  // Whether network work is worth trying. Default: the engine's reachability.
  std::function<bool()> internetAvailable;
  // Deletes a picture's screenshots, clears its work's history, saves it,
  // then calls `done`. Default: an error logged, nothing cleared, `done`
  // not called.
  std::function<void(const std::string& imageId, std::function<void()> done)> clearImageProgress;

  // The desktop defaults.
  PictureHooks();

  // Every member with its name, in declaration order.
  template <class V>
  void Members(V&& v) {
    v("internetAvailable", internetAvailable);
    v("clearImageProgress", clearImageProgress);
  }

  // ---- the calls ----
  static bool InternetAvailable();
  static void ClearImageProgress(const std::string& imageId, std::function<void()> done);
};

}  // namespace shell
