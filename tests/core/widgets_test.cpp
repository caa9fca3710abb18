// The user-interface widgets.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/game_config.h"
#include "core/core_hooks.h"
#include "core/image_map.h"
#include "core/sprite_map.h"
#include "core/ui_widgets/button_pointer.h"
#include "core/ui_widgets/widgets.h"
#include "engine/object.h"
#include "engine/render/material.h"
#include "engine/templates.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/button.h"
#include "pools_support.h"

namespace {

using core::ButtonPointer;
using engine::ui::PointerEventData;

using Widgets = pools_test::PoolsFixture;

// Counts the pointer events that reach a parent.
class Receiver : public engine::Component,
                 public engine::ui::IPointerDownHandler,
                 public engine::ui::IPointerUpHandler {
 public:
  // Running totals over the whole test; they are not reset between presses.
  int downs = 0, ups = 0;
  void OnPointerDown(PointerEventData&) override { ++downs; }
  void OnPointerUp(PointerEventData&) override { ++ups; }
};

// One button goes through all the steps in turn, so the table's counts accumulate and a state left
// over from one press would spoil the next row. A press counts as a tap when it is short and
// released within a few pixels (4.5 passes, 10 does not), and as a long tap once it has been held
// long enough, wherever it is released.
TEST_F(Widgets, ButtonPointerTellsTapFromLongTapFromDrag) {
  auto parent = engine::GameObject::CreateWith<engine::ui::RectTransform>("Cell");
  auto* receiver = parent->AddComponent<Receiver>();
  auto child = engine::GameObject::CreateWith<engine::ui::RectTransform>("Button", parent->transform());
  auto* button = child->AddComponent<ButtonPointer>();
  int taps = 0, longTaps = 0;
  button->InitTap([&] { ++taps; });
  button->InitLongTap([&] { ++longTaps; });

  struct Step {
    const char* what;
    double hold;        // seconds between down and up
    float moveX;        // pixels from the press at release
    int taps, longTaps; // counts after the release
    // Stays at 3 for the two releases that moved 10 and 20 pixels: the parent hears of every press
    // here, but not of a release that ended far from it. A long tap released in place is still
    // passed up.
    int passedUp;       // pointer-ups that reached the parent so far
  } steps[] = {
      {"tap", 0.2, 3.0f, 1, 0, 1},
      {"tap at 4.5 px", 0.1, 4.5f, 2, 0, 2},
      {"long tap", 0.6, 0.0f, 2, 1, 3},
      {"drag", 0.2, 10.0f, 2, 1, 3},
      {"long tap released far away", 0.7, 20.0f, 2, 2, 3},
      {"tap after it", 0.1, 0.0f, 3, 2, 4},
  };
  int downs = 0;
  for (const auto& s : steps) {
    PointerEventData data;
    data.position = {100, 100};
    button->OnPointerDown(data);
    ++downs;
    EXPECT_EQ(receiver->downs, downs) << s.what;
    // The hold has to elapse before the release, because a long tap fires during the hold. That is
    // why the 0.7 s press counts even though it ends 20 pixels away.
    frames_->Advance(s.hold);
    frames_->RunFrames(1);
    data.position = {100 + s.moveX, 100};
    button->OnPointerUp(data);
    EXPECT_EQ(taps, s.taps) << s.what;
    EXPECT_EQ(longTaps, s.longTaps) << s.what;
    EXPECT_EQ(receiver->ups, s.passedUp) << s.what;
    EXPECT_FALSE(button->isPressed()) << s.what;
    // Frames with nothing pressed separate the steps, giving a timer that survived the release a
    // chance to show itself in the later counts.
    frames_->RunFrames(2);
  }
  EXPECT_EQ(longTaps, 2) << "a released press starts no late long tap";
}

// The long tap does not wait for the release: nothing has happened after 0.4 s, and by 0.6 s it
// has fired, with no pointer-up sent at all.
TEST_F(Widgets, ButtonPointerLongTapFiresWhileHeld) {
  auto object = engine::GameObject::CreateWith<engine::ui::RectTransform>("Button");
  auto* button = object->AddComponent<ButtonPointer>();
  int longTaps = 0;
  button->InitLongTap([&] { ++longTaps; });
  // A second InitLongTap adds a listener and keeps the first, as the counter still reaches 1. What
  // this one throws ends up in the log as an error and does not escape into the frame loop.
  button->InitLongTap([] { throw std::runtime_error("listener failed"); });
  engine::LogCapture log;
  PointerEventData data;
  button->OnPointerDown(data);
  frames_->Advance(0.4);
  EXPECT_EQ(longTaps, 0);
  frames_->Advance(0.2);
  EXPECT_EQ(longTaps, 1);
  EXPECT_TRUE(button->longTapPressed());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "listener failed"));
}

