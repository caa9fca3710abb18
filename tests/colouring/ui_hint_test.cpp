// The hint button: its badge and selected colour, a press that spends a
// hint and flies to a piece, the rewarded offer at no hints, the debug
// cheat, and a press with nothing left to show.

#include "colouring/ui_hint.h"

#include <gtest/gtest.h>

#include <string>

#include "colouring/asset_image.h"
#include "colouring/game_manager.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/ui_symbol_animation.h"
#include "core/app_data.h"
#include "core/ui_widgets/widgets.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "platform/premium_model_window.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "tests/colouring/colouring_support.h"
#include "tests/colouring/game_scene_support.h"
#include "tests/platform/ads_test_support.h"

namespace {

using colouring::GameManager;
using colouring::UIHint;
using platform::PremiumModelWindowBonus;

// Presses hint buttons in an open game and checks what a press costs, shows and opens. SetUp
// provides the managers, the offer's template, the event system and a four-colour picture;
// Button() then builds and initialises a button on top of them. A press can start a flight, seen
// as a switched-off event system, open the rewarded offer, seen as the top window, or do nothing.
// The hint count is static state in AppData, so tests that depend on it set it before building the
// button.
class UIHintTest : public colouring_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    controller = Keep(engine::GameObject::Create("MainManager"))->AddComponent<shell::MainManager>();
    windows = ads_test::MakeWindowsManager();
    controller->windowsManager = engine::Ref(windows);
    // The hint offer: its collect button pays one hint without a video.
    engine::Templates::Register(kOffer, [] {
      // Runs whenever the offer is created from the template, giving each window its own objects
      // with the waiting button already wired.
      auto root = engine::ui::CreateUIObject(PremiumModelWindowBonus::ClassName);
      auto* offer = root->AddComponent<PremiumModelWindowBonus>();
      auto button = engine::ui::CreateUIObject("WatchButton", root->transform());
      button->AddComponent<engine::ui::Button>();
      offer->m_buttonWithWaiting = engine::Ref(button->AddComponent<core::ButtonWithWaiting>());
      return root;
    });
    // The scene tools hold the event system the flight locks.
    Keep(engine::GameObject::Create("SceneTools"))->AddComponent<shell::SceneTools>()->Init();
    // Red, green, blue and yellow.
    game = Open(Work(8, 4));
    ASSERT_NE(game, nullptr);
  }
  void TearDown() override {
    // The template registry is reached through static calls and would otherwise keep this entry
    // after the fixture is gone.
    engine::Templates::Unregister(kOffer);
    GameSceneTest::TearDown();
  }

  // Gives the last opened window as a T. Null means either that no window is open or that the top
  // one is of another type.
  template <class T>
  T* Top() {
    const auto open = windows->OpenedWindows();
    return open.empty() ? nullptr : dynamic_cast<T*>(open.back());
  }
  // Fake time passes in frames of 0.1 s.
  void Pass(double seconds) {
    // Pass(1.5) runs fifteen frames; the margin keeps rounding in the summed steps from adding one
    // more.
    for (double t = 0; t < seconds - 1e-9; t += 0.1) frames().Advance(0.1);
  }

  // The button as the booster page holds it; `animated` gives it its clip.
  UIHint* Button(bool animated = true) {
    auto root = Keep(engine::ui::CreateUIObject("HintButton"));
    auto* hint = root->AddComponent<UIHint>();
    auto badge = engine::ui::CreateUIObject("Count", root->transform());
    // Starts hidden, so a badge found active was switched on by the button itself.
    badge->SetActive(false);
    auto count = engine::ui::CreateUIObject("Text", badge->transform());
    auto colour = engine::ui::CreateUIObject("SelectedColor", root->transform());
    auto number = engine::ui::CreateUIObject("Number", root->transform());
    hint->m_uiCount = engine::Ref(badge.get());
    hint->m_uiCountText = engine::Ref(count->AddComponent<engine::ui::Text>());
    hint->m_selectedColor = engine::Ref(colour->AddComponent<engine::ui::Image>());
    hint->m_selectedColorNumberText = engine::Ref(number->AddComponent<engine::ui::Text>());
    if (animated) {
      auto* clip = root->AddComponent<colouring::UISymbolAnimation>();
      hint->_animation = engine::Ref(clip);
    }
    // Has to follow the assignments above, because Init already fills the badge: the badge test
    // reads "+" straight after it, with no frame in between.
    hint->Init();
    return hint;
  }
  static std::string Badge(const UIHint* hint) { return hint->m_uiCountText->text(); }
  colouring::LayerSymbolItem* Colour(int index) const {
    return game->Picture()->GetSymbols().at(std::size_t(index)).get();
  }
  // The "count" of the last tap event, once the hub has sent it.
  std::string TappedCount() {
    // Moves fake time on by 1.5 s, so a flight started by the press is further along when this
    // returns.
    Pass(1.5);
    const std::string json = LastEvent("gamescreen_booster_hint_tapped");
    const auto at = json.find(R"("count":")");
    if (at == std::string::npos) return "(none)";
    // The searched text is 9 characters long, so this is where the value starts. It runs to the
    // next quote: "count":"5" gives 5.
    const auto from = at + 9;
    return json.substr(from, json.find('"', from) - from);
  }
  // A flight runs: its input lock is on.
  static bool Flying() { return !shell::SceneTools::EventSystemActive(); }

  static inline const std::string kOffer =
      std::string(shell::WindowsManager::RESOURCE_FOLDER) + PremiumModelWindowBonus::ClassName;
  shell::MainManager* controller = nullptr;
  shell::WindowsManager* windows = nullptr;
  GameManager* game = nullptr;
};

