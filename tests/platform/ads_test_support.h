/*
 * Builds the surroundings the ads tests run in. The scripted module notes the calls it gets and
 * returns preset answers, but raises no event by itself; the tests raise its events, and the
 * facade bound to it in the fixture's set-up reacts. The windowed fixture adds a window manager
 * and registers window templates by name, which are built when a window is opened and unregistered
 * at the end of the test. Time moves when a test advances the frames, so delayed answers need an
 * explicit pass of time.
 */
#pragma once
// Shared by the ads tests: a module whose answers and failures the test
// sets, and a fixture with the app controller, the ads facade over that
// module, and a window manager with minimal rewarded-window templates.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/core_hooks.h"
#include "core/ui_widgets/widgets.h"
#include "engine/application.h"
#include "engine/render/camera.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "platform/ads_provider.h"
#include "platform/collect_bonus_windows.h"
#include "platform/premium_model_window.h"
#include "shell/main_manager.h"
#include "shell/windows_manager.h"
#include "tests/platform/platform_support.h"

namespace ads_test {

class ScriptedModule : public platform::IAdsProvider {
 public:
  bool acceptInterstitial = true;
  bool rewardedReady = true;
  float bannerHeight = 150;
  std::string throwIn;  // calls starting with this throw
  // Calls in order, with the placement in brackets where there is one: an empty placement gives
  // "ShowBanner()".
  std::vector<std::string> calls;

  void InitModule() override { Note("InitModule"); }
  void SetAdsEnable(bool) override { Note("SetAdsEnable"); }
  // Fixed and not noted, so a hidden banner reported by the facade comes from the facade's own
  // state.
  bool IsBannerHidden() override { return false; }
  void ShowBanner(const std::string& placement) override { Note("ShowBanner(" + placement + ")"); }
  void HideBanner() override { Note("HideBanner"); }
  void UpdateBannerPosition() override { Note("UpdateBannerPosition"); }
  bool IsInterstitialReady() override { return Note("IsInterstitialReady"), true; }
  // The callback is dropped here and in ShowRewardedVideo; the facade has to work out its answers
  // from the events.
  bool ShowInterstitial(const std::string& placement, bool, ResultCallback) override {
    Note("ShowInterstitial(" + placement + ")");
    return acceptInterstitial;
  }
  void CacheRewarded() override { Note("CacheRewarded"); }
  bool IsRewardedReady(const std::string& placement) override {
    // The comma runs Note first, so a scripted failure is thrown before the answer is returned.
    return Note("IsRewardedReady(" + placement + ")"), rewardedReady;
  }
  void ShowRewardedVideo(const std::string& placement, ResultCallback) override {
    Note("ShowRewardedVideo(" + placement + ")");
  }
  void SetAdsSoundsMuted(bool) override { Note("SetAdsSoundsMuted"); }
  float BannerHeight() override { return Note("BannerHeight"), bannerHeight; }

  // A video played to its end (or not) and closed.
  void Play(bool toTheEnd) {
    RewardedShow.Invoke("net");
    if (toTheEnd) RewardedComplete.Invoke("net");
    // The facade holds its answer back for a second after the close, so callers must still let
    // time pass.
    RewardedClose.Invoke();
  }

 private:
  void Note(const std::string& call) {
    // Noted before the throw, so a failing call appears in the list as well.
    calls.push_back(call);
    // A prefix match lets "ShowBanner" catch "ShowBanner(x)"; the empty check is needed because
    // every string starts with the empty one.
    if (!throwIn.empty() && call.starts_with(throwIn)) throw std::runtime_error("module broke in " + throwIn);
  }
};

class AdsTest : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The hook replaces the normal recording of exceptions, so tests can count and read what the
    // facade caught.
    core::CoreHooks::Get().recordException = [this](const std::string& m) { recorded.push_back(m); };
    auto root = engine::GameObject::Create("MainManager");
    controller = root->AddComponent<shell::MainManager>();
    auto object = engine::GameObject::Create("AdsProvider");
    ads = object->AddComponent<platform::AdsProvider>();
    // Links the controller to the facade, whose banner rule listens to the controller's pause
    // event.
    controller->m_module = engine::Ref(ads);
    ads->SetInstantiate(&module);
  }

  // Fake time passes in frames of 0.1 s.
  void Pass(double seconds) {
    // Rounds up to whole frames: 0.25 s takes three. The small tolerance absorbs summing errors:
    // ten additions of 0.1 give slightly less than 1, which would otherwise add an eleventh frame.
    for (double t = 0; t < seconds - 1e-9; t += 0.1) frames().Advance(0.1);
  }
  void Offline() { app().Application().SetInternetReachability(engine::NetworkReachability::NotReachable); }

 public:
  ScriptedModule module;
  shell::MainManager* controller = nullptr;
  platform::AdsProvider* ads = nullptr;
  std::vector<std::string> recorded;
};