// Waiting swaps the button's ordinary content for the spinner and blocks clicks; ending it
// reverses all three changes. In between, the spinner's fill amount runs back and forth, and the
// fill origin flips at each end.
TEST_F(Widgets, WaitingButton) {
  auto object = engine::GameObject::CreateWith<engine::ui::RectTransform>("Offer");
  auto* button = object->AddComponent<engine::ui::Button>();
  auto spinner = engine::GameObject::CreateWith<engine::ui::RectTransform>("Spinner", object->transform());
  auto content = engine::GameObject::CreateWith<engine::ui::RectTransform>("Content", object->transform());
  auto* image = spinner->AddComponent<engine::ui::Image>();
  auto* waiting = object->AddComponent<core::ButtonWithWaiting>();
  waiting->m_animationGO = spinner.get();
  waiting->m_simpleGO = content.get();
  waiting->m_animationImage = image;

  waiting->SetWaitingState(true);
  EXPECT_TRUE(waiting->IsAnimating());
  EXPECT_FALSE(button->interactable());
  EXPECT_TRUE(spinner->activeSelf());
  EXPECT_FALSE(content->activeSelf());

  // Step 3 × 1/60 = 0.05 a frame: fill up to 1, then empty from the other end.
  image->SetFillAmount(0.92f);
  image->SetFillOrigin(0);
  struct Expect {
    float fill;
    int origin;
  } expected[] = {{0.97f, 0}, {1.0f, 1}, {0.95f, 1}, {0.9f, 1}};
  // From 0.92 the first frame gives 0.97. The next would give 1.02, so it is clamped to 1 and the
  // origin turns to 1 in the same frame; after that the fill falls by 0.05 to 0.95 and 0.9.
  for (const auto& e : expected) {
    frames_->RunFrames(1);
    EXPECT_NEAR(image->fillAmount(), e.fill, 1e-4);
    EXPECT_EQ(image->fillOrigin(), e.origin);
  }
  // The other end of the cycle: 0.02 - 0.05 is below zero, so the fill stops at exactly 0 and the
  // origin returns to 0 for the next filling.
  image->SetFillAmount(0.02f);
  frames_->RunFrames(1);
  EXPECT_EQ(image->fillAmount(), 0.0f);
  EXPECT_EQ(image->fillOrigin(), 0);

  waiting->SetWaitingState(false);
  EXPECT_TRUE(button->interactable());
  EXPECT_FALSE(spinner->activeSelf());
  EXPECT_TRUE(content->activeSelf());
  // Once waiting has ended, the fill must stay where it was, however many frames follow.
  const float still = image->fillAmount();
  frames_->RunFrames(3);
  EXPECT_EQ(image->fillAmount(), still);
}

// The callback receives the progress from 0 to 1, once at the start and once for each step. Both
// tasks write into the same vector through a reference, so each has to finish before the values
// are read or cleared.
TEST_F(Widgets, CycleAsyncProgress) {
  std::vector<float> values;
  auto task = core::SceneObjectTools::CycleAsync(0.1f, [&](float p) { values.push_back(p); });
  ASSERT_TRUE(Finish(task));
  // The step is 0.0167 s / 0.1 s = 0.167. An exact sixtieth would give 0.1667, which the tolerance
  // of 1e-4 tells apart. The sixth step would reach 1.002 and is reported as 1.
  const std::vector<float> expected{0, 0.167f, 0.334f, 0.501f, 0.668f, 0.835f, 1};
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-4) << i;

  // Slow frames step by their own length.
  values.clear();
  frames_->SetFrameTime(0.05);
  auto slow = core::SceneObjectTools::CycleAsync(0.1f, [&](float p) { values.push_back(p); });
  ASSERT_TRUE(Finish(slow));
  // A frame of 0.05 s is half of the 0.1 s duration, so two steps are enough after the initial 0.
  EXPECT_EQ(values, (std::vector<float>{0, 0.5f, 1}));
}

