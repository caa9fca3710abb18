/*
 * Forwards typed calls to static methods of the device-side wrapper class, with class and method
 * names taken from the maker constants. Nothing is stored here: each call fetches the native host
 * anew, and the two queries name their answer type as the template argument of CallStatic.
 */
#include "platform/maker_wrapper.h"

#include "native/host.h"

namespace platform {

using namespace maker;

void MakerWrapper::LogEvent(const std::string& eventId, const std::optional<std::string>& json) {
  // Without parameters an explicit null is passed, so the call keeps two arguments. An empty
  // string counts as present and goes as text.
  if (json)
    native::GetHost()->CallStatic(kWrapper, method::kLogEvent, eventId, *json);
  else
    native::GetHost()->CallStatic(kWrapper, method::kLogEvent, eventId, nullptr);
}

void MakerWrapper::LogSettingsEvent(const std::string& eventName) {
  native::GetHost()->CallStatic(kWrapper, method::kLogSettingsEvent, eventName);
}

std::string MakerWrapper::GetAbGroup(const std::string& test) {
  return native::GetHost()->CallStatic<std::string>(kWrapper, method::kGetAbGroup, test);
}

void MakerWrapper::SetAbGroup(const std::string& test, const std::string& group) {
  native::GetHost()->CallStatic(kWrapper, method::kSetAbGroup, test, group);
}

void MakerWrapper::ShowCrossPromo() { native::GetHost()->CallStatic(kWrapper, method::kShowCrossPromo); }

void MakerWrapper::SetActiveScreen(const std::string& screen) {
  native::GetHost()->CallStatic(kWrapper, method::kSetActiveScreen, screen);
}

void MakerWrapper::ShowPrivacyPolicy() { native::GetHost()->CallStatic(kWrapper, method::kShowPrivacyPolicy); }

std::int32_t MakerWrapper::GetLibraryTimeout() {
  return native::GetHost()->CallStatic<std::int32_t>(kWrapper, method::kGetLibraryTimeout);
}

}  // namespace platform
