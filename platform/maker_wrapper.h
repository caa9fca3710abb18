#pragma once
// The maker's SDK, reached through static methods of its device-side
// classes. kMakerCalls is the one table of those calls: every piece of the
// app that calls the maker's side names its method from here.
//
//   platform::MakerWrapper::LogEvent("app_start", R"({"by":"icon"})");
//
// Answers come back as engine messages to named scene objects; they are
// listed with the calls that trigger them. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "native/class_names.h"

namespace platform {

namespace maker {

inline constexpr std::string_view kWrapper = native::classes::kMakerWrapper;
inline constexpr std::string_view kZendesk = native::classes::kZendeskWrapper;
inline constexpr std::string_view kConsentActivity = "com.nuvelo.zelvo.ads.ConsentActivity";

// Method names of the wrapper class.
namespace method {
// analytics
inline constexpr std::string_view kLogEvent = "LogEvent";                // (event id, JSON text or null)
inline constexpr std::string_view kLogSettingsEvent = "LogSettingsEvent";  // (event name)
// ads
inline constexpr std::string_view kInit = "Init";
inline constexpr std::string_view kShowBanner = "ShowBanner";
inline constexpr std::string_view kHideBanner = "HideBanner";
inline constexpr std::string_view kSizeBanner = "SizeBanner";                        // -> float
inline constexpr std::string_view kRequestVideo = "RequestVideo";
inline constexpr std::string_view kIsVideoAvailable = "IsVideoAvailable";            // (text) -> bool
inline constexpr std::string_view kShowVideo = "ShowVideo";                          // (text)
inline constexpr std::string_view kShowInterstitialOrRate = "ShowInterstitialOrRate";  // (placement, bool) -> bool
// A/B tests, screens
inline constexpr std::string_view kGetAbGroup = "NvGetAbGroup";            // (test) -> text
inline constexpr std::string_view kSetAbGroup = "NvSetAbGroup";            // (test, group)
inline constexpr std::string_view kShowCrossPromo = "ShowCrossPromo";
inline constexpr std::string_view kSetActiveScreen = "NvSetActiveScreen";  // (text)
// consent
inline constexpr std::string_view kShowPrivacyPolicy = "ShowPrivacyPolicy";
// badge
inline constexpr std::string_view kOnGameStart = "onGameStart";  // (int, int)
inline constexpr std::string_view kOnGameEnd = "onGameEnd";
inline constexpr std::string_view kOnUserInteraction = "onUserInteraction";
// system
inline constexpr std::string_view kGetLibraryTimeout = "NvGetLibraryTimeout";  // -> int
inline constexpr std::string_view kAppInstanceId = "appInstanceId";            // static field
inline constexpr std::string_view kAndroidId = "androidId";                    // static field
inline constexpr std::string_view kSimulateCrash = "SimulateCrash";
inline constexpr std::string_view kSimulateAnr = "SimulateANR";
inline constexpr std::string_view kAnotherSimulateAnr = "AnotherSimulateANR";
inline constexpr std::string_view kSimulateWebViewCrash = "SimulateWebViewCrash";
// support desk (kZendesk)
inline constexpr std::string_view kShowZendeskSupport = "ShowZendeskSupport";
inline constexpr std::string_view kShowZendeskTicket = "ShowZendeskTicket";      // (id)
inline constexpr std::string_view kRequestZendeskUpdate = "RequestZendeskUpdate";  // (object, method)
}  // namespace method

enum class Purpose { Analytics, Ads, AbTests, Consent, Badge, System, SupportDesk };

struct MakerCall {
  Purpose purpose;
  std::string_view className;
  std::string_view method;
  std::string_view takes;    // the arguments, "" for none
  std::string_view answers;  // the result, "" for none
};

inline constexpr MakerCall kMakerCalls[] = {
    {Purpose::Analytics, kWrapper, method::kLogEvent, "event id, JSON text or null", ""},
    {Purpose::Analytics, kWrapper, method::kLogSettingsEvent, "event name", ""},
    {Purpose::Ads, kWrapper, method::kInit, "", ""},
    {Purpose::Ads, kWrapper, method::kShowBanner, "", ""},
    {Purpose::Ads, kWrapper, method::kHideBanner, "", ""},
    {Purpose::Ads, kWrapper, method::kSizeBanner, "", "float"},
    {Purpose::Ads, kWrapper, method::kRequestVideo, "", ""},
    {Purpose::Ads, kWrapper, method::kIsVideoAvailable, "text", "bool"},
    {Purpose::Ads, kWrapper, method::kShowVideo, "text", ""},
    {Purpose::Ads, kWrapper, method::kShowInterstitialOrRate, "placement, bool", "bool"},
    {Purpose::AbTests, kWrapper, method::kGetAbGroup, "test", "text"},
    {Purpose::AbTests, kWrapper, method::kSetAbGroup, "test, group", ""},
    {Purpose::AbTests, kWrapper, method::kShowCrossPromo, "", ""},
    {Purpose::AbTests, kWrapper, method::kSetActiveScreen, "screen name", ""},
    {Purpose::Consent, kWrapper, method::kShowPrivacyPolicy, "", ""},
    {Purpose::Badge, kWrapper, method::kOnGameStart, "int, int", ""},
    {Purpose::Badge, kWrapper, method::kOnGameEnd, "", ""},
    {Purpose::Badge, kWrapper, method::kOnUserInteraction, "", ""},
    {Purpose::System, kWrapper, method::kGetLibraryTimeout, "", "int"},
    {Purpose::System, kWrapper, method::kAppInstanceId, "static field", "text"},
    {Purpose::System, kWrapper, method::kAndroidId, "static field", "text"},
    {Purpose::System, kWrapper, method::kSimulateCrash, "", ""},
    {Purpose::System, kWrapper, method::kSimulateAnr, "", ""},
    {Purpose::System, kWrapper, method::kAnotherSimulateAnr, "", ""},
    {Purpose::System, kWrapper, method::kSimulateWebViewCrash, "", ""},
    {Purpose::SupportDesk, kZendesk, method::kShowZendeskSupport, "", ""},
    {Purpose::SupportDesk, kZendesk, method::kShowZendeskTicket, "ticket id", ""},
    {Purpose::SupportDesk, kZendesk, method::kRequestZendeskUpdate, "object name, method name", ""},
};

// Answers by engine message, one text each: the ads module's notifications,
// NuveBadgeClick to "NuveloBadge", OnRequestUnreadMessagesCount to "NuveloZendesk".
inline constexpr std::string_view kAdsAnswers[] = {"OnBannerLoaded",  "OnBannerClick",       "OnInterShown",
                                                   "OnInterHide",     "OnInterClick",        "OnRewardedShown",
                                                   "OnRewardedCompleted", "OnRewardedClick", "OnRewardedClose"};
inline constexpr std::string_view kBadgeObject = "NuveloBadge";
inline constexpr std::string_view kBadgeAnswer = "NuveBadgeClick";
inline constexpr std::string_view kZendeskObject = "NuveloZendesk";
inline constexpr std::string_view kZendeskAnswer = "OnRequestUnreadMessagesCount";

}  // namespace maker

// Typed calls of the wrapper used by analytics, A/B tests, screens and consent.
struct MakerWrapper {
  // The event id and its parameters as a flat JSON object, or none.
  static void LogEvent(const std::string& eventId, const std::optional<std::string>& json);
  static void LogSettingsEvent(const std::string& eventName);
  // The group the SDK assigned, "" while it has none.
  static std::string GetAbGroup(const std::string& test);
  static void SetAbGroup(const std::string& test, const std::string& group);
  static void ShowCrossPromo();
  static void SetActiveScreen(const std::string& screen);
  static void ShowPrivacyPolicy();
  // Seconds; 0 or less: none.
  static std::int32_t GetLibraryTimeout();
};

}  // namespace platform
