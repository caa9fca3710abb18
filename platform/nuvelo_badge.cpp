/*
 * Decides when the maker's badge is shown over the game and turns a tap on it into a rewarded
 * video and then hints. Scene loads and popup changes both lead to OnGameStart or OnGameEnd, which
 * check the state themselves and keep the platform module's start and end calls paired through
 * m_isGameStarted. A tap runs through BadgeHooks in a chain: readiness, video, reward window,
 * hints. The world's instance slot keeps one badge active, and a second one destroys itself in
 * Awake.
 */
#include "platform/nuvelo_badge.h"

#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "core/app_data.h"
#include "core/ddebug.h"
#include "core/device_tools.h"
#include "core/system_extends.h"
#include "core/world_value.h"
#include "native/host.h"
#include "platform/maker_wrapper.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"

namespace NV::NuveloModule {

namespace method = platform::maker::method;
using core::CallHook;

// The defaults still run their callbacks, so a caller waiting on done or closed gets its answer at
// once even when no hook is bound.
BadgeHooks::BadgeHooks() {
  isRewardedReady = [](const std::string&) { return false; };
  showRewardedVideo = [](const std::string&, std::function<void(bool)> done) {
    if (done) done(false);
  };
  openCollectBonus = [](int, std::function<void()> closed) {
    if (closed) closed();
  };
  addHints = [](int count) {
    // Read before the write because listeners get both totals: 3 stored hints plus 2 raise the
    // event with 3 and 5.
    const int old = core::AppData::BonusHintCount();
    core::AppData::BonusHintCount(old + count);
    if (auto* controller = shell::MainManager::Instance())
      core::SystemExtends::SafeInvoke(controller->OnBonusChanged, shell::BonusTypes::Hint, old, old + count);
  };
}

// ---- platform parts ----

void NuveloBadgeAndroid::OnGameStart(int x, int y) {
  core::DDebug::LogFormat("NuveloBadge.OnGameStart({0}, {1})", x, y);
  native::GetHost()->CallStatic(platform::maker::kWrapper, method::kOnGameStart, x, y);
}

void NuveloBadgeAndroid::OnGameEnd() {
  core::DDebug::Log("NuveloBadge.OnGameEnd");
  native::GetHost()->CallStatic(platform::maker::kWrapper, method::kOnGameEnd);
}

void NuveloBadgeAndroid::OnUserInteraction() {
  native::GetHost()->CallStatic(platform::maker::kWrapper, method::kOnUserInteraction);
}

void NuveloBadgeDebug::OnGameStart(int x, int y) { core::DDebug::LogFormat("NuveloBadge.OnGameStart({0}, {1})", x, y); }
void NuveloBadgeDebug::OnGameEnd() { core::DDebug::Log("NuveloBadge.OnGameEnd"); }
void NuveloBadgeDebug::OnUserInteraction() { core::DDebug::Log("NuveloBadge.OnUserInteraction"); }

// ---- the badge ----

NuveloBadge* NuveloBadge::Instance() {
  auto& slot = core::WorldInstance<NuveloBadge>();
  if (!slot) {
    auto object = engine::GameObject::Create(std::string(platform::maker::kBadgeObject));
    engine::DontDestroyOnLoad(object.get());
    // Set now: inside a scene's build Awake comes only when the build ends.
    slot = engine::Ref(object->AddComponent<NuveloBadge>());
  }
  return slot.get();
}

// A 1080 × 1920 phone gives x = 1080 - 248.4 = 831.6, cut to 831, and y = 1920 - 1728 = 192.
NuveloBadge::Position NuveloBadge::BadgePosition(int width, int height, bool tablet) {
  const double f = tablet ? 0.14 : 0.23;
  const double w = width, h = height;
  return {static_cast<int>(std::trunc(w - f * w)), static_cast<int>(std::trunc(h + h * -0.9))};
}

void NuveloBadge::Awake() {
  auto& slot = core::WorldInstance<NuveloBadge>();
  if (slot && slot.get() != this) {
    // Keeps Start from subscribing a badge that is about to be destroyed.
    m_isDuplicate = true;
    engine::Destroy(gameObject());
    return;
  }
  slot = engine::Ref(this);
  // This overwrites any earlier module, so SetModule has a lasting effect only after Awake has
  // run.
  m_module = std::make_unique<NuveloBadgeAndroid>();
  RegisterMessage(std::string(platform::maker::kBadgeAnswer), &NuveloBadge::NuveBadgeClick);
}

void NuveloBadge::Start() {
  if (m_isDuplicate) return;
  m_subscriptions += shell::SceneTools::SceneLoaded().Subscribe([this](shell::BuildScene scene) {
    if (scene == shell::BuildScene::Game)
      OnGameStart();
    else
      OnGameEnd();
  });
  // A count of 0 only asks for the badge; OnGameStart still refuses outside the game scene.
  m_subscriptions += shell::WindowsManager::OnPopupChanged().Subscribe([this](int open) {
    if (open > 0)
      OnGameEnd();
    else
      OnGameStart();
  });
  // The controller is looked up once, here; without one at this moment no touches are passed on.
  if (auto* controller = shell::MainManager::Instance())
    m_subscriptions += controller->OnInteraction.Subscribe([this] {
      if (m_isGameStarted && m_module) m_module->OnUserInteraction();
    });
}

void NuveloBadge::OnDestroy() {
  m_subscriptions.Clear();
  // A duplicate is not the one in the slot, so its end leaves the live badge registered.
  if (core::WorldInstance<NuveloBadge>() == this) core::WorldInstance<NuveloBadge>().reset();
}

// May be called at any time: it does nothing in another scene, while a window is open or when the
// badge is already shown. Without a windows manager no window counts as open.
void NuveloBadge::OnGameStart() {
  if (shell::SceneTools::ActiveScene != shell::BuildScene::Game || m_isGameStarted) return;
  const auto* windows = shell::WindowsManager::Instance();
  if (windows && windows->IsHasOpened()) return;
  m_isGameStarted = true;
  const Position at = BadgePosition(core::DeviceTools::ScreenWidth(), core::DeviceTools::ScreenHeight(),
                                    core::DeviceTools::IsTablet());
  if (m_module) m_module->OnGameStart(at.x, at.y);
}

void NuveloBadge::OnGameEnd() {
  if (!m_isGameStarted) return;
  if (m_module) m_module->OnGameEnd();
  m_isGameStarted = false;
}

// A reward of 3 gives 3. A missing reward gives 1, as do malformed JSON, a reward of the wrong
// type (both caught as exceptions) and a number below 1.
void NuveloBadge::NuveBadgeClick(const std::string& json) {
  int count = 1;
  try {
    const auto j = nlohmann::json::parse(json);
    if (j.is_object() && j.contains("reward")) count = j["reward"].get<int>();
    core::DDebug::Log("NuveloBadge.NuveBadgeClick " + json);
    core::DDebug::Log("NuveloBadge.NuveBadgeClick " + std::to_string(count));
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("NuveloBadge.NuveBadgeClick = ") + e.what());
    count = 1;
  }
  if (count < 1) {
    core::DDebug::LogError("NuveloBadge.NuveBadgeClick: a reward of " + std::to_string(count) + " counts as 1");
    count = 1;
  }
  // With no video ready the tap ends here and gives no hints.
  if (!CallHook(&BadgeHooks::isRewardedReady, std::string(kPlacement))) return;
  // The video may end after the badge is gone, so the callback holds a handle and tests it instead
  // of using this.
  auto self = engine::Ref(this);
  CallHook(&BadgeHooks::showRewardedVideo, std::string(kPlacement), std::function<void(bool)>([self, count](bool watched) {
             if (!watched) {
               if (auto* badge = self.get()) badge->OnGameStart();
               return;
             }
             // This path needs only the count, so the reward is still given when the badge no
             // longer exists.
             CallHook(&BadgeHooks::openCollectBonus, count,
                      std::function<void()>([count] { CallHook(&BadgeHooks::addHints, count); }));
           }));
}

}  // namespace NV::NuveloModule