TEST_F(UIHintTest, TheBadgeShowsTheCountOrAPlusAndFollowsEveryChange) {
  core::AppData::BonusHintCount(0);
  UIHint* hint = Button();
  EXPECT_TRUE(hint->m_uiCount->activeSelf());
  EXPECT_EQ(Badge(hint), "+");
  // No frame runs before the badge is read, so the button has to follow the change at once rather
  // than poll for it.
  controller->ChangeBonus(shell::BonusTypes::Hint, 3);
  EXPECT_EQ(Badge(hint), "3");
  controller->ChangeBonus(shell::BonusTypes::Hint, -3);
  EXPECT_EQ(Badge(hint), "+");
}

TEST_F(UIHintTest, TheButtonShowsTheSelectedColourWithANumberReadableOnIt) {
  struct Case {
    int colour;
    // The number shown is the colour's index plus one: index 0 shows 1 and index 3 shows 4.
    const char* number;
    engine::Color text;
  };
  // Red is dark; yellow (#fdd835) is light.
  const Case cases[] = {{0, "1", UIHint::LightText}, {3, "4", UIHint::DarkText}};
  UIHint* hint = Button();
  for (const Case& c : cases) {
    game->OnSelectedSymbol(Colour(c.colour));
    hint->UpdateCounter();
    // The update gets one frame to reach the image and the text.
    frames().RunFrames(1);
    EXPECT_EQ(hint->m_selectedColor->color(), Colour(c.colour)->Color);
    EXPECT_EQ(hint->m_selectedColorNumberText->text(), c.number);
    EXPECT_EQ(hint->m_selectedColorNumberText->color(), c.text) << c.number;
  }
  // In this mode the number's whole object is switched off, not merely left without text.
  hint->m_oneRawBooster = true;
  hint->UpdateCounter();
  frames().RunFrames(1);
  EXPECT_FALSE(hint->m_selectedColorNumberText->gameObject()->activeSelf());
}

TEST_F(UIHintTest, TurningToTheBoosterPageWithNoColourSelectsTheFirstUnfinishedOne) {
  UIHint* hint = Button();
  // Fills every piece of colour 0, which makes colour 1 the first unfinished one.
  for (const auto& piece : Colour(0)->GetItems()) game->TryClick(piece.get(), true, false, false, false);
  game->OnSelectedSymbol(nullptr);
  hint->UpdateCounter();  // waits for a selection
  frames().RunFrames(2);
  hint->Prepare();
  EXPECT_EQ(game->CurrentSelectedSymbol(), Colour(1));
  // The test doesn't call UpdateCounter again: the update left waiting above shows the new
  // selection within a frame.
  frames().RunFrames(1);
  EXPECT_EQ(hint->m_selectedColor->color(), Colour(1)->Color);
  EXPECT_EQ(hint->m_selectedColorNumberText->text(), "2");
}

