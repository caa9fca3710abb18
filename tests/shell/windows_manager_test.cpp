// The window manager over a few fake windows: the stack, the cache, the
// presentation, scene changes, the back key and the exit question.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input_injector.h"
#include "scene_support.h"

namespace shell_test {
namespace {

using shell::BaseWindow;
using shell::WindowsManager;
using WT = BaseWindow::WindowType;

// One log for all fake windows, so that the order of calls between two windows can be checked. It
// lives as long as the process, which is why SetUp clears it and tests clear it again just before
// the step they look at.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Each override writes its entry first and then calls the base, so the real window behaviour stays
// in place. An entry therefore stands ahead of whatever its base call sets off, such as the close
// that follows an escape.
class FakeWindow : public BaseWindow {
 public:
  // Counts calls of Init: 1 means a freshly built window, 2 the same object taken from the cache
  // once.
  int opened = 0;  // state kept across reuse
  void Init() override {
    ++opened;
    Calls().push_back(Tag() + ".Init");
    BaseWindow::Init();
  }
  void OnEscapeClicked() override {
    Calls().push_back(Tag() + ".Escape");
    BaseWindow::OnEscapeClicked();
  }
  void SetLastActive() override {
    Calls().push_back(Tag() + ".SetLastActive");
    BaseWindow::SetLastActive();
  }
  void BeforeClosed() override {
    Calls().push_back(Tag() + ".BeforeClosed");
    BaseWindow::BeforeClosed();
  }
  virtual std::string Tag() const = 0;
};

// Keeps the default window settings, since its template changes none. It hides the window below it
// and has neither a canvas size nor a bar style of its own.
class AlphaWindow : public FakeWindow {
 public:
  static constexpr const char* ClassName = "AlphaWindow";
  WT Type() const override { return WT::SettingsWindow; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::more; }
  std::string Tag() const override { return "A"; }
};
// Inherits the kind and screen of its base but has its own class name and template. It can
// therefore take the place of an AlphaWindow, but not the other way round.
class DerivedAlphaWindow : public AlphaWindow {
 public:
  static constexpr const char* ClassName = "DerivedAlphaWindow";
  std::string Tag() const override { return "D"; }
};
// Same kind as AlphaWindow, unrelated class.
class OtherAlphaWindow : public FakeWindow {
 public:
  static constexpr const char* ClassName = "OtherAlphaWindow";
  WT Type() const override { return WT::SettingsWindow; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::none; }
  std::string Tag() const override { return "O"; }
};
// Another kind of window, whose template in SetUp departs from the defaults. Opened with
// AlphaWindow, it shows which of the two windows' settings are in force.
class BetaWindow : public FakeWindow {
 public:
  static constexpr const char* ClassName = "BetaWindow";
  WT Type() const override { return WT::AboutWindow; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::about; }
  std::string Tag() const override { return "B"; }
};
// Its template marks it to stay between scenes; the scene load test depends on that.
class KeptWindow : public FakeWindow {
 public:
  static constexpr const char* ClassName = "KeptWindow";
  WT Type() const override { return WT::LoadingProgress; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::loading; }
  std::string Tag() const override { return "K"; }
};
// SetUp registers no template under this name, so opening it has to fail.
class NoTemplateWindow : public FakeWindow {
 public:
  static constexpr const char* ClassName = "NoTemplateWindow";
  WT Type() const override { return WT::GDPRWarning; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::none; }
  std::string Tag() const override { return "N"; }
};

template <class T>
void RegisterWindow(const std::string& name, std::function<void(T*)> setup = nullptr) {
  // The name and the set-up function are copied into the factory, because it runs long after this
  // call has returned. The set-up works on the new component before the object is handed out, so a
  // window has its settings before it is opened. Without a set-up the defaults remain.
  engine::Templates::Register(name, [name, setup] {
    auto root = engine::ui::CreateUIObject(name);
    auto* w = root->AddComponent<T>();
    if (setup) setup(w);
    return root;
  });
}

class WindowsTest : public ShellSceneTest {
 protected:
  void SetUp() override {
    ShellSceneTest::SetUp();
    m_platform.emplace();
    Calls().clear();
    RegisterWindow<AlphaWindow>("Windows/AlphaWindow");
    RegisterWindow<DerivedAlphaWindow>("Windows/DerivedAlphaWindow");
    RegisterWindow<OtherAlphaWindow>("Windows/OtherAlphaWindow");
    RegisterWindow<BetaWindow>("Windows/BetaWindow", [](BetaWindow* w) {
      // Beta leaves the window below it visible, asks for the banner and brings its own bar style
      // and canvas size.
      w->m_isHidePrevious = false;
      w->m_isShowBanner = true;
      w->m_barStyle = platform::StatusBarStyle::Light;
      w->m_canvasResolution = {1080, 1920};
    });
    RegisterWindow<KeptWindow>("Windows/KeptWindow", [](KeptWindow* w) { w->m_saveBetweenScenes = true; });
    StartApp();
    // Added after the start, so the list holds only what the tests cause. Each entry is the number
    // of windows open after a change.
    WindowsManager::OnPopupChanged().Add([this](int n) { m_popups.push_back(n); });
  }
  void TearDown() override {
    // The tablet and big templates come from one test only. They are listed here so that they go
    // even if that test stops early.
    for (const char* n : {"Windows/AlphaWindow", "Windows/DerivedAlphaWindow", "Windows/OtherAlphaWindow",
                          "Windows/BetaWindow", "Windows/KeptWindow", "Windows/AlphaWindow_tablet",
                          "Windows/AlphaWindow_big"})
      engine::Templates::Unregister(n);
    ShellSceneTest::TearDown();
  }

