/*
 * Answers that photos and videos cannot be shared, and logs a warning if a share is called anyway.
 */
#include "native/desktop_modules.h"

namespace native {

SocialModule::SocialModule(std::string_view className) : Module(className) {
  AddAnswer("CanSharePhoto", false);
  AddAnswer("CanShareVideo", false);
  AddLogged(CallKind::Static, "ShareImage", 1, "not available on the desktop", Level::Warning);
  AddLogged(CallKind::Static, "ShareVideo", 1, "not available on the desktop", Level::Warning);
}

}  // namespace native
