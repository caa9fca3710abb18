/*
 * Holds the two long consent messages as JSON and hands them to the native bridge's parser, which
 * returns the text together with its links. The JSON is parsed again on each call, and nothing is
 * cached here.
 */
#include "platform/gdpr_screen_methods.h"

#include "platform/nuve_gdpr_native_bridge.h"

namespace platform {

namespace {
// In a raw string the \n stays as two characters, a valid JSON escape that the parser turns into a
// line break; a real line break inside a JSON string would be invalid. Each entry of "urls" is a
// key and value pair.
constexpr const char* kTermsJson = R"({"message":"You cannot use the app without confirming that you have read and accepted our Terms and acknowledge that our Privacy Policy applies.\nFor more information and options regarding your privacy rights go to Privacy Settings tab within the app.","urls":[{"key":"Privacy Policy","value":"Privacy Policy"}]})";
// Unlike the terms message, this one carries no "urls" list.
constexpr const char* kAdsJson = R"({"message":"We use specific ad networks that may collect and process personally identifiable data such as device identifiers, general location information, and other demographic and interest data, to personalize your ad experience. If you consent to a personalized ad experience and you are at least 16 years old, please accept to proceed, otherwise see your options. You can revisit your choice at any time from Privacy Settings tab within the app."})";
}  // namespace

NuveTextWithLinks GdprTermsScreenMethods::GetTermsMessageWithUrls() {
  return NuveGdprNativeBridge::GetTextWithLinks(kTermsJson);
}

NuveTextWithLinks GdprAdsMainScreenMethods::GetAdsExperienceMainMessageWithUrls() {
  return NuveGdprNativeBridge::GetTextWithLinks(kAdsJson);
}

}  // namespace platform
