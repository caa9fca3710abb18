/*
 * Answers the vibration calls on the desktop with log lines, reporting vibration as available and
 * checking the range of custom requests.
 */
#include "engine/log.h"
#include "native/desktop_modules.h"

namespace native {

VibroModule::VibroModule() : Module(classes::kVibro) {
  AddAnswer("IsVibroAvailable", true);
  AddLogged(CallKind::Static, "PlayVibroRight", 0, "vibrates");
  AddLogged(CallKind::Static, "PlayVibroWrong", 0, "vibrates");
  AddStatic("PlayVibroCustom", [](const Args& a) {
    a.Expect(2);
    const std::int64_t milliseconds = a.Long(0);
    const std::int32_t amplitude = a.Int(1);
    // Both ends of the amplitude range are accepted, and so is a length of 0 ms: (0, 255) is
    // logged, while (-1, 100) and (50, 256) throw.
    if (milliseconds < 0 || amplitude < 0 || amplitude > 255)
      throw CallError("no vibration of " + std::to_string(milliseconds) + " ms at amplitude " +
                      std::to_string(amplitude) + " (0 to 255)");
    engine::Log::Info("Vibro: vibrates " + std::to_string(milliseconds) + " ms at amplitude " +
                      std::to_string(amplitude));
    return Value();
  });
}

}  // namespace native
