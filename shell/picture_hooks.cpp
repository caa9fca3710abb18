/*
 * Supplies fallback behaviour for two replaceable functions, and static calls that route through
 * core::CallHook with a pointer to the member to run.
 */
#include "shell/picture_hooks.h"

#include "core/ddebug.h"
#include "engine/application.h"

namespace shell {

PictureHooks::PictureHooks()
    : internetAvailable(
          [] { return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable; }),
      clearImageProgress([](const std::string& imageId, std::function<void()>) {
        // `done` is dropped here, so a caller waiting for it gets no completion from this default.
        core::DDebug::LogError("The progress of " + imageId + " cannot be cleared: there is no picture catalogue");
      }) {}

bool PictureHooks::InternetAvailable() { return core::CallHook(&PictureHooks::internetAvailable); }

void PictureHooks::ClearImageProgress(const std::string& imageId, std::function<void()> done) {
  core::CallHook(&PictureHooks::clearImageProgress, imageId, std::move(done));
}

}  // namespace shell
