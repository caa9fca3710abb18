// The long-press receivers, the debug controller's toggles, the cheat
// switch and the device side's log receiver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/player_prefs_wrapper.h"
#include "debug/android_logger.h"
#include "debug/cheat_component.h"
#include "debug/debug_controller.h"
#include "debug/long_tap_receiver.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "tests/debug/debug_support.h"

namespace debug_test {
namespace {

using debug::DebugController;
using debug::LongTapReceiver;

// Times long presses on receivers with a clock the test moves by hand, then reads the toggles of
// the debug controller. A press runs from OnPointerDown through the clock's advance to
// OnPointerUp, after which the toggle chosen by the receiver's type has flipped on the controller
// that Instance() returns, if the press was long enough. A controller must therefore exist before
// the release. The tests on preference clearing, the cheat controls and the log receiver use the
// base fixture directly, without any press.
class LongTapTest : public DebugTest {
 protected:
  LongTapReceiver* MakeReceiver(LongTapReceiver::TypeObject type) {
    auto* receiver = Keep(engine::GameObject::Create("Receiver"))->AddComponent<LongTapReceiver>();
    receiver->type = type;
    return receiver;
  }
  // A press held for `seconds` of the engine's time.
  void Press(LongTapReceiver* receiver, double seconds) {
    receiver->OnPointerDown(data);
    frames().Advance(seconds);
    receiver->OnPointerUp(data);
  }
  engine::ui::PointerEventData data;
};

TEST_F(LongTapTest, OnlyAPressLongerThanItsDurationFlipsItsToggle) {
  DebugController* controller = MakeController();
  std::vector<bool> raised;
  auto s = DebugController::OnEnableDebugTexts().Subscribe([&](bool on) { raised.push_back(on); });
  LongTapReceiver* share = MakeReceiver(LongTapReceiver::TypeObject::ShareWindow);
  struct Case {
    double held;
    bool on;
  };
  // The cases share one controller, so each expected value builds on the one before: 0.5 s and 1.0
  // s leave the toggle off, 1.01 s turns it on and 3.0 s turns it off again. A press of exactly
  // the duration is not long.
  for (const Case& c : std::vector<Case>{{0.5, false}, {1.0, false}, {1.01, true}, {3.0, false}}) {
    Press(share, c.held);
    EXPECT_EQ(controller->EnableDebugTexts, c.on) << c.held << " s";
  }
  // Four presses raise two events, because the event follows a flip and not a release.
  EXPECT_EQ(raised, (std::vector<bool>{true, false}));
  EXPECT_FALSE(controller->EnableLogView);

  // The settings window's receiver flips the log view, with its own duration.
  LongTapReceiver* settings = MakeReceiver(LongTapReceiver::TypeObject::SettingsWindow);
  settings->m_duration = 2.0f;
  // 1.5 s would pass the default limit of 1 s, so the toggle staying off shows that m_duration is
  // in force.
  Press(settings, 1.5);
  EXPECT_FALSE(controller->EnableLogView);
  Press(settings, 2.5);
  EXPECT_TRUE(controller->EnableLogView);
  EXPECT_FALSE(controller->EnableDebugTexts);
}

TEST_F(LongTapTest, AReleaseForgetsThePressSoALaterReleaseAloneDoesNothing) {
  DebugController* controller = MakeController();
  LongTapReceiver* share = MakeReceiver(LongTapReceiver::TypeObject::ShareWindow);
  share->OnPointerUp(data);  // no press at all
  EXPECT_FALSE(controller->EnableDebugTexts);
  Press(share, 0.5);
  frames().Advance(2.0);
  // Had the first release kept the down time, this one would see 2.5 s and flip the toggle.
  share->OnPointerUp(data);
  EXPECT_FALSE(controller->EnableDebugTexts);
  EXPECT_EQ(share->DownTime(), LongTapReceiver::kNoPress);
}

TEST_F(LongTapTest, TheLastControllerMadeIsTheOneFlippedAndNoneIsHarmless) {
  DebugController* first = MakeController();
  DebugController* second = MakeController();
  EXPECT_EQ(DebugController::Instance(), second);
  LongTapReceiver* share = MakeReceiver(LongTapReceiver::TypeObject::ShareWindow);
  Press(share, 1.5);
  EXPECT_FALSE(first->EnableDebugTexts);
  EXPECT_TRUE(second->EnableDebugTexts);

  // The first controller has not been destroyed, yet Instance() becomes null and does not fall
  // back to it.
  engine::DestroyImmediate(second->gameObject());
  EXPECT_EQ(DebugController::Instance(), nullptr);
  engine::LogCapture log;
  Press(share, 1.5);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "no DebugController"));
}

