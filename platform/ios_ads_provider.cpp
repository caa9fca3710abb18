/*
 * Translates named messages into the ads events that the facade listens to. Awake registers one
 * handler per message name, and the handlers refer to this object's own events, so they are valid
 * only while the module exists.
 */
#include "platform/ios_ads_provider.h"

#include "core/system_extends.h"
#include "platform/mock_ads_provider.h"

namespace platform {

using core::SystemExtends;

// Scales with the display: a density of 3 gives 3 * 90 = 270.
float IosAdsProvider::BannerHeight() { return Density() * kBannerHeightPerDensity; }

void IosAdsProvider::Awake() {
  const auto text = RaiseWith;
  // For events without a parameter: the message's text is dropped.
  auto none = [](engine::Event<>& event) {
    return [&event](const std::string&) { SystemExtends::SafeInvoke(event); };
  };
  RegisterMessage("OnBannerClick", text(BannerClick));
  RegisterMessage("OnInterstitialShow", none(InterstitialShow));
  RegisterMessage("OnInterstitialShown", text(InterstitialHide));
  RegisterMessage("OnInterstitialClick", text(InterstitialClick));
  RegisterMessage("OnInterstitialClosed", none(InterstitialClosed));
  RegisterMessage("OnRewardedShown", text(RewardedShow));
  RegisterMessage("OnRewardedComplete", text(RewardedComplete));
  RegisterMessage("OnRewardedClick", text(RewardedClick));
  RegisterMessage("OnRewardedClose", none(RewardedClose));
  // Registered with an empty handler, so the message is accepted but raises no event.
  RegisterMessage("OnBannerLoaded", [](const std::string&) {});
}

}  // namespace platform
