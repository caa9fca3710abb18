// Device facts, screen metrics and the frame-rate governor.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/device_spacing.h"
#include "core/device_tools.h"
#include "core/game_config.h"
#include "core/core_hooks.h"
#include "engine/render/screen.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "core/fps_manager.h"
#include "core/screen_tools.h"
#include "engine/app.h"
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "engine/time.h"
#include "pools_support.h"

namespace {

using core::CoreHooks;
using core::DeviceTools;
using core::FpsManager;
using core::ScreenTools;

// A width of 0 reduces the diagonal to height over dpi, so the first two rows sit on either side
// of the limit: 690 / 100 = 6.9 is a phone and 700 / 100 = 7.0 is already a tablet, as the
// comparison is >=. For the real screens, 1080 x 1920 has a diagonal of about 2203 pixels, and
// 2203 / 420 gives 5.2 inches; 1536 x 2048 has 2560, and 2560 / 264 gives 9.7.
TEST(DeviceTools, TabletRule) {
  struct Case {
    float w, h, dpi;
    bool tablet;
  } cases[] = {
      {0, 690, 100, false},          // 6.9 in
      {0, 700, 100, true},           // 7.0 in
      {1080, 1920, 420, false},      // a 5.2 in phone
      {1536, 2048, 264, true},       // a 9.7 in tablet
      {1080, 1920, 0, true},         // dpi 0: infinite diagonal
  };
  for (const auto& c : cases) {
    const float d = DeviceTools::Diagonal(c.w, c.h, c.dpi);
    EXPECT_EQ(d >= DeviceTools::kTabletDiagonal, c.tablet) << c.w << "x" << c.h << " @" << c.dpi << " = " << d;
  }
  // Infinity passes the >= comparison, so a screen that reports a dpi of 0 is classed as a tablet
  // and causes no error.
  EXPECT_TRUE(std::isinf(DeviceTools::Diagonal(10, 10, 0)));
}

class DeviceRun : public zelvo_test::AppTest {};

TEST_F(DeviceRun, DesktopDeviceFromOptions) {
  int code = 0;
  const char* tablet[] = {"zelvo", "--tablet"};
  ASSERT_TRUE(engine::ParseCommandLine(2, const_cast<char**>(tablet), code));
  // The command line refuses both; options built otherwise may hold both.
  engine::AppOptions both;
  // Built by hand to hold both names in this order; the result must follow the later entry, so
  // swapping the two would make the device a phone.
  both.extra = {"phone", "tablet"};
  auto device = DeviceTools::DeviceFromOptions(both);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->name, "tablet") << "the last one given wins";
  EXPECT_FALSE(DeviceTools::DeviceFromOptions(engine::AppOptions{}));
  EXPECT_NE(engine::Usage().find("--tablet"), std::string::npos);

  // Without a renderer the device's window is the screen; the tablet plays
  // its diagonal, the phone its own.
  DeviceTools::SetDesktopDevice(DeviceTools::Tablet());
  // The diagonal is worked out on demand and kept in m_diagonale. That is why IsTablet is called
  // before the field is read, and why the phone set further down does not change the answer within
  // this run.
  EXPECT_EQ(DeviceTools::ScreenWidth(), DeviceTools::Tablet().width);
  EXPECT_TRUE(DeviceTools::IsTablet());
  EXPECT_NEAR(DeviceTools::m_diagonale, DeviceTools::Tablet().diagonal, 0.01f);
  // Computed once per run: the next run plays the device it is given.
  DeviceTools::SetDesktopDevice(DeviceTools::Phone());
  EXPECT_TRUE(DeviceTools::IsTablet());
  StopApp();
  StartApp();
  // The lowest float is the value before anything is computed, and no real diagonal can equal it.
  // A restart must bring it back and also drop the chosen device, or the phone set next would be
  // judged by the tablet's diagonal.
  EXPECT_EQ(DeviceTools::m_diagonale, std::numeric_limits<float>::lowest());
  EXPECT_FALSE(DeviceTools::desktopDevice());
  DeviceTools::SetDesktopDevice(DeviceTools::Phone());
  EXPECT_FALSE(DeviceTools::IsTablet());
}

