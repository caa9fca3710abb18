#include "native/desktop_modules.h"

namespace native {

MakerWrapperModule::MakerWrapperModule(std::shared_ptr<DeviceFacts> facts)
    : Module(classes::kMakerWrapper), m_facts(std::move(facts)) {
  AddLogged(CallKind::Static, "LogSettingsEvent", 1, "settings event");
  AddAnswer("NvGetLibraryTimeout", std::int32_t{0});
  for (const char* test : {"SimulateANR", "AnotherSimulateANR", "SimulateWebViewCrash", "SimulateCrash"})
    AddLogged(CallKind::Static, test, 0, "not simulated on the desktop", Level::Warning);
  AddField("androidId", [this] { return Value(m_facts->AndroidId()); });
  AddField("appInstanceId", [this] { return Value(m_facts->AppInstanceId()); });
}

}  // namespace native
