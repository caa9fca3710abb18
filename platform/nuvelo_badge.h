#pragma once
// NuveloBadge: the maker's cross-promotion badge over the game scene. It
// shows while the "Game" scene is active and no window is open, passes the
// player's touches on while shown, and answers the badge's tap
// (NuveBadgeClick, sent to the object "NuveloBadge") with a rewarded video
// for the placement "icon"; a video watched to its end opens the reward
// window, whose close adds the reward to the hints.
//
// The ads facade and the reward window are reached through BadgeHooks; the
// composition root fills them. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "core/core_hooks.h"
#include "engine/event.h"
#include "engine/object.h"

namespace NV::NuveloModule {

// The badge's platform part; operations in slot order.
class INuveloBadgeModule {
 public:
  virtual ~INuveloBadgeModule() = default;
  virtual void OnGameStart(int x, int y) = 0;
  virtual void OnGameEnd() = 0;
  virtual void OnUserInteraction() = 0;
};

// The maker's wrapper on the device.
class NuveloBadgeAndroid : public INuveloBadgeModule {
 public:
  void OnGameStart(int x, int y) override;
  void OnGameEnd() override;
  void OnUserInteraction() override;
};

// Logs only.
class NuveloBadgeDebug : public INuveloBadgeModule {
 public:
  void OnGameStart(int x, int y) override;
  void OnGameEnd() override;
  void OnUserInteraction() override;
};

struct BadgeHooks : core::WorldHooks<BadgeHooks> {
  // Whether a rewarded video is ready for the placement. Default: false.
  std::function<bool(const std::string& placement)> isRewardedReady;
  // Shows it; `done` gets whether it was watched to its end. Default: done(false).
  std::function<void(const std::string& placement, std::function<void(bool)> done)> showRewardedVideo;
  // Opens the reward window for `count`; `closed` runs when it closes.
  // Default: closed at once.
  std::function<void(int count, std::function<void()> closed)> openCollectBonus;
  // Adds `count` hints. Default: the stored hint count grows and the app
  // controller's OnBonusChanged is raised.
  std::function<void(int count)> addHints;

  BadgeHooks();

  template <class V>
  void Members(V&& v) {
    v("isRewardedReady", isRewardedReady);
    v("showRewardedVideo", showRewardedVideo);
    v("openCollectBonus", openCollectBonus);
    v("addHints", addHints);
  }
};

class NuveloBadge : public engine::Component {
 public:
  static constexpr const char* kPlacement = "icon";

  // The live badge; made on a scene object "NuveloBadge" kept across scene
  // loads when there is none.
  static NuveloBadge* Instance();
  static NuveloBadge* SoftInit() { return Instance(); }

  // Where the badge goes on a screen of that size: x = w - f × w (f 0.14 on
  // tablets, 0.23 on phones), y = h - 0.9 × h, truncated toward zero.
  struct Position {
    int x = 0, y = 0;
    bool operator==(const Position&) const = default;
  };
  static Position BadgePosition(int width, int height, bool tablet);

  void OnGameStart();
  void OnGameEnd();
  // The device side's tap: {"reward": n} gives the reward (1 otherwise).
  void NuveBadgeClick(const std::string& json);

  bool IsShown() const { return m_isGameStarted; }
  // Replaces the platform part (the Android one by default).
  void SetModule(std::unique_ptr<INuveloBadgeModule> module) { m_module = std::move(module); }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<INuveloBadgeModule> m_module;
  bool m_isGameStarted = false;
  bool m_isDuplicate = false;
  engine::Subscriptions m_subscriptions;
};

}  // namespace NV::NuveloModule
