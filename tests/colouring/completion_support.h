/*
 * Takes a coloured picture through the scene's ending up to an opened completion window, with
 * everything built in memory. SetUp lays the app controller, ads facade and window manager over
 * the base scene, registers the window's template and stores AddEndingParts in the beforeInit
 * hook, so that hook has to be set before a test opens its game. From then on the tests drive time
 * themselves: RunSettled alternates finished file work with 0.1 s frames until a condition holds,
 * and RunUntilWindowInited applies it to the window. The scripted ad module keeps a list of calls
 * by name, which Calls counts.
 */
#pragma once
// The colouring scene with its ending's screen parts (top and bottom panels,
// congratulation line, ending canvas, confetti), over the app controller
// with the ads facade on a scripted module, a window manager and a minimal
// completion window template.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colouring/game_manager.h"
#include "colouring/game_over_window.h"
#include "colouring/picture_share.h"
#include "core/sprite_map.h"
#include "engine/render/particles.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/model_ui.h"
#include "shell/windows_manager.h"
#include "tests/colouring/game_scene_support.h"
#include "tests/platform/ads_test_support.h"

namespace colouring_test {

using colouring::GameOverWindow;

// The local pointer to the new object ends with this call, so the returned component relies on its
// parent to stay alive. With a null parent nothing here would hold the object; the callers in this
// header pass one each time.
template <class T>
T* AddTo(engine::GameObject* parent, const std::string& name) {
  auto object = engine::ui::CreateUIObject(name, parent ? parent->transform() : nullptr);
  return object->AddComponent<T>();
}
// The cast is unchecked: the component must sit on an object made by CreateUIObject, whose
// transform is a RectTransform. A component on a plain GameObject would give a wrong pointer
// rather than null.
inline engine::ui::RectTransform* RectOf(engine::Component* c) {
  return static_cast<engine::ui::RectTransform*>(c->transform());
}

// Every reference of the window set, each on its own object; the preview
// frame is anchored inside the window, the bottom panel grows to 300 high.
inline std::shared_ptr<engine::GameObject> BuildTestGameOverWindow() {
  // This pointer owns the tree while it is being built and is handed to the caller at the end. The
  // raw pointers and Refs below point into that tree.
  auto root = engine::ui::CreateUIObject(GameOverWindow::ClassName);
  root->AddComponent<engine::ui::CanvasGroup>();
  auto* w = root->AddComponent<GameOverWindow>();
  root->AddComponent<colouring::PictureShare>();
  engine::GameObject* r = root.get();
  w->m_generalBackground = engine::Ref(AddTo<engine::ui::Image>(r, "Background"));
  auto* content = AddTo<engine::ui::Image>(r, "Content");
  w->m_content = engine::Ref(RectOf(content));
  engine::GameObject* c = content->gameObject();
  w->m_transitionBackground = engine::Ref(AddTo<engine::ui::Image>(c, "Cover"));
  w->m_top = engine::Ref(RectOf(AddTo<engine::ui::Image>(c, "Top")));
  w->_title = engine::Ref(AddTo<engine::ui::Text>(w->m_top->gameObject(), "Title"));
  w->m_backButton = engine::Ref(AddTo<engine::ui::Button>(c, "Back"));
  w->m_shareButton = engine::Ref(AddTo<engine::ui::Button>(c, "Share"));
  w->m_imageCenter = engine::Ref(RectOf(AddTo<engine::ui::Image>(c, "ImageCenter")));
  auto* frame = RectOf(AddTo<engine::ui::Image>(c, "ImageContainer"));
  // The anchors run from 10 to 90 percent of the content's width and from 40 to 80 percent of its
  // height. The offset on the next line then lifts the frame 20 units from its anchored place, so
  // its rest position is not zero.
  frame->SetAnchors({0.1f, 0.4f}, {0.9f, 0.8f});
  frame->SetAnchoredPosition({0, 20});
  w->m_imageContainer = engine::Ref(frame);
  engine::GameObject* f = frame->gameObject();
  w->m_shadow = engine::Ref(AddTo<engine::ui::Image>(f, "Shadow"));
  w->m_imageMask = engine::Ref(AddTo<engine::ui::Image>(f, "Mask"));
  auto* map = AddTo<core::SpriteMap>(f, "Map");
  // Nine cells are added to the map's list in creation order, all under the map's own object.
  for (int i = 0; i < 9; ++i) map->_rawImages.push_back(AddTo<engine::ui::RawImage>(map->gameObject(), "Cell"));
  w->_rawImageMap = engine::Ref(map);
  w->_rawImage = engine::Ref(AddTo<engine::ui::RawImage>(f, "Raw"));
  w->m_loadingAnimation = engine::Ref(AddTo<engine::ui::Image>(f, "Loading")->gameObject());
  w->m_imageButton = engine::Ref(AddTo<engine::ui::Button>(f, "ImageButton"));
  w->m_tapToReplayButton = engine::Ref(AddTo<engine::ui::Image>(f, "TapToReplay")->gameObject());
  w->m_tapToReplayButtonText = engine::Ref(AddTo<engine::ui::Text>(w->m_tapToReplayButton.get(), "Text"));
  // The replay prompt starts inactive, so a test that finds it active knows that the window showed
  // it.
  w->m_tapToReplayButton->SetActive(false);
  auto* bottom = RectOf(AddTo<engine::ui::Image>(c, "Bottom"));
  w->m_bottom = engine::Ref(bottom);
  engine::GameObject* b = bottom->gameObject();
  // One button stands behind both replay references, so a change to its state through one is seen
  // through the other.
  auto* replay = AddTo<engine::ui::Button>(b, "Replay");
  w->m_replayButton = engine::Ref(replay);
  w->m_replayAnimationButton = engine::Ref(replay);
  auto* next = AddTo<engine::ui::Image>(b, "NextView");
  w->m_nextView = engine::Ref(next->gameObject());
  w->m_titleNextPictures = engine::Ref(AddTo<engine::ui::Text>(next->gameObject(), "TitleNext"));
  w->m_haveNoImagesBlock = engine::Ref(AddTo<engine::ui::Image>(next->gameObject(), "NoImages")->gameObject());
  // The array holds the addresses of the window's three handles, so the assignment in the loop
  // fills the window's own fields and not copies. Each cell starts inactive.
  engine::Handle<menu::ModelUI>* cells[] = {&w->_modelUI1, &w->_modelUI2, &w->_modelUI3};
  for (auto* cell : cells) {
    auto* model = AddTo<menu::ModelUI>(next->gameObject(), "Cell");
    model->gameObject()->SetActive(false);
    *cell = engine::Ref(model);
  }
  w->m_bottomMoreButton = engine::Ref(RectOf(AddTo<engine::ui::Image>(b, "MoreArea")));
  w->m_morePicturesButton = engine::Ref(AddTo<engine::ui::Button>(w->m_bottomMoreButton->gameObject(), "More"));
  w->m_bottomTransitionBackground = engine::Ref(AddTo<engine::ui::Image>(b, "BottomCover"));
  // As a template leaves them: the covers hidden, the panel not grown.
  w->m_transitionBackground->gameObject()->SetActive(false);
  w->m_bottomTransitionBackground->gameObject()->SetActive(false);
  // The panel starts with a zero size delta, while the separate BottomMax object carries the
  // height of 300 it can grow to. Keeping the two apart leaves the target unchanged while the
  // panel itself is resized.
  bottom->SetSizeDelta({0, 0});
  auto* maxSize = RectOf(AddTo<engine::ui::Image>(c, "BottomMax"));
  maxSize->SetSizeDelta({0, 300});
  w->m_bottomMaxSizeController = engine::Ref(maxSize);
  return root;
}

// Fixture for tests that need the ending or the completion window. A subclass that replaces
// beforeInit has to call AddEndingParts itself, or its game gets none of the parts made here.
class CompletionTest : public GameSceneTest {
 protected:
  void SetUp() override {
    // The base runs first because Keep, frames() and the saved-works members used below belong to
    // it.
    GameSceneTest::SetUp();
    // The app controller with the ads facade on a scripted module that
    // turns every interstitial down.
    controller = Keep(engine::GameObject::Create("MainManager"))->AddComponent<shell::MainManager>();
    // The facade gets the address of the fixture's module, so the list of calls the tests read is
    // the one the ads code writes to.
    ads = Keep(engine::GameObject::Create("AdsProvider"))->AddComponent<platform::AdsProvider>();
    controller->m_module = engine::Ref(ads);
    ads->SetInstantiate(&module);
    module.acceptInterstitial = false;
    // The controller's index is the one the scene saves to.
    m_saved.Reset();
    // The subscription to the previous index is dropped before the index is swapped. The new one
    // is made after Init has completed, so m_saves counts updates of this index from that point
    // on.
    m_index = controller->SavedWorksList();
    auto init = m_index->Init();
    ASSERT_TRUE(frames().WaitFor([&] { return init.IsCompleted(); }));
    m_saved = m_index->OnWorkUpdated.Subscribe([this](const WorkDataPtr&) { ++m_saves; });
    windows = ads_test::MakeWindowsManager();
    engine::Templates::Register(WindowTemplate(), BuildTestGameOverWindow);
    beforeInit = [this](colouring::GameManager& game) { AddEndingParts(game); };
    frames().RunFrames(1);
  }
  void TearDown() override {
    // Templates are registered globally by name, so this one is taken out before the base tears
    // the app down; otherwise the next test would still find it.
    engine::Templates::Unregister(WindowTemplate());
    GameSceneTest::TearDown();
  }
  // Registration and removal both take their key from here, because the two strings must match
  // exactly. It is the resource folder followed by the window's class name.
  static std::string WindowTemplate() {
    return std::string(shell::WindowsManager::RESOURCE_FOLDER) + GameOverWindow::ClassName;
  }

