/*
 * Turns ad requests into static calls of the device side's wrapper class, and the messages sent
 * back into the interface's events. InitModule has to run first: it sets the flag that
 * RequireWrapper tests for the interstitial, rewarded and banner height calls. A call's return
 * value is only the wrapper's immediate answer; what happens on screen arrives later through the
 * handlers registered in Awake. The result callbacks given to the two show methods are not used
 * here, so a caller learns the outcome from the events.
 */
#include "platform/android_ads_provider.h"

#include "core/ddebug.h"
#include "core/system_extends.h"
#include "native/host.h"
#include "platform/maker_wrapper.h"

namespace platform {

using core::DDebug;
using core::SystemExtends;
namespace method = maker::method;

namespace {

// One call of the wrapper class; a failure of the device side (logged by
// the host) becomes an exception for the facade to record.
template <class R = void, class... A>
R CallWrapper(std::string_view name, A&&... args) {
  // The result tests false after a failure for void calls too, so both kinds share one check and
  // only a call with a value moves it out.
  auto result = native::GetHost()->TryCall<R>(native::Call::Static(maker::kWrapper, name, std::forward<A>(args)...));
  if (!result) throw AdsCallError("NuveloWrapper." + std::string(name) + " failed on the device side");
  if constexpr (!std::is_void_v<R>) return std::move(*result);
}

}  // namespace

void AndroidAdsProvider::Awake() {
  // The strings are the names the messages arrive under, so renaming a handler must leave them
  // unchanged.
  RegisterMessage("OnBannerLoaded", &AndroidAdsProvider::OnBannerLoaded);
  RegisterMessage("OnBannerClick", &AndroidAdsProvider::OnBannerClick);
  RegisterMessage("OnInterShown", &AndroidAdsProvider::OnInterShown);
  RegisterMessage("OnInterHide", &AndroidAdsProvider::OnInterHide);
  RegisterMessage("OnInterClick", &AndroidAdsProvider::OnInterClick);
  RegisterMessage("OnRewardedShown", &AndroidAdsProvider::OnRewardedShown);
  RegisterMessage("OnRewardedCompleted", &AndroidAdsProvider::OnRewardedCompleted);
  RegisterMessage("OnRewardedClick", &AndroidAdsProvider::OnRewardedClick);
  RegisterMessage("OnRewardedClose", &AndroidAdsProvider::OnRewardedClose);
}

void AndroidAdsProvider::RequireWrapper(const char* name) const {
  if (!m_wrapper) throw AdsCallError(std::string("AndroidAdsProvider.") + name + " before InitModule");
}

void AndroidAdsProvider::InitModule() {
  // Set before the call: if kInit throws, the flag stays true and later calls still go to the
  // device side.
  m_wrapper = true;
  CallWrapper(method::kInit);
}

bool AndroidAdsProvider::IsBannerHidden() {
  DDebug::LogFormat("IsBannerHidden {0}", m_bannerHidden);
  return m_bannerHidden;
}

void AndroidAdsProvider::ShowBanner(const std::string& /*placement*/) {
  if (!m_wrapper) return;
  DDebug::Log("ShowBanner");
  // Changed before the call, so IsBannerHidden reports the last request even when the wrapper call
  // throws.
  m_bannerHidden = false;
  CallWrapper(method::kShowBanner);
}

void AndroidAdsProvider::HideBanner() {
  if (!m_wrapper) return;
  DDebug::Log("HideBanner");
  m_bannerHidden = true;
  CallWrapper(method::kHideBanner);
}

bool AndroidAdsProvider::ShowInterstitial(const std::string& placement, bool withRD, ResultCallback /*callback*/) {
  RequireWrapper("ShowInterstitial");
  return CallWrapper<bool>(method::kShowInterstitialOrRate, placement, withRD);
}

void AndroidAdsProvider::CacheRewarded() {
  RequireWrapper("CacheRewarded");
  CallWrapper(method::kRequestVideo);
}

bool AndroidAdsProvider::IsRewardedReady(const std::string& placement) {
  RequireWrapper("IsRewardedReady");
  // Placement "hint" asks for "rewarded_hint"; ShowRewardedVideo must add the same prefix, or the
  // check and the show would concern different units.
  return CallWrapper<bool>(method::kIsVideoAvailable, kRewardedPrefix + placement);
}

void AndroidAdsProvider::ShowRewardedVideo(const std::string& placement, ResultCallback /*callback*/) {
  RequireWrapper("ShowRewardedVideo");
  CallWrapper(method::kShowVideo, kRewardedPrefix + placement);
}

float AndroidAdsProvider::BannerHeight() {
  RequireWrapper("BannerHeight");
  return CallWrapper<float>(method::kSizeBanner);
}

// ---- notifications ----

void AndroidAdsProvider::OnBannerLoaded(const std::string& /*message*/) {}

void AndroidAdsProvider::OnBannerClick(const std::string& networkName) {
  DDebug::LogFormat("OnBannerClick({0})", networkName);
  SystemExtends::SafeInvoke(BannerClick, networkName);
}

void AndroidAdsProvider::OnInterShown(const std::string&) {
  DDebug::Log("OnInterstitialShow()");
  SystemExtends::SafeInvoke(InterstitialShow);
}

void AndroidAdsProvider::OnInterHide(const std::string&) {
  DDebug::Log("OnInterstitialClosed()");
  // One message raises both events, hide first, and the hide event carries an empty string because
  // the message text is ignored.
  SystemExtends::SafeInvoke(InterstitialHide, std::string());
  SystemExtends::SafeInvoke(InterstitialClosed);
}

void AndroidAdsProvider::OnInterClick(const std::string& networkName) {
  DDebug::LogFormat("OnInterstitialClick({0})", networkName);
  SystemExtends::SafeInvoke(InterstitialClick, networkName);
}

void AndroidAdsProvider::OnRewardedShown(const std::string& networkName) {
  DDebug::LogFormat("OnRewardedShown({0})", networkName);
  SystemExtends::SafeInvoke(RewardedShow, networkName);
}

void AndroidAdsProvider::OnRewardedCompleted(const std::string& networkName) {
  DDebug::LogFormat("OnRewardedComplete({0})", networkName);
  SystemExtends::SafeInvoke(RewardedComplete, networkName);
}

void AndroidAdsProvider::OnRewardedClick(const std::string& networkName) {
  DDebug::LogFormat("OnRewardedClick({0})", networkName);
  SystemExtends::SafeInvoke(RewardedClick, networkName);
}

// Does not say whether the video was watched to the end. That comes only through
// OnRewardedCompleted, so a listener has to remember it until the close.
void AndroidAdsProvider::OnRewardedClose(const std::string&) {
  DDebug::Log("OnRewardedClose()");
  SystemExtends::SafeInvoke(RewardedClose);
}

}  // namespace platform