// The pointer rests at x = -100 for off and x = 100 for on. A fresh switch is already off but its
// pointer is still at 0, which lets the first two calls show that only the fast one places it.
TEST_F(Widgets, SwitcherSlidesAndPlaces) {
  auto object = engine::GameObject::CreateWith<engine::ui::RectTransform>("Switch");
  auto knob = engine::GameObject::CreateWith<engine::ui::RectTransform>("Knob", object->transform());
  auto* background = object->AddComponent<engine::ui::Image>();
  auto* sw = object->AddComponent<core::Switcher>();
  sw->m_pointer = static_cast<engine::ui::RectTransform*>(knob->transform());
  sw->m_background = background;

  sw->UpdateState(false, false);  // the current value: nothing
  EXPECT_EQ(sw->m_pointer->anchoredPosition().x, 0.0f);
  sw->UpdateState(false, true);   // fast: placed again
  EXPECT_EQ(sw->m_pointer->anchoredPosition().x, -100.0f);
  EXPECT_EQ(background->color(), sw->m_offColor);

  sw->UpdadeStateClick();
  // The value changes at the click itself; only the pointer and the colour lag behind, so code
  // reading Value does not have to wait for the slide.
  EXPECT_TRUE(sw->Value());
  EXPECT_EQ(background->color(), sw->m_offColor) << "the colour changes at the end of the slide";
  int frames = 0;
  // The limit of 60 frames ends the loop if the slide never does, and the checks below then report
  // it.
  while (sw->IsSliding() && frames < 60) {
    frames_->RunFrames(1);
    ++frames;
  }
  EXPECT_EQ(sw->m_pointer->anchoredPosition().x, 100.0f);
  EXPECT_EQ(background->color(), sw->m_onColor);
  // At 60 frames a second 0.1 s is 6 frames; the range leaves room for the frames at which the
  // slide starts and ends.
  EXPECT_GE(frames, 5);
  EXPECT_LE(frames, 8) << "about 0.1 s";
}

// Each row builds a holder with the component and a separate target, then checks whether the
// target was left active. The flags are set before Init, and the vibration hook before the first
// component exists, so that every row sees the same settings.
TEST_F(Widgets, DisableGoByTypeTable) {
  core::GameConfig config = core::DefaultGameConfig(false);
  config.SimpleDebug = true;
  config.TestBrokenSaves = true;
  config.IsStatusBarHideForce = false;
  config.Init();
  core::CoreHooks::Get().vibrationAvailable = [] { return true; };
  using T = core::DisableGoByType::ActiveType;
  struct Case {
    T type;
    // Apart from the two None rows, this is the opposite of the expected result, so a component
    // that did nothing would fail. For None both starting states are tried, as it must leave the
    // target alone.
    bool startActive;
    bool active;
  } cases[] = {
      {T::None, false, false},        {T::None, true, true},         {T::Vibration, false, true},
      {T::TestBrokenSaves, false, true}, {T::DisableStatusBar, false, true}, {T::DisableAndroid, true, false},
      {T::DisableIos, false, true},   {T::Always, true, false},      {T::Never, false, true},
      {T::DisableOnRealease, false, true},
  };
  for (const auto& c : cases) {
    auto holder = engine::GameObject::Create("Holder");
    auto target = engine::GameObject::Create("Target");
    target->SetActive(c.startActive);
    {
      // The type and the target are assigned after AddComponent, yet the component has to act on
      // them. The scope covers both assignments, and the result is read only after it has closed.
      engine::BuildScope scope;
      auto* d = holder->AddComponent<core::DisableGoByType>();
      d->m_type = c.type;
      d->m_targetGO = target.get();
    }
    EXPECT_EQ(target->activeSelf(), c.active) << static_cast<int>(c.type);
  }
  // Without a target it shows or hides its own object.
  auto self = engine::GameObject::Create("Self");
  {
    engine::BuildScope scope;
    self->AddComponent<core::DisableGoByType>()->m_type = T::Always;
  }
  // With m_targetGO left unset, Always switches off the holder itself.
  EXPECT_FALSE(self->activeSelf());
  // An emptied hook acts as the desktop default: no vibration.
  core::CoreHooks::Get().vibrationAvailable = nullptr;
  EXPECT_EQ(core::DisableGoByType::ShownFor(T::Vibration), false);
}