  // The screen parts the ending moves and shows.
  void AddEndingParts(colouring::GameManager& game) {
    // The root has no parent, so Keep holds it and the parts below live through it. The sizes
    // matter to the tests: with a content height of 1920, a top panel of 180 and a bottom panel of
    // 460, the slid-away positions come out as 680 and -2580.
    auto all = Keep(engine::ui::CreateUIObject("AllContent"));
    RectOf(all->AddComponent<engine::ui::Image>())->SetSizeDelta({1080, 1920});
    auto* top = RectOf(AddTo<engine::ui::Image>(all.get(), "Top"));
    top->SetSizeDelta({1080, 180});
    top->SetAnchoredPosition({0, -90});
    auto* bottom = AddTo<engine::ui::LayoutElement>(all.get(), "Bottom");
    RectOf(bottom)->SetSizeDelta({1080, 460});
    RectOf(bottom)->SetAnchoredPosition({0, 230});
    auto* congratz = AddTo<engine::ui::Text>(all.get(), "Congratz");
    // Hidden at first, so that finding it active shows that the ending turned it on.
    congratz->gameObject()->SetActive(false);
    auto* ending = AddTo<engine::ui::Image>(all.get(), "GameOverCanvas");
    auto* stop = AddTo<engine::ui::Button>(ending->gameObject(), "Stop");
    auto* confetti = Keep(engine::GameObject::Create("Confetti"))->AddComponent<engine::ParticleSystem>();
    // Without this the confetti could start by itself, and isPlaying would no longer show that the
    // ending started it. It throws one burst of 20 at time 0 and does not loop, so it ends soon
    // after.
    confetti->main.playOnAwake = false;
    confetti->main.loop = false;
    confetti->main.duration = 0.5f;
    confetti->main.startLifetime = 0.5f;
    confetti->emission.bursts = {{0, 20}};
    game.m_allContent = engine::Ref(RectOf(all->GetComponent<engine::ui::Image>()));
    game.m_topUI = engine::Ref(top);
    game.m_bottomUI = engine::Ref(bottom);
    game.m_congratzText = engine::Ref(congratz);
    game.m_gameOverCanvas = engine::Ref(ending->gameObject());
    game.m_stopPaintAnimationButton = engine::Ref(stop);
    game.confetti = engine::Ref(confetti);
    game.m_secondsForAnimation = 1.0f;
  }