TEST_F(UIHintTest, APressSpendsOneHintAndFliesWithOrWithoutTheButtonsAnimation) {
  for (const bool animated : {true, false}) {
    SCOPED_TRACE(animated ? "animated" : "no animation");
    core::AppData::BonusHintCount(5);
    UIHint* hint = Button(animated);
    hint->UIHintAction();
    // The hint is spent during the press, not when the flight lands.
    EXPECT_EQ(core::AppData::BonusHintCount(), 4);
    EXPECT_EQ(Badge(hint), "4");
    EXPECT_TRUE(Flying());
    if (animated) {
      EXPECT_TRUE(hint->animation()->isPlaying());
    }
    // The event carries the count from before the press, 5, while the badge already shows 4.
    EXPECT_EQ(TappedCount(), "5");
    // The flight has to end before the next pass, or its input lock would make Flying() true
    // whatever the second button did.
    ASSERT_TRUE(frames().RunUntil([] { return !Flying(); }, 600));
  }
}

TEST_F(UIHintTest, WithNothingLeftToShowAPressSpendsNothing) {
  for (const auto& symbol : game->Picture()->GetSymbols())
    for (const auto& piece : symbol->GetItems()) game->TryClick(piece.get(), true, false, false, false);
  // Hints are in stock, so it is the lack of unfilled pieces that stops the press.
  core::AppData::BonusHintCount(2);
  UIHint* hint = Button();
  hint->UIHintAction();
  EXPECT_EQ(core::AppData::BonusHintCount(), 2);
  EXPECT_FALSE(Flying());
  EXPECT_FALSE(hint->animation()->isPlaying());
  EXPECT_EQ(Top<PremiumModelWindowBonus>(), nullptr);
}

TEST_F(UIHintTest, TheCheatFliesWithoutSpendingAlsoAtNoHints) {
  config.CheatHint = true;
  // At zero an ordinary press opens the offer, so a flight here can only come from the cheat.
  core::AppData::BonusHintCount(0);
  UIHint* hint = Button();
  hint->UIHintAction();
  EXPECT_TRUE(Flying());
  EXPECT_EQ(core::AppData::BonusHintCount(), 0);
  EXPECT_EQ(Top<PremiumModelWindowBonus>(), nullptr);
}

TEST_F(UIHintTest, AtNoHintsAPressOffersTheVideoWhoseRewardIsPaidAndClosesTheWindows) {
  core::AppData::BonusHintCount(0);
  UIHint* hint = Button();
  hint->UIHintAction();
  EXPECT_FALSE(Flying());
  // The tap is reported even when there is no hint to spend.
  EXPECT_EQ(TappedCount(), "0");
  auto* offer = Top<PremiumModelWindowBonus>();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->m_bonusType, shell::BonusTypes::Hint);
  EXPECT_EQ(offer->m_bonusCount, 1);
  offer->UICollect();  // one hint without a video
  // Two frames are allowed for the reward to be paid and the windows to close.
  frames().RunFrames(2);
  EXPECT_EQ(core::AppData::BonusHintCount(), 1);
  EXPECT_EQ(Badge(hint), "1");
  EXPECT_FALSE(windows->IsHasOpened());
  EXPECT_FALSE(Flying()) << "the won hint waits for the next press";
}

TEST_F(UIHintTest, AFailedVideoPaysNothingButPlaysTheAnimationAndClosesTheWindows) {
  core::AppData::BonusHintCount(0);
  UIHint* hint = Button();
  hint->UIHintAction();
  // Looked up with no frame in between, so the offer opens during the press itself.
  auto* offer = Top<PremiumModelWindowBonus>();
  ASSERT_NE(offer, nullptr);
  ASSERT_TRUE(offer->m_onWatchedVideoForBonus);
  // Calls the offer's callback directly, as a video that failed. The 3 passed along with false
  // must not be paid, so the count stays at 0.
  offer->m_onWatchedVideoForBonus(false, 3);
  frames().RunFrames(2);
  EXPECT_EQ(core::AppData::BonusHintCount(), 0);
  EXPECT_TRUE(hint->animation()->isPlaying());
  EXPECT_FALSE(windows->IsHasOpened());
}

}  // namespace