using ScreenMetrics = pools_test::PoolsFixture;

TEST_F(ScreenMetrics, HeadlessScreenAndDevice) {
  // The renderer's headless size counts; the device gives the dpi.
  engine::GraphicsOptions g;
  g.screenWidth = 1080;
  g.screenHeight = 1920;
  g.dpi = 420;
  const struct {
    std::optional<core::DesktopDevice> device;
    bool tablet;
  } cases[] = {{std::nullopt, false}, {DeviceTools::Tablet(), true}, {DeviceTools::Phone(), false}};
  for (const auto& c : cases) {
    // The tablet answer is kept for a whole run, so each case needs a new one. Graphics is built
    // after the restart because it takes the current app, and as a local of the loop body it is
    // gone before the next restart.
    Restart();
    engine::Graphics graphics(*app_, g);
    DeviceTools::SetDesktopDevice(c.device);
    // The width stays 1080 whichever device is set: once a renderer exists its size wins over the
    // device's window. Without a device the diagonal is about 2203 / 420 = 5.2 inches, hence not a
    // tablet.
    EXPECT_EQ(DeviceTools::ScreenWidth(), 1080);
    EXPECT_EQ(DeviceTools::IsTablet(), c.tablet) << (c.device ? c.device->name : "no device");
  }
}

TEST_F(ScreenMetrics, InitReadsDensityAndBars) {
  ScreenTools::Init();
  EXPECT_GT(ScreenTools::ScreenDencity, 0.0f);
  EXPECT_EQ(ScreenTools::GetStatusBarHeight, 0.0f) << "no status bar unless the platform sets one";
  EXPECT_EQ(ScreenTools::GetHomeIndicatorHeight, 0.0f);

  CoreHooks& hooks = CoreHooks::Get();
  // The hooks stand in for the platform. Init reads them when it is called, so they must be set
  // first, and a second Init in the same run replaces the earlier values.
  hooks.screenDensity = [] { return 2.0f; };
  hooks.homeBarSize = [] { return 48.0f; };
  hooks.statusBarSize = [] { return 24.0f; };
  ScreenTools::Init();
  EXPECT_EQ(ScreenTools::ScreenDencity, 2.0f);
  EXPECT_EQ(ScreenTools::GetHomeIndicatorHeight, 48.0f);
  // Only the status bar is scaled: 24 x 2 = 48, while the home bar's 48 is taken as it is. The two
  // results are equal by the choice of numbers, not because they are treated alike.
  EXPECT_EQ(ScreenTools::GetStatusBarHeight, 48.0f) << "status bar size times density";
}

TEST_F(ScreenMetrics, FailingReads) {
  engine::LogCapture log;
  // The return type is written out because a lambda that only throws would otherwise return void
  // and not fit a hook that gives a float.
  CoreHooks::Get().screenDensity = []() -> float { throw std::runtime_error("no activity"); };
  CoreHooks::Get().homeBarSize = [] { return 30.0f; };
  CoreHooks::Get().statusBarSize = [] { return 10.0f; };
  ScreenTools::Init();
  // A failed density read falls back to 1 and the remaining reads still take place, so the status
  // bar comes out as 10 x 1 = 10. The failure is logged as an error.
  EXPECT_EQ(ScreenTools::ScreenDencity, 1.0f);
  EXPECT_EQ(ScreenTools::GetStatusBarHeight, 10.0f);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "no activity"));

  Restart();
  std::string reported;
  CoreHooks::Get().recordException = [&](const std::string& what) { reported = what; };
  CoreHooks::Get().screenDensity = [] { return 3.0f; };
  // Here the density succeeds and the home bar read throws. That failure goes to recordException,
  // the density of 3 is kept, and the status bar stays 0 instead of becoming 10 x 3 = 30, so Init
  // gives up the rest of its reads at this point.
  CoreHooks::Get().homeBarSize = []() -> float { throw std::runtime_error("no plug-in"); };
  CoreHooks::Get().statusBarSize = [] { return 10.0f; };
  ScreenTools::Init();
  EXPECT_EQ(reported, "no plug-in");
  EXPECT_EQ(ScreenTools::ScreenDencity, 3.0f) << "values read before the failure stay";
  EXPECT_EQ(ScreenTools::GetStatusBarHeight, 0.0f);
}

