#pragma once
// IosAdsProvider: the ads module of iOS builds, where no ad SDK is reached:
// calls do nothing and answer false, the banner height is 90 per unit of
// display density. Its notification methods raise the matching events.

#include <string>

#include "engine/object.h"
#include "platform/i_ads_provider.h"

namespace platform {

class IosAdsProvider : public engine::Component, public IAdsProvider {
 public:
  static constexpr float kBannerHeightPerDensity = 90.0f;

  void InitModule() override {}
  void SetAdsEnable(bool) override {}
  bool IsBannerHidden() override { return false; }
  void ShowBanner(const std::string&) override {}
  void HideBanner() override {}
  void UpdateBannerPosition() override {}
  bool IsInterstitialReady() override { return false; }
  bool ShowInterstitial(const std::string&, bool, ResultCallback) override { return false; }
  void CacheRewarded() override {}
  bool IsRewardedReady(const std::string&) override { return false; }
  void ShowRewardedVideo(const std::string&, ResultCallback) override {}
  void SetAdsSoundsMuted(bool) override {}
  float BannerHeight() override;

 protected:
  void Awake() override;
};

}  // namespace platform
