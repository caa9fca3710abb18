#pragma once
// MockAdsProvider: the simulated ads module of the desktop and of builds
// with ads switched off. It logs every call; an interstitial "closes" 1 s
// after it was asked for (with no show notification), a rewarded video
// shows at once and completes and closes 3 s later, both in real time.
// While key 2 was held last, rewarded videos never finish; key 1 undoes
// that (1 wins when both are held). The banner is a grey strip across the
// bottom of the screen, as tall as BannerHeight.

#include <string>

#include "engine/object.h"
#include "engine/task.h"
#include "platform/i_ads_provider.h"

namespace engine::ui {
class Canvas;
}

namespace platform {

// The template of the simulated banner: a full-screen canvas whose first
// child is the strip, anchored to the bottom edge.
inline constexpr const char* kMockBannerTemplate = "MockAdsBanner";

// The display density factor (ScreenTools::ScreenDencity), 1 before it is read.
float Density();

class MockAdsProvider : public engine::Component, public IAdsProvider {
 public:
  static constexpr double kInterstitialSeconds = 1.0;
  static constexpr double kRewardedSeconds = 3.0;
  // Banner height per unit of display density, on a non-mobile platform.
  static constexpr float kBannerHeightPerDensity = 50.0f;

  void InitModule() override;
  void SetAdsEnable(bool enable) override;
  bool IsBannerHidden() override { return _isBannerHidden; }
  void ShowBanner(const std::string& adkey) override;
  void HideBanner() override;
  void UpdateBannerPosition() override;
  bool IsInterstitialReady() override;
  bool ShowInterstitial(const std::string& adKey, bool withRD, ResultCallback callback) override;
  void CacheRewarded() override;
  bool IsRewardedReady(const std::string& placement) override;
  void ShowRewardedVideo(const std::string& placement, ResultCallback callback) override;
  void SetAdsSoundsMuted(bool mute) override;
  float BannerHeight() override;

  bool FailRewarded() const { return m_failRewarded; }
  void SetFailRewarded(bool fail) { m_failRewarded = fail; }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Task<void> CloseInterstitialLater();
  engine::Task<void> FinishRewardedLater();
  void ShowBannerStrip(bool shown);

  bool _isBannerHidden = true;
  bool m_failRewarded = false;
  engine::Handle<engine::GameObject> m_bannerStrip;
};

}  // namespace platform
