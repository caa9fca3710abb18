/*
 * Treats permissions as granted: the query returns true, and a request posts the permission's name
 * to the answer object's OnPermit. Both insist on one non-empty name.
 */
#include "engine/log.h"
#include "native/desktop_modules.h"

namespace native {

namespace {
std::string PermissionName(const Args& a) {
  a.Expect(1);
  std::string name = a.Text(0);
  if (name.empty()) throw CallError("no permission named");
  return name;
}
}  // namespace

PermissionsModule::PermissionsModule(std::string answerObject) : Module(classes::kPermissions) {
  AddStatic("hasPermission", [](const Args& a) {
    // Called only for its checks; the name does not affect the answer.
    PermissionName(a);
    return Value(true);
  });
  AddStatic("requestPermission", [object = std::move(answerObject)](const Args& a) {
    const std::string name = PermissionName(a);
    engine::Log::Info("PermissionManager: " + name + " granted");
    PostAnswer(object, "OnPermit", name);
    return Value();
  });
}

}  // namespace native
