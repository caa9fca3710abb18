/*
 * Answers false whatever app is named, after checking the one text argument.
 */
#include "native/desktop_modules.h"

namespace native {

MyToolsModule::MyToolsModule() : Module(classes::kMyTools) {
  AddStatic("isAppInstalled", [](const Args& a) {
    a.Expect(1);
    // The value is dropped; the read throws on a non-text argument.
    a.Text(0);
    return Value(false);
  });
}

}  // namespace native