using Layout = ScreenMetrics;

// The cast is unchecked, so it may be used only on objects created with a RectTransform. The plain
// holder object in the resizer test must not be passed in.
engine::ui::RectTransform* Rect(const std::shared_ptr<engine::GameObject>& o) {
  return static_cast<engine::ui::RectTransform*>(o->transform());
}

TEST_F(Layout, DeviceSpacingKeepsClearOfTheBars) {
  core::GameConfig config = core::DefaultGameConfig(false);
  // With ads off the banner must not count. The first case sets a 200 pixel banner to prove it:
  // the panel loses only the 10 unit minimum, not 100 units.
  config.DisableAds = true;
  config.Init();
  const float screenH = static_cast<float>(engine::Screen::height());
  // The expected values follow from 0.5 units per pixel. A 60 pixel status bar is 30 units: an
  // anchored panel shrinks from 500 to 470 and moves down by half of that, to -15, because its
  // pivot is in the middle; a panel that is not anchored keeps its size and moves the full 30.
  // With onlySize the panel grows and stays in place: 500 + 30 + 15 = 545.
  struct Case {
    const char* what;
    bool top, bottom, onlySize, anchored, withBanner;
    float statusPx, homePx, bannerPx;
    float pos, size;  // from a start of position 0, height 500, pivot 0.5
  } cases[] = {
      {"bottom, no bar, ads off: still 10 units", false, true, false, true, true, 0, 0, 200, 5, 490},
      {"top, anchored", true, false, false, true, true, 60, 0, 0, -15, 470},
      {"top, not anchored", true, false, false, false, true, 60, 0, 0, -30, 500},
      {"only size, both", true, true, true, true, true, 60, 30, 0, 0, 545},
  };
  CoreHooks& hooks = CoreHooks::Get();
  // A density of 1 keeps the status bar heights of the cases as they are, since Init multiplies
  // that height by the density.
  hooks.screenDensity = [] { return 1.0f; };
  for (const auto& c : cases) {
    // The bar hooks have to be replaced before Init, which stores their values. The banner hook
    // can follow Init because the banner is read later, when the spacing is applied.
    hooks.homeBarSize = [&] { return c.homePx; };
    hooks.statusBarSize = [&] { return c.statusPx; };
    ScreenTools::Init();
    hooks.bannerHeight = [&] { return c.bannerPx; };
    // Half-size canvas: k = 0.5 canvas units per pixel.
    auto root = engine::GameObject::CreateWith<engine::ui::RectTransform>("Canvas");
    Rect(root)->SetSizeDelta({540, screenH / 2});
    auto panel = engine::GameObject::CreateWith<engine::ui::RectTransform>("Panel", root->transform());
    Rect(panel)->SetSizeDelta({100, 500});
    auto* element = panel->AddComponent<engine::ui::LayoutElement>();
    {
      engine::BuildScope scope;
      auto* spacing = panel->AddComponent<core::DeviceSpacing>();
      // The switches are set while the build scope is still open and before a frame runs; the
      // layout is read only after that frame.
      spacing->top = c.top;
      spacing->bottom = c.bottom;
      spacing->onlySize = c.onlySize;
      spacing->anchored = c.anchored;
      spacing->withBanner = c.withBanner;
    }
    frames_->RunFrames(1);
    EXPECT_NEAR(Rect(panel)->anchoredPosition().y, c.pos, 1e-3) << c.what;
    EXPECT_NEAR(Rect(panel)->sizeDelta().y, c.size, 1e-3) << c.what;
    // The layout element must follow the new height as well, or a parent layout would go on
    // reserving the old one.
    EXPECT_NEAR(element->minHeight(), c.size, 1e-3) << c.what;
    engine::Destroy(root);
    frames_->RunFrames(1);
  }

  // With ads on, the banner counts when it is higher than the bar.
  config.DisableAds = false;
  // Init is called again after the switch changes so the build rules are applied to the new value.
  // The object is the same one, so the registered instance does not change.
  config.Init();
  hooks.homeBarSize = [] { return 0.0f; };
  hooks.statusBarSize = [] { return 0.0f; };
  ScreenTools::Init();
  hooks.bannerHeight = [] { return 100.0f; };
  auto root = engine::GameObject::CreateWith<engine::ui::RectTransform>("Canvas");
  Rect(root)->SetSizeDelta({540, screenH / 2});
  auto panel = engine::GameObject::CreateWith<engine::ui::RectTransform>("Panel", root->transform());
  Rect(panel)->SetSizeDelta({100, 500});
  {
    engine::BuildScope scope;
    // Only bottom is set, so this part relies on withBanner being on by default.
    panel->AddComponent<core::DeviceSpacing>()->bottom = true;
  }
  frames_->RunFrames(1);
  // The home bar is 0 and the banner 100 pixels, or 50 units. That is more than the 10 unit
  // minimum, so the height is 500 - 50 = 450.
  EXPECT_NEAR(Rect(panel)->sizeDelta().y, 450, 1e-3);
}

