/*
 * Simulates an ads provider with log lines, timed waits and a banner strip built from a template.
 * Interstitial and rewarded ads report ready at once; showing one starts a coroutine that waits in
 * real time and then raises the closing events. Update reads two number keys that decide how a
 * rewarded ad ends, through m_failRewarded.
 */
#include "platform/mock_ads_provider.h"

#include "core/ddebug.h"
#include "core/screen_tools.h"
#include "core/system_extends.h"
#include "engine/input/input.h"
#include "engine/scheduler.h"
#include "engine/templates.h"
#include "engine/ui/rect_transform.h"

namespace platform {

using core::DDebug;
using core::SystemExtends;

// A density of zero or less counts as 1, so BannerHeight does not collapse to nothing.
float Density() {
  const float density = core::ScreenTools::ScreenDencity;
  return density > 0 ? density : 1.0f;
}

void MockAdsProvider::InitModule() { DDebug::Log("InitModule()"); }

void MockAdsProvider::SetAdsEnable(bool enable) { DDebug::LogFormat("SetAdsEnable({0})", enable); }

void MockAdsProvider::ShowBanner(const std::string& adkey) {
  _isBannerHidden = false;
  DDebug::LogFormat("ShowBanner({0})", adkey);
  ShowBannerStrip(true);
}

void MockAdsProvider::HideBanner() {
  _isBannerHidden = true;
  DDebug::Log("HideBanner()");
  ShowBannerStrip(false);
}

void MockAdsProvider::UpdateBannerPosition() { DDebug::Log("UpdateBannerPosition()"); }

bool MockAdsProvider::IsInterstitialReady() {
  DDebug::Log("IsInterstitialReady()");
  return true;
}

// True means the simulated ad has started; its end is announced later through InterstitialClosed.
bool MockAdsProvider::ShowInterstitial(const std::string& adKey, bool /*withRD*/, ResultCallback /*callback*/) {
  DDebug::LogFormat("ShowAdVideo({0}) = true", adKey);
  StartTask(CloseInterstitialLater());
  return true;
}

engine::Task<void> MockAdsProvider::CloseInterstitialLater() {
  co_await engine::SecondsRealtime(kInterstitialSeconds);
  DDebug::Log("OnInterstitialClosed()");
  SystemExtends::SafeInvoke(InterstitialClosed);
}

void MockAdsProvider::CacheRewarded() { DDebug::Log("CacheRewarded()"); }

bool MockAdsProvider::IsRewardedReady(const std::string& placement) {
  DDebug::LogFormat("IsRewardedReady({0})", placement);
  return true;
}

void MockAdsProvider::ShowRewardedVideo(const std::string& placement, ResultCallback /*callback*/) {
  DDebug::LogFormat("ShowRewardedVideo({0})", placement);
  SystemExtends::SafeInvoke(RewardedShow, std::string());
  StartTask(FinishRewardedLater());
}

engine::Task<void> MockAdsProvider::FinishRewardedLater() {
  co_await engine::SecondsRealtime(kRewardedSeconds);
  DDebug::Log("OnRewardedCompelte()");
  // Read after the wait, so a key pressed while the ad runs still decides. On failure neither
  // RewardedComplete nor RewardedClose is raised.
  if (m_failRewarded) co_return;
  SystemExtends::SafeInvoke(RewardedComplete, std::string());
  SystemExtends::SafeInvoke(RewardedClose);
}

void MockAdsProvider::SetAdsSoundsMuted(bool mute) { DDebug::LogFormat("SetAdsSoundsMuted({0})", mute); }

float MockAdsProvider::BannerHeight() {
  // The desktop is no mobile platform: its simulated banner takes room.
  return Density() * kBannerHeightPerDensity;
}

// The choice stays after the key is released; with both held, 1 wins.
void MockAdsProvider::Update() {
  if (engine::Input::GetKey(engine::KeyCode::Alpha1))
    m_failRewarded = false;
  else if (engine::Input::GetKey(engine::KeyCode::Alpha2))
    m_failRewarded = true;
}

void MockAdsProvider::ShowBannerStrip(bool shown) {
  // The strip is created on the first show and reused afterwards. Hiding before that, or having no
  // template, leaves nothing to switch.
  if (!m_bannerStrip && shown && engine::Templates::Has(kMockBannerTemplate)) {
    if (auto strip = engine::Instantiate(kMockBannerTemplate, transform())) m_bannerStrip = engine::Ref(strip.get());
  }
  auto* strip = m_bannerStrip.get();
  if (!strip) return;
  if (shown) {
    // The strip's first child is the banner itself, as tall as BannerHeight.
    auto* banner = strip->transform()->childCount() > 0
                       ? dynamic_cast<engine::ui::RectTransform*>(strip->transform()->GetChild(0))
                       : nullptr;
    // Keeps the width and sets the height anew on each show, so a changed density is picked up.
    if (banner) banner->SetSizeDelta({banner->sizeDelta().x, BannerHeight()});
  }
  strip->SetActive(shown);
}

void MockAdsProvider::OnDestroy() {
  if (auto* strip = m_bannerStrip.get()) engine::Destroy(strip);
}

}  // namespace platform