// An event system and a window manager with its canvas, container and camera.
inline shell::WindowsManager* MakeWindowsManager() {
  engine::GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
  auto windowsObject = engine::ui::CreateUIObject("WindowsManager");
  windowsObject->AddComponent<engine::ui::Canvas>();
  windowsObject->AddComponent<engine::ui::CanvasScaler>();
  auto* windows = windowsObject->AddComponent<shell::WindowsManager>();
  auto container = engine::ui::CreateUIObject("Container", windowsObject->transform());
  windows->m_container = engine::Ref(container->transform());
  windows->m_windowsCamera = engine::Ref(engine::GameObject::Create("WindowsCamera")->AddComponent<engine::Camera>());
  // Comes last, once the canvas, the container and the camera are in place.
  windows->Init();
  return windows;
}

// AdsTest with a window manager and the rewarded windows' templates: a
// watch button (with its waiting state) and, on the collect window, the
// count label.
class RewardedWindowsTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    windows = MakeWindowsManager();
    Offer<platform::PremiumModelWindow>("premium", false, shell::BaseWindow::WindowType::PremiumModel);
    Offer<platform::PremiumModelWindowBonus>("hint", true);
    Offer<platform::PremiumModelWindowBonusX3>("hint_x3", true, shell::BaseWindow::WindowType::PremiumModelBonusX3);
    // Registered by hand because this window has a count label and no watch button, which Offer
    // would give it.
    Register(platform::CollectBonusWindows::ClassName, [] {
      auto root = engine::ui::CreateUIObject("Collect");
      auto* w = root->AddComponent<platform::CollectBonusWindows>();
      auto label = engine::ui::CreateUIObject("X", root->transform());
      w->m_xText = engine::Ref(label->AddComponent<engine::ui::Text>());
      return root;
    });
    frames().RunFrames(1);
  }
  void TearDown() override {
    // The template registry is shared beyond this fixture, so names left behind would reach later
    // tests.
    for (const auto& name : m_templates) engine::Templates::Unregister(name);
    AdsTest::TearDown();
  }

  template <class T>
  void Offer(const char* placement, bool triple,
             shell::BaseWindow::WindowType type = shell::BaseWindow::WindowType::PremiumModelBonus) {
    // The builder runs later, when a window is opened, and keeps only the placement's pointer;
    // pass a string literal or other text that lives as long as the test.
    Register(T::ClassName, [placement, triple, type] {
      auto root = engine::ui::CreateUIObject(T::ClassName);
      auto* w = root->template AddComponent<T>();
      w->rewarded_placement = placement;
      // Decided at compile time, so a window type without these fields still compiles; for such a
      // type the triple and type arguments have no effect.
      if constexpr (std::is_base_of_v<platform::PremiumModelWindowBonus, T>) {
        w->m_isEnableTriple = triple;
        w->m_type = type;
      }
      auto button = engine::ui::CreateUIObject("WatchButton", root->transform());
      button->template AddComponent<engine::ui::Button>();
      w->m_buttonWithWaiting = engine::Ref(button->template AddComponent<core::ButtonWithWaiting>());
      return root;
    });
  }
  void Register(const std::string& className, std::function<std::shared_ptr<engine::GameObject>()> build) {
    // The manager's folder prefix is part of the key under which a window template is found.
    const std::string name = std::string(shell::WindowsManager::RESOURCE_FOLDER) + className;
    engine::Templates::Register(name, std::move(build));
    m_templates.push_back(name);
  }

  template <class T>
  T* Top() {
    // The last opened window counts as the top one; the result is null when none is open or when
    // the top one is of another type.
    const auto open = windows->OpenedWindows();
    return open.empty() ? nullptr : dynamic_cast<T*>(open.back());
  }
  static bool Waiting(platform::PremiumModelWindow* w) { return w->m_buttonWithWaiting->IsAnimating(); }

  shell::WindowsManager* windows = nullptr;

 private:
  std::vector<std::string> m_templates;
};

}  // namespace ads_test
