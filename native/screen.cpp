/*
 * Answers the screen density from the engine at each call, and auto-rotation as disabled.
 */
#include "engine/display.h"
#include "native/desktop_modules.h"

namespace native {

ScreenModule::ScreenModule() : Module(classes::kScreen) {
  AddStatic("getScreenDensity", [](const Args& a) {
    a.Expect(0);
    return Value(engine::DisplayDensity());
  });
  AddAnswer("getEnableAutoRotation", false);
}

}  // namespace native