// Covers two small animations: a fill that bounces between its ends, and an error flash that fades
// out by itself.
TEST_F(Widgets, WaitAnimateAndFade) {
  auto object = engine::GameObject::CreateWith<engine::ui::RectTransform>("Wait");
  auto* image = object->AddComponent<engine::ui::Image>();
  // Starts at the wrong origin on purpose, to show that the component resets it to 0 when it
  // starts.
  image->SetFillOrigin(1);
  auto* wait = object->AddComponent<core::WaitAnimate>();
  wait->image = image;
  wait->value = 0.9f;
  frames_->RunFrames(1);  // Start, then + 4/60
  EXPECT_EQ(image->fillOrigin(), 0);
  EXPECT_NEAR(image->fillAmount(), 0.9667f, 1e-3);
  // 0.9667 + 0.0667 is 1.0333, so the fill is held at 1 while the direction becomes -1 and the
  // origin changes with it.
  frames_->RunFrames(1);  // past 1: clamped, turns back
  EXPECT_EQ(image->fillAmount(), 1.0f);
  EXPECT_EQ(wait->vector, -1.0f);
  EXPECT_EQ(image->fillOrigin(), 1);

  auto flash = engine::GameObject::CreateWith<engine::ui::RectTransform>("Flash");
  auto* red = flash->AddComponent<engine::ui::Image>();
  auto* fade = flash->AddComponent<core::AutoFadeImage>();
  fade->OnErrorOccurred();
  EXPECT_EQ(red->color(), core::AutoFadeImage::ERROR_COLOR);
  frames_->RunFrames(1);
  // The full error colour lasts only until the next frame, where the fade begins at an alpha of
  // 0.5.
  EXPECT_NEAR(red->color().a, 0.5f, 1e-5);
  frames_->SetFrameTime(0.1);
  // Twenty frames of 0.1 s are 2 s, in which alpha falls from 0.5 to about 0.1, or 0.02 a frame.
  // The tolerance of 0.03 therefore allows for about one frame.
  frames_->RunFrames(20);
  EXPECT_NEAR(red->color().a, 0.1f, 0.03f);
  // The remaining 0.1 needs about five more frames; ten leave a margin, after which the colour
  // must equal the default exactly.
  frames_->RunFrames(10);
  EXPECT_EQ(red->color(), core::AutoFadeImage::DEFAULT_COLOR);
}

// Two requests with the same base must return two different materials, neither of them the base,
// so that changing one graphic's material leaves the others alone. The colour is carried over into
// the copy.
TEST_F(Widgets, MaskGivesEachGraphicItsOwnMaterial) {
  auto object = engine::GameObject::CreateWith<engine::ui::RectTransform>("Mask");
  auto* mask = object->AddComponent<core::MyUIMask>();
  auto base = std::make_shared<engine::Material>(engine::ShaderKind::Tinted, "UI");
  base->SetColor(engine::Color(0.1f, 0.2f, 0.3f, 1));
  auto first = mask->GetModifiedMaterial(base);
  auto second = mask->GetModifiedMaterial(base);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, base);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->color(), base->color());
}

