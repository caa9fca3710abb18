/*
 * Registers the system calls answered on the desktop: two read the shared DeviceFacts object, the
 * locale comes from a static function, and the rest give a fixed answer or are registered as
 * logged calls.
 */
#include "native/desktop_modules.h"

namespace native {

SystemModule::SystemModule(std::shared_ptr<DeviceFacts> facts) : Module(classes::kSystem), m_facts(std::move(facts)) {
  // The lambda captures this, so the module must outlive its registered handlers.
  AddStatic("GetAdid", [this](const Args& a) {
    a.Expect(0);
    return Value(m_facts->AdvertisingId());
  });
  AddStatic("GetInstallDate", [this](const Args& a) {
    a.Expect(0);
    return Value(m_facts->InstallDate());
  });
  AddStatic("GetLocale", [](const Args& a) {
    a.Expect(0);
    return Value(DeviceFacts::Locale());
  });
  AddAnswer("LaunchPackageInstalled", false);
  AddLogged(CallKind::Static, "Toast", 2, "shown as a log line");
  AddLogged(CallKind::Static, "OpenAppSettings", 0, "no settings page on the desktop", Level::Warning);
}

}  // namespace native