  WindowsManager& wm() { return *windows(); }
  // Lowest window first, so the top one is at the back.
  std::vector<BaseWindow*> Stack() { return wm().OpenedWindows(); }
  // In the order of closing, the earliest first. The reuse checks depend on this order.
  std::vector<BaseWindow*> Cache() { return wm().ClosedWindows(); }
  // Looks at the window's own flag, whatever the state of its parents.
  static bool Active(BaseWindow* w) { return w->gameObject()->activeSelf(); }
  // The manager turns the camera and the canvas on with the first window and off after the last,
  // so they are checked as a pair.
  bool CameraAndCanvasOn() {
    return wm().Camera()->enabled() && wm().GetComponent<engine::ui::Canvas>()->enabled();
  }

  // Made in SetUp: it fills the hooks of the App the test runs on.
  std::optional<platform::testing::FakeShellPlatform> m_platform;
  std::vector<int> m_popups;
};

TEST_F(WindowsTest, OpenPushesOnTheStackAndHidesTheWindowBelowAsItsTopAsks) {
  struct Case {
    const char* name;
    bool betaFirst;          // open Beta, then Alpha on top (else the other way)
    bool lowerActiveWhileTop;
  };
  const Case cases[] = {
      {"alpha hides beta", true, false},   // Alpha hides the previous
      {"beta keeps alpha", false, true},   // Beta does not
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Calls().clear();
    // The casts give both branches one pointer type, which the conditional operator needs here.
    BaseWindow* lower = c.betaFirst ? static_cast<BaseWindow*>(wm().OpenWindow<BetaWindow>())
                                    : static_cast<BaseWindow*>(wm().OpenWindow<AlphaWindow>());
    BaseWindow* top = c.betaFirst ? static_cast<BaseWindow*>(wm().OpenWindow<AlphaWindow>())
                                  : static_cast<BaseWindow*>(wm().OpenWindow<BetaWindow>());
    ASSERT_TRUE(lower && top);
    EXPECT_EQ(Stack(), (std::vector<BaseWindow*>{lower, top}));
    // The window on top decides about the one below: Alpha over Beta hides it, Beta over Alpha
    // does not.
    EXPECT_EQ(Active(lower), c.lowerActiveWhileTop);
    EXPECT_TRUE(Active(top));
    EXPECT_TRUE(CameraAndCanvasOn());
    EXPECT_EQ(m_popups.back(), 2);

    // Closing the top re-activates and re-reports the one below in either case.
    m_platform->screens.clear();
    top->Close();
    EXPECT_TRUE(Active(lower));
    EXPECT_FALSE(Active(top));
    EXPECT_EQ(Stack(), std::vector<BaseWindow*>{lower});
    // The list was emptied before the close, so this demands one report exactly, for the window
    // that is on top again.
    EXPECT_EQ(m_platform->screens, std::vector<platform::ScreenId>{lower->GetScreen()});
    EXPECT_EQ(Calls().back(), static_cast<FakeWindow*>(lower)->Tag() + ".SetLastActive");
    // Leaves the stack empty for the next case, which then works with the windows this one put
    // into the cache.
    lower->Close();
    EXPECT_TRUE(Stack().empty());
  }
}

TEST_F(WindowsTest, ClosedWindowsAreCachedAndReusedByKindAndClass) {
  auto* a = wm().OpenWindow<AlphaWindow>();
  ASSERT_NE(a, nullptr);
  a->Close();
  EXPECT_EQ(Cache(), std::vector<BaseWindow*>{a});
  EXPECT_FALSE(Active(a));

  // The same kind and class: that very object, with its state, Init again.
  auto* again = wm().OpenWindow<AlphaWindow>();
  EXPECT_EQ(again, a);
  // The counter went on from 1 to 2, so the object kept its fields and Init ran a second time.
  EXPECT_EQ(a->opened, 2);
  EXPECT_TRUE(Cache().empty());

  // A kind that is open and not cached: a second window on top.
  auto* second = wm().OpenWindow<AlphaWindow>();
  // The first window is still on the stack and the cache is empty, so a new object has to be
  // built.
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, a);
  EXPECT_EQ(wm().GetOpenedWindow(WT::SettingsWindow), a);  // the lowest
  EXPECT_TRUE(wm().IsLastWindow(a));                        // kinds, not objects
  EXPECT_TRUE(wm().IsOpenedWindow(WT::SettingsWindow));
  EXPECT_FALSE(wm().IsOpenedWindow(WT::AboutWindow));
  second->Close();
  a->Close();
  // The cache now holds second and then a, in the order they were closed.
  ASSERT_EQ(Cache().size(), 2u);