TEST_F(LongTapTest, AReleaseBuildIgnoresTheLongPress) {
  UseConfig(true);
  DebugController* controller = MakeController();
  Press(MakeReceiver(LongTapReceiver::TypeObject::ShareWindow), 5.0);
  Press(MakeReceiver(LongTapReceiver::TypeObject::SettingsWindow), 5.0);
  EXPECT_FALSE(controller->EnableDebugTexts);
  EXPECT_FALSE(controller->EnableLogView);
}

TEST_F(LongTapTest, AHeldTouchOnTheElementFlipsTheToggleThroughTheEventSystem) {
  DebugController* controller = MakeController();
  engine::ui::Canvas* canvas = MakeCanvas();
  // The receiver keeps its default type, which flips the debug texts just as ShareWindow does.
  ui_test::UITest::MakeRect("Panel", canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
      ->gameObject()
      ->AddComponent<engine::ui::Image>()
      ->gameObject()
      ->AddComponent<LongTapReceiver>();
  Touch({500, 500});
  frames().Advance(1.2);
  Up({500, 500});
  EXPECT_TRUE(controller->EnableDebugTexts);
}

TEST_F(DebugTest, ClearPrefsDeletesEveryPreference) {
  // One integer and one string key, so the deletion is not tied to a value type.
  engine::PlayerPrefs::SetInt("a", 1);
  engine::PlayerPrefs::SetString("b", "x");
  MakeController()->ClearPrefs();
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("a"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("b"));
}

TEST_F(DebugTest, TheCheatControlsShowOnlyWithTheCheatOn) {
  struct Case {
    bool release;
    bool cheatColoring;
  };
  for (const Case& c : std::vector<Case>{{false, true}, {false, false}, {true, true}}) {
    UseConfig(c.release);
    if (!c.release) m_config.CheatColoring = c.cheatColoring;
    // Read back from the config, since a release case keeps what UseConfig set and does not apply
    // its own cheatColoring value.
    const bool on = m_config.CheatColoring;
    // Both handles live outside the scope below because the checks run after it closes, when the
    // switch has woken.
    std::shared_ptr<engine::GameObject> button;
    engine::ui::Button* control = nullptr;
    {
      // As a template builds it: the switch wakes once its controls are set.
      engine::BuildScope scope;
      auto root = Keep(engine::GameObject::Create("Panel"));
      button = engine::GameObject::Create("Cheat", root->transform());
      control = button->AddComponent<engine::ui::Button>();
      root->AddComponent<debug::CheatComponent>()->m_components.push_back(engine::Ref<engine::Component>(control));
    }
    EXPECT_EQ(button->activeSelf(), on) << c.release << c.cheatColoring;
    EXPECT_EQ(control->enabled(), on);
  }
}

TEST_F(DebugTest, TheDeviceSidesMessagesReachTheDebugLogWhenItIsOn) {
  Keep(engine::GameObject::Create(debug::kAndroidLoggerObject))->AddComponent<debug::AndroidLogger>();
  engine::LogCapture log;
  engine::SendMessage(debug::kAndroidLoggerObject, "Log", "hello");
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "Android: hello"));
  // Switched off after the receiver was made and has logged once, so the setting has to be read
  // for each message.
  m_config.SimpleDebug = false;
  engine::SendMessage(debug::kAndroidLoggerObject, "Log", "quiet");
  EXPECT_FALSE(log.Contains(engine::LogType::Log, "quiet"));
}

}  // namespace
}  // namespace debug_test