TEST_F(Layout, SmallLayoutComponents) {
  auto parent = engine::GameObject::CreateWith<engine::ui::RectTransform>("Page");
  Rect(parent)->SetSizeDelta({300, 100});
  auto child = engine::GameObject::CreateWith<engine::ui::RectTransform>("Content", parent->transform());
  Rect(child)->SetSizeDelta({150, 100});
  {
    engine::BuildScope scope;
    child->AddComponent<core::ScaleWithParentWidth>()->autoInit = true;
  }
  frames_->RunFrames(1);
  // The parent is 300 wide and the child 150, so the factor is 2. It is applied to the three axes
  // alike, z included.
  EXPECT_EQ(Rect(child)->localScale(), (engine::Vector3{2, 2, 2}));

  // A limit narrower than the element scales it down, a wider one never back.
  auto limit = engine::GameObject::CreateWith<engine::ui::RectTransform>("Limit");
  Rect(limit)->SetSizeDelta({200, 10});
  auto wide = engine::GameObject::CreateWith<engine::ui::RectTransform>("Wide");
  Rect(wide)->SetSizeDelta({400, 10});
  // The odd z scale is there to show that the limit touches only x and y: 200 / 400 = 0.5 for
  // those two, while z stays 3.
  Rect(wide)->SetLocalScale({1, 1, 3});
  {
    engine::BuildScope scope;
    wide->AddComponent<core::MaxLimitWidthRectTransform>()->limitTransform = Rect(limit);
  }
  frames_->RunFrames(1);
  EXPECT_EQ(Rect(wide)->localScale(), (engine::Vector3{0.5f, 0.5f, 3}));
  Rect(limit)->SetSizeDelta({800, 10});
  // At 800 the limit is wider than the element, but the scale stays at 0.5 even after two more
  // frames; this component only ever makes the element smaller.
  frames_->RunFrames(2);
  EXPECT_EQ(Rect(wide)->localScale(), (engine::Vector3{0.5f, 0.5f, 3}));
}

TEST_F(Layout, ResizerSizesOnTabletsOnly) {
  for (bool tablet : {false, true}) {
    Restart();  // the tablet rule is computed once per run
    DeviceTools::SetDesktopDevice(tablet ? DeviceTools::Tablet() : DeviceTools::Phone());
    auto target = engine::GameObject::CreateWith<engine::ui::RectTransform>("Target");
    Rect(target)->SetSizeDelta({10, 10});
    auto holder = engine::GameObject::Create("Resizer");
    {
      engine::BuildScope scope;
      auto* r = holder->AddComponent<core::Resizer>();
      r->width = 70;
      r->height = 80;
      r->rects = {Rect(target)};
    }
    frames_->RunFrames(1);
    // On a phone the target must keep the 10 x 10 it was given. The resizer works on the rects in
    // its list, so its own object needs no RectTransform.
    EXPECT_EQ(Rect(target)->sizeDelta(), tablet ? engine::Vector2(70, 80) : engine::Vector2(10, 10));
  }
}