  // A cached window of the same kind but another class stays in the cache.
  auto* other = wm().OpenWindow<OtherAlphaWindow>();
  ASSERT_NE(other, nullptr);
  // The new window shares their kind but not their class. Had one of the two been taken for it,
  // the size would be 1.
  EXPECT_EQ(Cache().size(), 2u);
  other->Close();

  // A derived class's cached window serves its base class.
  wm().CloseAll();
  // None of the three cached windows is of the derived class, so this one is built anew although
  // its kind is in the cache.
  auto* derived = wm().OpenWindow<DerivedAlphaWindow>();
  ASSERT_NE(derived, nullptr);
  derived->Close();
  // Cache now: second, a, other, derived: the first of the kind is reused.
  auto* reused = wm().OpenWindow<AlphaWindow>();
  EXPECT_EQ(reused, second);
}

TEST_F(WindowsTest, ClosingTheLastWindowRestoresThePresentation) {
  // The manager's own style, which must come back after the last close. It differs from Beta's
  // Light, so the two cannot be confused.
  wm().BarStyle = platform::StatusBarStyle::Dark;
  auto* beta = wm().OpenWindow<BetaWindow>();
  ASSERT_NE(beta, nullptr);
  // The window's own settings are applied before it opens.
  auto* scaler = wm().GetComponent<engine::ui::CanvasScaler>();
  EXPECT_EQ(scaler->referenceResolution.x, 1080);
  EXPECT_EQ(scaler->referenceResolution.y, 1920);
  EXPECT_EQ(m_platform->banner, std::vector<bool>{true});
  EXPECT_EQ(m_platform->Current(), platform::StatusBarStyle::Light);
  EXPECT_EQ(m_platform->screens, std::vector<platform::ScreenId>{platform::ScreenId::about});

  auto* alpha = wm().OpenWindow<AlphaWindow>();
  EXPECT_EQ(scaler->referenceResolution.y, 2436);  // the default 1125 x 2436
  // Alpha does not ask for the banner, so opening it takes away the one Beta had asked for.
  EXPECT_EQ(m_platform->banner.back(), false);
  // No style of its own: it took the current one.
  EXPECT_EQ(alpha->BarStyle(), platform::StatusBarStyle::Light);

  alpha->Close();
  EXPECT_EQ(m_platform->banner.back(), true);  // beta's own setting
  beta->Close();
  EXPECT_EQ(m_platform->banner.back(), true);
  EXPECT_EQ(m_platform->Current(), platform::StatusBarStyle::Dark);
  // Closing Alpha left Beta open and reported a window's screen. Only the close that emptied the
  // stack goes back to the scene's screen.
  EXPECT_EQ(m_platform->sceneScreenUpdates, 1);
  EXPECT_FALSE(CameraAndCanvasOn());
  // Beta opens for 1, Alpha for 2, then the two closes bring 1 and 0.
  EXPECT_EQ(m_popups, (std::vector<int>{1, 2, 1, 0}));
}

TEST_F(WindowsTest, ClosingAWindowThatIsNotOpenRunsNothingAgain) {
  auto* a = wm().OpenWindow<AlphaWindow>();
  int closed = 0;
  // Counts how often the window tells its listeners that it was closed; the repeated closes must
  // not add to it.
  a->OnCloseCallback.Add([&](BaseWindow*) { ++closed; });
  a->Close();
  // The first close has already left its own entries, so the counts are taken here and later
  // compared with themselves.
  const auto banners = m_platform->banner.size();
  const auto updates = m_platform->sceneScreenUpdates;
  const auto popups = m_popups.size();

  a->Close();  // a second close (a double tap)
  wm().CloseWindow(a, false);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(m_platform->banner.size(), banners);
  EXPECT_EQ(m_platform->sceneScreenUpdates, updates);
  EXPECT_EQ(m_popups.size(), popups);
  // The window is in the cache once; a second entry would let two openings share one object.
  EXPECT_EQ(Cache(), std::vector<BaseWindow*>{a});

  // A forced close of a cached window still destroys it.
  wm().CloseWindow(a, true);
  EXPECT_TRUE(Cache().empty());
  EXPECT_FALSE(engine::Alive(engine::Ref(a)));
  // Destroying a window that was already closed does not count as another close.
  EXPECT_EQ(closed, 1);
}

TEST_F(WindowsTest, NullCloseIsLoggedAndForcedCloseDestroys) {
  m_config.SimpleDebug = true;
  engine::LogCapture log;
  wm().CloseWindow(nullptr, false);
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "WindowsManager.CloseWindow window is null"));
  // A null close stops before the stack is touched, so no count of open windows is sent out.
  EXPECT_TRUE(m_popups.empty());

  auto* a = wm().OpenWindow<AlphaWindow>();
  // Taken while the window is alive. The handle can be asked about the object afterwards, which a
  // plain pointer cannot.
  auto handle = engine::Ref(a);
  wm().CloseWindow(a, true);
  EXPECT_FALSE(engine::Alive(handle));
  EXPECT_TRUE(Cache().empty());
  // The missing entry shows that a forced close goes past the cache, not that it puts the window
  // in and takes it out again.
  EXPECT_FALSE(log.Contains(engine::LogType::Log, "add to close list"));
  m_config.SimpleDebug = false;
}

