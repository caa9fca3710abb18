/*
 * Fills the main activity's table of calls while the module is built, so nothing is added later.
 * Window minimising is the one call with an effect; the others log or give a fixed answer.
 */
#include "engine/display.h"
#include "engine/log.h"
#include "native/desktop_modules.h"

namespace native {

ActivityModule::ActivityModule() : Module(classes::kActivity) {
  AddLogged(CallKind::Static, "setLightStatusBar", 0, "no status bar on the desktop");
  AddLogged(CallKind::Static, "clearLightStatusBar", 0, "no status bar on the desktop");
  AddLogged(CallKind::Static, "ShowBar", 0, "no status bar on the desktop");
  AddAnswer("isCanShowStatusBar", false);

  AddInstance("moveTaskToBack", [](const Args& a) {
    a.Expect(1);
    a.Bool(0);
    // A failed minimise is only logged; the caller gets the same empty Value either way.
    if (!engine::MinimiseWindow()) engine::Log::Info("activity.moveTaskToBack: no window to minimise");
    return Value();
  });
  for (const char* test : {"SimulateSiganl5", "SimulateSiganl6", "SimulateSiganl7", "SimulateSiganl11", "ForceSleep"})
    AddLogged(CallKind::Instance, test, 0, "not simulated on the desktop", Level::Warning);
}

}  // namespace native
