// The window's event pump: what window events become for the App.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/app.h"
#include "engine/application.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "engine/window.h"

namespace {

namespace fs = std::filesystem;

// Feeds hand-made SDL events to an engine window and checks what the App makes of them: focus and
// pause changes and the request to quit. Each test gets a new App with a window on SDL's dummy
// video driver. Pushed events only wait in SDL's queue until PumpEvents, or Run in the last test,
// takes them out. The callbacks add words to one list, so the order of the changes is checked
// along with their number.
class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string pattern = (fs::temp_directory_path() / "zelvo-window-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so the pattern must be a writable string and
    // holds the folder's path afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    engine::AppOptions options;
    options.dataDir = m_dir;
    options.assetsDir = m_dir;
    m_app = std::make_unique<engine::App>(options, std::make_shared<engine::testing::FakeClock>());
    m_window = engine::Window::Open(*m_app);
    ASSERT_NE(m_window, nullptr);
  }
  void TearDown() override {
    // The window was opened on the App and so goes before it; the folder both were given goes
    // last.
    m_window.reset();
    m_app.reset();
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }

  static void PushWindowEvent(Uint8 kind) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    // SDL copies the event into its queue, so a local is enough.
    SDL_PushEvent(&e);
  }
  static void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }

  std::vector<std::string> seen;  // outlives the app
  fs::path m_dir;
  std::unique_ptr<engine::App> m_app;
  std::unique_ptr<engine::Window> m_window;
};

TEST_F(WindowEvents, FocusAndMinimiseBecomeFocusAndPause) {
  m_app->Application().OnPauseChanged() += [&](bool p) { seen.push_back(p ? "pause" : "resume"); };
  m_app->Application().OnFocusChanged() += [&](bool f) { seen.push_back(f ? "focus" : "blur"); };
  SDL_PumpEvents();
  // Opening the window may have queued events of its own; they are dropped so that the list holds
  // only what is pushed below.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  m_window->PumpEvents();
  // The pause lies within the loss of focus: blur before pause, resume before focus. Minimising
  // the unfocused window adds no second pause.
  EXPECT_EQ(seen, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  EXPECT_FALSE(m_app->QuitRequested());
}

TEST_F(WindowEvents, LosingTheFocusAlonePausesOnceAndGainingItResumes) {
  m_app->Application().OnPauseChanged() += [&](bool p) { seen.push_back(p ? "pause" : "resume"); };
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  m_window->PumpEvents();
  EXPECT_EQ(seen, (std::vector<std::string>{"pause"}));
  EXPECT_TRUE(m_app->Application().isPaused());
  // Minimised while unfocused: still one pause; focused while minimised: still paused.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  m_window->PumpEvents();
  EXPECT_EQ(seen, (std::vector<std::string>{"pause"}));
  // The focus is already back, so this removes the last cause of the pause and the resume comes
  // now.
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  m_window->PumpEvents();
  EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume"}));
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  // Both events wait for one pump and both are reported: they are handled one by one, not reduced
  // to the final state.
  m_window->PumpEvents();
  EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "pause", "resume"}));
  EXPECT_FALSE(m_app->QuitRequested());
}

TEST_F(WindowEvents, EscapeOrClosingQuits) {
  // An ordinary key first, to show that not just any key quits.
  PushKey(SDLK_a);
  m_window->PumpEvents();
  EXPECT_FALSE(m_app->QuitRequested());
  PushKey(SDLK_ESCAPE);
  m_window->PumpEvents();
  EXPECT_TRUE(m_app->QuitRequested());
}

TEST_F(WindowEvents, RunEndsWhenTheWindowIsClosed) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  // Queued before Run, which holds this thread until the App quits.
  SDL_PushEvent(&e);
  EXPECT_EQ(m_app->Run(), 0) << "the Input hook pumps the close event; Run ends and shuts down";
}

}  // namespace