TEST_F(WindowsTest, CloseAllClosesTopDownAndRunsTheAllClosedStepsItself) {
  auto* a = wm().OpenWindow<AlphaWindow>();
  auto* b = wm().OpenWindow<BetaWindow>();
  // Leaves out the two openings, so the list below is the work of CloseAll alone.
  Calls().clear();
  m_platform->sceneScreenUpdates = 0;
  wm().CloseAll();
  // Between the two closes A is the top window for a moment, so it is made active again although
  // it is closed next.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"B.BeforeClosed", "A.SetLastActive", "A.BeforeClosed"}));
  EXPECT_EQ(Cache(), (std::vector<BaseWindow*>{b, a}));
  EXPECT_EQ(m_platform->sceneScreenUpdates, 2);  // the last close, then CloseAll's own
  EXPECT_EQ(m_popups.back(), 0);
  EXPECT_FALSE(CameraAndCanvasOn());

  wm().CloseAll();  // nothing open: the all-closed steps still run
  EXPECT_EQ(m_platform->sceneScreenUpdates, 3);
}

TEST_F(WindowsTest, ASceneLoadKeepsOnlyWindowsMarkedToStayAndDropsTheCache) {
  auto* cached = wm().OpenWindow<BetaWindow>();
  cached->Close();
  // Three states meet the scene load: a cached window, an open one marked to stay, and an open one
  // above it without the mark.
  auto* kept = wm().OpenWindow<KeptWindow>();
  auto* closed = wm().OpenWindow<AlphaWindow>();
  // Handles are taken before the load because two of the three objects do not survive it.
  auto cachedH = engine::Ref<BaseWindow>(cached), keptH = engine::Ref<BaseWindow>(kept),
       closedH = engine::Ref<BaseWindow>(closed);

  m_app->Scenes().LoadScene("Tutorial");
  // Checked with no frame in between: the stack and the cache are settled by the time the load
  // call returns.
  EXPECT_EQ(Stack(), std::vector<BaseWindow*>{kept});
  EXPECT_TRUE(Cache().empty());
  EXPECT_TRUE(engine::Alive(keptH));
  EXPECT_FALSE(engine::Alive(closedH));  // closed by the load, then dropped with the cache
  EXPECT_FALSE(engine::Alive(cachedH));
  m_frames->RunFrames(1);
  EXPECT_TRUE(engine::Alive(keptH));
  // Alpha had hidden this window while lying on top of it, so the load has to bring it back into
  // view as well.
  EXPECT_TRUE(Active(kept));

  // Next time it is built afresh.
  auto* fresh = wm().OpenWindow<AlphaWindow>();
  EXPECT_EQ(fresh->opened, 1);
}