// The template is built with an unusual scale and position and switched off, so each property the
// call overrides is visible in the result.
TEST_F(Widgets, InstantiateSceneObjectAndFindAll) {
  engine::Templates::Register("WidgetsTestCell", [] {
    auto root = engine::GameObject::Create("Cell");
    root->transform()->SetLocalScale({3, 3, 3});
    root->transform()->SetLocalPosition({5, 6, 7});
    root->AddComponent<core::Click>();
    root->SetActive(false);
    return root;
  });
  auto parent = engine::GameObject::Create("Grid");
  parent->SetLayer(5);
  // Only the position depends on the flag: with reset it becomes zero, without it the template's
  // 5, 6, 7 stays. Scale 1, the parent's layer and the active state apply either way.
  for (bool reset : {true, false}) {
    engine::GameObject* cell =
        core::SceneObjectTools::InstantiateSceneObject("WidgetsTestCell", parent->transform(), reset);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->parent(), parent.get());
    EXPECT_EQ(cell->transform()->localScale(), engine::Vector3::one());
    EXPECT_EQ(cell->transform()->localPosition(), (reset ? engine::Vector3{} : engine::Vector3{5, 6, 7}));
    EXPECT_EQ(cell->layer(), 5);
    EXPECT_TRUE(cell->activeSelf());
  }
  // One of the two cells is switched off, so a search limited to active objects would find 1.
  parent->GetChild(0)->SetActive(false);
  EXPECT_EQ(core::SceneObjectTools::FindObjectsOfTypeAll<core::Click>().size(), 2u) << "inactive ones too";
  // Templates are registered by name outside the fixture, so the entry is taken out again here.
  engine::Templates::Unregister("WidgetsTestCell");
}

TEST_F(Widgets, InvokeActionAndColours) {
  int calls = 0;
  // No owner is passed, and the call still runs after its delay: not yet at 0.2 s, but by 0.3 s.
  core::ComponentExtensions::InvokeAction(nullptr, [&] { ++calls; }, 0.25f);
  frames_->Advance(0.2);
  EXPECT_EQ(calls, 0);
  frames_->Advance(0.1);
  EXPECT_EQ(calls, 1);
  engine::LogCapture log;
  // The exception is thrown in a later frame, when this caller can no longer catch it; it appears
  // in the log instead.
  core::ComponentExtensions::InvokeAction(nullptr, [] { throw std::runtime_error("late failure"); }, 0);
  frames_->RunFrames(2);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "late failure"));

  const engine::Color c = core::ColorsExtensions::GetWithAlpha({0.2f, 0.4f, 0.6f, 1}, 0.25f);
  EXPECT_EQ(c, (engine::Color{0.2f, 0.4f, 0.6f, 0.25f}));
}

// A body 300 high that follows a header 40 high, under a top 10 up whose
// graphic has alpha 0.5.
struct FollowRig {
  FollowRig() {
    static_cast<engine::ui::RectTransform*>(header->transform())->SetSizeDelta({100, 40});
    static_cast<engine::ui::RectTransform*>(top->transform())->SetAnchoredPosition({0, 10});
    auto* fade = top->AddComponent<engine::ui::Image>();
    fade->SetColor({1, 1, 1, 0.5f});
    rt->SetSizeDelta({100, 300});
    // As with the other components configured through fields, the three references are set inside
    // the scope, after AddComponent but before the first frame uses them.
    engine::BuildScope scope;
    auto* follow = body->AddComponent<core::FollowRect>();
    follow->followObject = static_cast<engine::ui::RectTransform*>(header->transform());
    follow->topOfParent = static_cast<engine::ui::RectTransform*>(top->transform());
    follow->precentAlpha = fade;
  }
  std::shared_ptr<engine::GameObject> header = engine::GameObject::CreateWith<engine::ui::RectTransform>("Header");
  std::shared_ptr<engine::GameObject> top = engine::GameObject::CreateWith<engine::ui::RectTransform>("Top");
  std::shared_ptr<engine::GameObject> body = engine::GameObject::CreateWith<engine::ui::RectTransform>("Body");
  // Members are initialised in declaration order, so this must stay below body, whose transform it
  // reads.
  engine::ui::RectTransform* rt = static_cast<engine::ui::RectTransform*>(body->transform());
};

// Each frame covers half of the remaining distance. The position goes 0, -12.5, -18.75 towards
// -25, and the height 300, 275, 262.5 towards 250.
TEST_F(Widgets, FollowRectEasesTowardsTheFollowedHeight) {
  FollowRig rig;
  auto* rt = rig.rt;
  // h = (40 + 10) × 0.5 = 25: the target is y -25, height 250, reached halfway each frame.
  ASSERT_TRUE(RunUntil([&] { return rt->anchoredPosition().y != 0; }, 5));
  EXPECT_NEAR(rt->anchoredPosition().y, -12.5f, 1e-4);
  EXPECT_NEAR(rt->sizeDelta().y, 275.0f, 1e-4);
  frames_->RunFrames(1);
  EXPECT_NEAR(rt->anchoredPosition().y, -18.75f, 1e-4);
  EXPECT_NEAR(rt->sizeDelta().y, 262.5f, 1e-4);
  // Twenty more halvings shrink the 6.25 left in the position to less than 0.00001, well inside
  // the tolerance.
  frames_->RunFrames(20);
  EXPECT_NEAR(rt->anchoredPosition().y, -25.0f, 1e-3);
  EXPECT_NEAR(rt->sizeDelta().y, 250.0f, 1e-3);
}