class Governor : public pools_test::PoolsFixture {
 protected:
  // The governor listens to onUpdate_, and the app hook raises that event in each Update phase.
  // Without the hook no frame would reach the governor and the rate would never drop.
  void SetUp() override {
    PoolsFixture::SetUp();
    FpsManager::Init(onUpdate_);
    hook_ = app_->AddHook(engine::FramePhase::Update, [this] { onUpdate_.Invoke(); });
  }
  void TearDown() override {
    // The hook captures this and belongs to app_, so it is removed while both are still whole,
    // before the base fixture takes its part down.
    app_->RemoveHook(hook_);
    PoolsFixture::TearDown();
  }
  // Runs frames of game time until `seconds` have passed since start.
  void RunTo(double seconds) {
    while (engine::Time::realtimeSinceStartupAsDouble() < seconds - 1e-9) frames_->Advance(0.25);
  }
  // SDL gives finger positions as fractions of the window, so 0.5 and 0.5 is its centre. Down and
  // up use the same finger id so that the release matches the press, and one frame is run so the
  // governor can see the change.
  void Touch(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.fingerId = 7;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
    engine::Input::HandleSdlEvent(e);
    frames_->RunFrames(1);
  }
  engine::Event<> onUpdate_;
  engine::App::HookId hook_ = 0;
};

// RunTo takes a time since the start, not a duration. The two checks sit half a second on either
// side of 120 s, which fits the quarter-second steps exactly.
TEST_F(Governor, DropsAfterTwoIdleMinutes) {
  EXPECT_EQ(engine::Time::targetFrameRate(), FpsManager::HIGH);
  RunTo(119.5);
  EXPECT_EQ(engine::Time::targetFrameRate(), 60);
  RunTo(120.5);
  EXPECT_EQ(engine::Time::targetFrameRate(), 15);
  EXPECT_FALSE(FpsManager::m_isHigh);
}

TEST_F(Governor, TouchRaisesAndHoldsTheRate) {
  FpsManager::SetLow();
  EXPECT_EQ(engine::Time::targetFrameRate(), 15);
  RunTo(1);
  FpsManager::SetHigh(5);  // an interstitial closed: the rate stays low until a touch
  RunTo(3);
  EXPECT_EQ(engine::Time::targetFrameRate(), 15);

  // SetHigh(5) at 1 s put the deadline at about 6 s. This touch comes at about 3 s with only 3 s
  // left, so the deadline moves to 5 s after the touch, about 8 s. The 0.3 s of tolerance allows
  // for the frame that Touch itself runs.
  Touch(true);
  EXPECT_EQ(engine::Time::targetFrameRate(), 60);
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  // The deadline 3 s ahead moved to now + 5 s.
  EXPECT_NEAR(FpsManager::m_nextTimeLow, now + 5, 0.3);
  // The finger is lifted before the wait, so the drop between 4.5 and 5.5 s is measured with no
  // touch held down.
  Touch(false);
  RunTo(now + 4.5);
  EXPECT_EQ(engine::Time::targetFrameRate(), 60);
  RunTo(now + 5.5);
  EXPECT_EQ(engine::Time::targetFrameRate(), 15);
}

TEST_F(Governor, DeadlineFarAheadStaysAndVideoFreezes) {
  RunTo(1);
  // The deadline lies about 10 s ahead, more than the 5 s a touch asks for. A touch may push a
  // deadline later but must not bring it nearer, so the value is expected to be unchanged.
  FpsManager::SetHigh(10);
  const double deadline = FpsManager::m_nextTimeLow;
  Touch(true);
  EXPECT_DOUBLE_EQ(FpsManager::m_nextTimeLow, deadline) << "a deadline 10 s ahead stays";
  Touch(false);

  bool video = true;
  CoreHooks::Get().isVideoShowing = [&] { return video; };
  // The deadline passes while the video plays and nothing happens. It is not moved either, so the
  // first frame after the video ends finds it already in the past and drops the rate at once.
  RunTo(deadline + 1);
  EXPECT_EQ(engine::Time::targetFrameRate(), 60) << "no change while a video plays";
  video = false;
  frames_->RunFrames(1);
  EXPECT_EQ(engine::Time::targetFrameRate(), 15);
}

}  // namespace