TEST_F(WindowsTest, TemplateSuffixesInOrder) {
  // The canvas size only marks which template was used: 2 for tablet, 3 for big and the default
  // 2436 for the plain one.
  RegisterWindow<AlphaWindow>("Windows/AlphaWindow_tablet", [](AlphaWindow* w) { w->m_canvasResolution = {2, 2}; });
  RegisterWindow<AlphaWindow>("Windows/AlphaWindow_big", [](AlphaWindow* w) { w->m_canvasResolution = {3, 3}; });
  struct Case {
    bool tablet;
    const char* postfix;
    int expected;
  };
  // A postfix given by the caller is tried first, so a tablet asking for big gets 3 and not 2.
  // Without one a tablet takes its own template, 2. A phone, or a postfix that has no template,
  // ends at the plain one with 2436.
  const Case cases[] = {{false, "", 2436}, {true, "", 2}, {true, "_big", 3}, {false, "_missing", 2436}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.postfix) + (c.tablet ? " tablet" : " phone"));
    // The screen diagonal decides between tablet and phone: 10 counts as a tablet, 5 as a phone.
    // It is set before the opening, which reads it.
    core::DeviceTools::m_diagonale = c.tablet ? 10.0f : 5.0f;
    auto* w = wm().OpenWindow<AlphaWindow>(c.postfix);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CanvasResolution().second, c.expected);
    // Destroyed and not cached, or the next case would get this window back whatever postfix it
    // asked for.
    wm().CloseWindow(w, true);
  }
}

TEST_F(WindowsTest, AClassWithoutTemplateOpensNothing) {
  engine::LogCapture log;
  EXPECT_EQ(wm().OpenWindow<NoTemplateWindow>(), nullptr);
  // The error carries the class name, so a missing template can be traced to its window.
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "NoTemplateWindow"));
  EXPECT_TRUE(Stack().empty());
}

