#include "core/game_config.h"

#include <atomic>

#include "engine/slots.h"

namespace core {

namespace {
struct Registered {
  std::atomic<GameConfig*> instance{nullptr};
};
}  // namespace

GameConfig::~GameConfig() {
  // The App it was registered in may be gone: no slot is made here.
  if (Registered* registered = engine::World().Find<Registered>()) {
    GameConfig* self = this;
    registered->instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  }
}

GameConfig* GameConfig::Instance() {
  const Registered* registered = engine::World().Find<Registered>();
  return registered ? registered->instance.load(std::memory_order_acquire) : nullptr;
}

void GameConfig::Init() {
  engine::World().Get<Registered>().instance.store(this, std::memory_order_release);
  if (IsRelease) {
    DisableAds = false;
    CheatHint = false;
    ForceNotificationSend = false;
    TestServer = false;
    SimpleDebug = false;
    IsLogInFile = false;
    TestEvents = false;
    ShowImagesId = false;
    IsTestImagesWithJira = false;
    IsStatusBarHideForce = false;
    IsEnableColoringAnimation = false;
    IsOnlyMainHost = false;
    IsSimulateANR = false;
    SimulateCrash = false;
    SimulateWebViewCrash = false;
    SimulateNonFatal = false;
    TestBrokenSaves = false;
    TestX3Boosts = false;
    TestLowImages = false;
    RegeneratePreviewToV2 = false;
    DisableCloud = false;
    TestNewsGoogleSheet = false;
    ServerEnable = true;
  } else {
    ShowImagesId = true;
  }
  CheatColoring = !IsRelease;
  ClearCashInMore = !IsRelease;
}

bool IsReleaseBuild() {
#ifdef NDEBUG
  return true;
#else
  return false;
#endif
}

GameConfig DefaultGameConfig(bool releaseBuild) {
  GameConfig config;
  config.IsRelease = releaseBuild;
  config.SimpleDebug = !releaseBuild;
  // The pictures shipped inside the app (assets/, built by the content kit).
  config.EmbedIds = {
      {"zv_balloons", false, 950},
      {"zv_rosette", true, 870},
      {"zv_daisies", false, 910},
      {"zv_cat", false, 990},
  };
  // The shipped previews frame the picture themselves: the whole texture.
  config.FullscreenImageRect = {0, 0, 1, 1};
  config.NoFullscreenImageRect = {0, 0, 1, 1};
  return config;
}

}  // namespace core
