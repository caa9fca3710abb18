#pragma once
// AndroidAdsProvider: the production ads module. It calls the maker's
// wrapper class (platform/maker_wrapper.h, the ads rows) and takes the SDK's
// notifications as messages to its object (kAdsAnswers). A call the device
// side fails (a missing class or method) throws AdsCallError, which the
// facade records; calls other than the banner's made before InitModule
// throw too, and banner calls before it are ignored.

#include <stdexcept>
#include <string>

#include "engine/object.h"
#include "platform/i_ads_provider.h"

namespace platform {

class AdsCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AndroidAdsProvider : public engine::Component, public IAdsProvider {
 public:
  // Rewarded placements are ad units named "rewarded_" + placement.
  static constexpr const char* kRewardedPrefix = "rewarded_";

  void InitModule() override;
  void SetAdsEnable(bool) override {}
  bool IsBannerHidden() override;
  void ShowBanner(const std::string& placement) override;
  void HideBanner() override;
  void UpdateBannerPosition() override {}
  bool IsInterstitialReady() override { return false; }
  bool ShowInterstitial(const std::string& placement, bool withRD, ResultCallback callback) override;
  void CacheRewarded() override;
  bool IsRewardedReady(const std::string& placement) override;
  void ShowRewardedVideo(const std::string& placement, ResultCallback callback) override;
  void SetAdsSoundsMuted(bool) override {}
  float BannerHeight() override;

  // The SDK's notifications.
  void OnBannerLoaded(const std::string& message);
  void OnBannerClick(const std::string& networkName);
  void OnInterShown(const std::string& = {});
  void OnInterHide(const std::string& = {});
  void OnInterClick(const std::string& networkName);
  void OnRewardedShown(const std::string& networkName);
  void OnRewardedCompleted(const std::string& networkName);
  void OnRewardedClick(const std::string& networkName);
  void OnRewardedClose(const std::string& = {});

 protected:
  void Awake() override;

 private:
  void RequireWrapper(const char* method) const;

  bool m_wrapper = false;  // the wrapper class is reached (InitModule)
  bool m_bannerHidden = true;
};

}  // namespace platform