TEST_F(WindowsTest, BackKey) {
  struct Case {
    const char* name;
    shell::BuildScene scene;
    bool windowOpen;
    bool inputLocked;
    bool topEscaped;
    bool onEscape;
    bool exitQuestion;
  };
  const Case cases[] = {
      {"window open: the top window", shell::BuildScene::Menu, true, false, true, false, false},
      {"game, none open: the scene's event", shell::BuildScene::Game, false, false, false, true, false},
      {"menu, none open: event and exit question", shell::BuildScene::Menu, false, false, false, true, true},
      {"input locked: nothing", shell::BuildScene::Menu, false, true, false, false, false},
      {"input locked with a window: nothing", shell::BuildScene::Menu, true, true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case with locked input leaves its window open, so each case begins by closing everything.
    wm().CloseAll();
    shell::SceneTools::ActiveScene = c.scene;
    int escapes = 0;
    auto id = wm().OnEscape.Add([&] { ++escapes; });
    m_platform->ClearCalls();
    if (c.windowOpen) wm().OpenWindow<AlphaWindow>();
    // Comes after the opening, so the case has both a window on the stack and input that is
    // locked.
    if (c.inputLocked) shell::SceneTools::DisableEventSystem();
    // Drops the entries of the opening; an escape entry found later can only come from the key.
    Calls().clear();

    engine::testing::InputInjector::KeyPress(engine::KeyCode::Escape);
    // The key is handled at the end of a frame and not at once, so several frames are run.
    m_frames->RunFrames(3);
    const bool escaped = std::find(Calls().begin(), Calls().end(), "A.Escape") != Calls().end();
    EXPECT_EQ(escaped, c.topEscaped);
    if (c.topEscaped) { EXPECT_TRUE(Stack().empty()); }  // the base closes
    EXPECT_EQ(escapes > 0, c.onEscape);
    EXPECT_EQ(m_platform->ExitQuestions() > 0, c.exitQuestion);
    // The handler refers to a local of this pass of the loop, so it has to go before the next
    // pass.
    wm().OnEscape.Remove(id);
    // Done in every case, so that a lock does not carry over into the next one.
    shell::SceneTools::EnableEventSystem();
  }
}

TEST_F(WindowsTest, BackKeyReachesTheWindowOnTopAtTheEndOfTheFrame) {
  wm().OpenWindow<BetaWindow>();
  bool opened = false;
  // A window opened later in the same frame is the one that gets the key.
  m_app->AddHook(engine::FramePhase::LateUpdate, [&] {
    // The key is seen here before the manager acts on it at the end of the frame. The flag keeps a
    // later frame from opening another window.
    if (!opened && engine::Input::GetKeyUp(engine::KeyCode::Escape)) {
      opened = true;
      wm().OpenWindow<AlphaWindow>();
    }
  });
  engine::testing::InputInjector::KeyPress(engine::KeyCode::Escape);
  Calls().clear();
  m_frames->RunFrames(3);
  ASSERT_TRUE(opened);
  EXPECT_NE(std::find(Calls().begin(), Calls().end(), "A.Escape"), Calls().end());
  // Beta was on top when the key came and must not get it: the manager looks up the top window
  // only when the frame ends.
  EXPECT_EQ(std::find(Calls().begin(), Calls().end(), "B.Escape"), Calls().end());
}

TEST_F(WindowsTest, ExitQuestionYesLeavesNoStays) {
  // The native dialog answers "1" for the first button (yes) and "0" for
  // the second (no).
  struct Case {
    const char* answer;
    std::size_t minimizes;
  };
  // Only 1 leaves the app. Text that is no number counts as no, so an unclear answer keeps the
  // player in the app.
  const Case cases[] = {{"1", 1}, {"0", 0}, {"x", 0}};  // not a number: the second button
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    engine::LogCapture log;
    m_platform->ClearCalls();
    wm().ShowEscapeWindow();
    ASSERT_TRUE(m_platform->AnswerExit(c.answer));
    // The answer only schedules the step. Nothing may happen inside the dialog's callback itself.
    EXPECT_EQ(m_platform->Minimizes(), 0u);  // one frame later
    m_frames->RunFrames(2);
    EXPECT_EQ(m_platform->Minimizes(), c.minimizes);
  }
}

TEST_F(WindowsTest, EscapeInTheMenuAsksTheDeviceAndActsOnItsAnswer) {
  // The device side answers the exit question as a player pressing Yes, by
  // a message to the listener and handler the question named.
  m_platform->Host()->AnswerOnCall(native::classes::kDialogs, "ShowDialog",
                                   {"DialogPluginListener", "DeleteDialogCallbackHandler", "1"});
  // With no window open, only the menu follows the back key with the exit question.
  shell::SceneTools::ActiveScene = shell::BuildScene::Menu;
  m_platform->ClearCalls();
  engine::testing::InputInjector::KeyPress(engine::KeyCode::Escape);
  // Covers the whole chain: the key is handled at the end of a frame, the question is answered at
  // once, and the app is minimized a frame after the answer.
  m_frames->RunFrames(4);
  // One key press asks once, although the run goes on for several more frames.
  EXPECT_EQ(m_platform->ExitQuestions(), 1u);
  EXPECT_EQ(m_platform->Minimizes(), 1u);
}

}  // namespace
}  // namespace shell_test