  GameOverWindow* Window() const {
    // The cast gives null both when no such window is open and when the opened one has another
    // class, so callers can poll this while they wait.
    return dynamic_cast<GameOverWindow*>(windows->GetOpenedWindow(shell::BaseWindow::WindowType::GameOver));
  }
  // Runs frames of 0.1 s, letting the real work (file writes and reads on
  // the pool) end before each, until `done`.
  bool RunSettled(const std::function<bool()>& done, int limit = 400) {
    // The condition is tested before and after the real work settles, since a finished file write
    // can fulfil it without another frame. With the default limit of 400 passes this covers 40 s
    // of frame time. Work that fails to settle ends the wait at once with false.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      if (!zelvo_test::SettleRealWork(frames(), app())) return false;
      if (done()) return true;
      frames().Advance(0.1);
    }
    return done();
  }
  bool RunUntilWindowInited(int limit = 400) {
    // The window can be open before it is initialised, so both are checked, in that order, to
    // avoid calling through null.
    return RunSettled([this] { return Window() && Window()->WindowInited(); }, limit);
  }
  // Matches the whole recorded string, arguments included, so "ShowInterstitial(winScreen_opened)"
  // does not count interstitials shown for another placement.
  int Calls(const std::string& call) const {
    return static_cast<int>(std::count(module.calls.begin(), module.calls.end(), call));
  }

  ads_test::ScriptedModule module;
  shell::MainManager* controller = nullptr;
  platform::AdsProvider* ads = nullptr;
  shell::WindowsManager* windows = nullptr;
};

}  // namespace colouring_test
