#pragma once
// IAdsProvider: what the ads facade and every ads module offer. A module
// raises its nine events through SystemExtends::SafeInvoke; the facade
// subscribes to them when it binds the module (AdsProvider::SetInstantiate).
// Main thread only.

#include <functional>
#include <string>

#include "core/system_extends.h"
#include "engine/event.h"

namespace platform {

struct AdsEvents {
  engine::Event<std::string> BannerClick;         // ad network name
  engine::Event<> InterstitialShow;
  engine::Event<std::string> InterstitialHide;    // the module's value
  engine::Event<std::string> InterstitialClick;   // ad network name
  engine::Event<> InterstitialClosed;
  engine::Event<std::string> RewardedShow;        // ad network name
  engine::Event<std::string> RewardedComplete;    // ad network name
  engine::Event<std::string> RewardedClick;       // ad network name
  engine::Event<> RewardedClose;
};

// A handler that raises `event` with the text it is given.
inline std::function<void(const std::string&)> RaiseWith(engine::Event<std::string>& event) {
  return [&event](const std::string& value) { core::SystemExtends::SafeInvoke(event, value); };
}

class IAdsProvider : public AdsEvents {
 public:
  using ResultCallback = std::function<void(bool)>;

  virtual ~IAdsProvider() = default;

  virtual void InitModule() = 0;
  virtual void SetAdsEnable(bool enable) = 0;
  virtual bool IsBannerHidden() = 0;
  virtual void ShowBanner(const std::string& placement) = 0;
  virtual void HideBanner() = 0;
  virtual void UpdateBannerPosition() = 0;
  virtual bool IsInterstitialReady() = 0;
  // True when the module accepted to show one.
  virtual bool ShowInterstitial(const std::string& placement, bool withRD, ResultCallback callback) = 0;
  // Loads a rewarded video ahead of time.
  virtual void CacheRewarded() = 0;
  virtual bool IsRewardedReady(const std::string& placement) = 0;
  virtual void ShowRewardedVideo(const std::string& placement, ResultCallback callback) = 0;
  virtual void SetAdsSoundsMuted(bool mute) = 0;
  // Screen pixels.
  virtual float BannerHeight() = 0;
};

}  // namespace platform