TEST_F(Widgets, FollowRectOutlivesTheRectangleItFollows) {
  FollowRig rig;
  auto* rt = rig.rt;
  frames_->RunFrames(1);
  ASSERT_NEAR(rt->anchoredPosition().y, -12.5f, 1e-4);
  // The object is destroyed and the rig's own reference dropped, while followObject was set from a
  // plain pointer and is not cleared by the test. The following frames must cope with that.
  engine::Destroy(rig.header.get());
  rig.header.reset();
  // Without the header, h = (0 + 10) × 0.5 = 5: the target is y -5, height 290.
  frames_->RunFrames(3);
  // Three halvings leave an eighth of the distance: 7.5 / 8 = 0.9375 short of -5, and 15 / 8 =
  // 1.875 short of 290.
  EXPECT_NEAR(rt->anchoredPosition().y, -5.9375f, 1e-4);
  EXPECT_NEAR(rt->sizeDelta().y, 288.125f, 1e-4);
}

TEST_F(Widgets, SpriteMapShowsTheCells) {
  auto source = core::TexturesPoolsController::GetTexture2D(384, 384, engine::TextureFormat::RGB24);
  source->Apply();
  auto map = core::ImageMap::CreateNew(source, engine::TextureFormat::RGB24);
  // Cells of 128 pixels in a 384 pixel square give 3 × 3 = 9, the number of controls built below.
  auto split = map->InitializeTexture(128, 384, true);
  ASSERT_TRUE(Finish(split));
  ASSERT_TRUE(split.Result());

  auto grid = engine::GameObject::CreateWith<engine::ui::RectTransform>("Preview");
  // Hidden at first, so a successful Set has to switch the grid on.
  grid->SetActive(false);
  auto* sprite = grid->AddComponent<core::SpriteMap>();
  std::vector<engine::ui::RawImage*> images;
  for (int i = 0; i < 9; ++i) {
    auto cell = engine::GameObject::CreateWith<engine::ui::RectTransform>("Cell", grid->transform());
    images.push_back(cell->AddComponent<engine::ui::RawImage>());
  }
  // Eight controls for nine cells: refused, nothing changes.
  sprite->_rawImages.assign(images.begin(), images.begin() + 8);
  EXPECT_FALSE(sprite->Set(map, true));
  EXPECT_FALSE(sprite->IsInited());
  EXPECT_EQ(images[0]->texture(), nullptr);

  sprite->_rawImages = images;
  EXPECT_TRUE(sprite->Set(map, true));
  EXPECT_TRUE(grid->activeSelf());
  EXPECT_EQ(sprite->ImageMapPtr(), map);
  EXPECT_EQ(images[0]->texture(), map->TextureMap()->at(0).at(0)) << "control 0 is the bottom-left cell";
  // Controls run along the rows: 5 = 1 × 3 + 2, hence row 1, column 2.
  EXPECT_EQ(images[5]->texture(), map->TextureMap()->at(1).at(2));
  sprite->SetAlpha(0.25f);
  EXPECT_EQ(images[3]->color().a, 0.25f);
  // SetAlpha must leave the other colour channels as they were.
  EXPECT_EQ(images[3]->color().r, 1.0f);

  sprite->Clear();
  EXPECT_FALSE(grid->activeSelf());
  EXPECT_FALSE(sprite->IsInited());
  EXPECT_EQ(images[8]->texture(), nullptr);
  EXPECT_TRUE(map->Initialized()) << "clearing does not unload the map";
  // The sprite only displayed the map, so unloading it is left to the code that created it.
  map->Unload();
}

}  // namespace
