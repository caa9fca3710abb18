// The launch screen: the logo fades in, "Initializing" is requested, the
// logo stays fully visible for showTime of game time, fades out over
// hideTime, the background fades and the launch canvas goes. And the menu
// starter's choice of the phone or tablet menu.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "scene_support.h"
#include "shell/menu_starter.h"
#include "shell/splash_screen_loader.h"

namespace shell_test {
namespace {

// Plays the launch screen on game time and checks when each of its phases begins and ends, then
// checks which menu the starter builds for a given screen diagonal. In the first test a render
// hook records one entry per frame until the loader is gone, and the phase times are found
// afterwards by searching that log. The second test registers a template per menu and loads a Menu
// scene once per diagonal.
struct SplashFrame {
  double time;
  float factor;
  float titleAlpha;
  float bgAlpha;
  bool alive;
  std::string scene;
};

class SplashTest : public ShellSceneTest {
 protected:
  void MakeSplash() {
    engine::BuildScope scope;  // wakes once the tree stands, as a template does
    auto root = engine::ui::CreateUIObject("Launch");
    root->AddComponent<engine::ui::Canvas>();
    // The graphics are assigned after this call, so without the scope above the loader could wake
    // while they are still unset.
    auto* loader = root->AddComponent<shell::SplashScreenLoader>();
    auto add = [&](const char* name, float alpha) {
      auto child = engine::ui::CreateUIObject(name, root->transform());
      auto* image = child->AddComponent<engine::ui::Image>();
      image->SetColor({1, 1, 1, alpha});
      return engine::Ref<engine::ui::Graphic>(image);
    };
    loader->logo = add("Logo", 1.0f);
    // The start alphas differ from 1 so that a fade which forgets them is noticed: at factor 0.5
    // the title must show 0.8 * 0.5 = 0.4.
    loader->title = add("Title", 0.8f);
    loader->subtitle = add("Subtitle", 0.5f);
    loader->bg = add("Bg", 1.0f);
    loader->destroyCanvas = engine::Ref(root.get());
    m_loader = engine::Ref(loader);
    m_title = loader->title;
    m_bg = loader->bg;
  }
  // Handles, because the loader and its graphics are destroyed during the test and Alive must
  // still be able to ask about them.
  engine::Handle<shell::SplashScreenLoader> m_loader;
  engine::Handle<engine::ui::Graphic> m_title, m_bg;
};

TEST_F(SplashTest, LogoStaysFullyVisibleForShowTimeAfterInitializingIsRequested) {
  MakeSplash();
  ASSERT_TRUE(engine::Alive(m_loader));
  EXPECT_FLOAT_EQ(m_loader->LogoFactor(), 0.0f);
  EXPECT_FLOAT_EQ(m_title->color().a, 0.0f);

  std::vector<SplashFrame> log;
  // The last colours seen are kept here, since the graphics cannot be read once the canvas is
  // gone; entries after that repeat them.
  float bgLast = 1;
  float titleLast = 0;
  m_app->AddHook(engine::FramePhase::Render, [&] {
    const bool alive = engine::Alive(m_loader);
    if (alive) {
      bgLast = m_bg->color().a;
      titleLast = m_title->color().a;
    }
    log.push_back({Now(), alive ? m_loader->LogoFactor() : 0.0f, titleLast, bgLast, alive, ActiveSceneName()});
  });
  const double start = Now();
  ASSERT_TRUE(RunUntil([this] { return !engine::Alive(m_loader); }, 600));

  auto first = [&](auto pred) {
    for (const auto& f : log)
      if (pred(f)) return f.time;
    // A phase that never came yields -1, which then fails the time checks below.
    return -1.0;
  };
  const double fadedIn = first([](const SplashFrame& f) { return f.factor >= 1.0f; });
  const double loaded = first([](const SplashFrame& f) { return f.scene == "Initializing"; });
  // The condition on time leaves out the fade-in, during which the factor is below 1 as well.
  const double fadingOut = first([&](const SplashFrame& f) { return f.time > loaded && f.factor < 1.0f; });
  const double out = first([&](const SplashFrame& f) { return f.time > loaded && f.factor <= 0.0f; });
  const double gone = first([](const SplashFrame& f) { return !f.alive; });
  const double frame = 1.0 / 60.0;

  EXPECT_NEAR(fadedIn - start, 0.4, 2 * frame);
  EXPECT_GE(loaded, fadedIn);
  EXPECT_NEAR(fadingOut - loaded, 1.0, 2 * frame);  // showTime of game time
  EXPECT_NEAR(out - fadingOut, 0.4, 2 * frame);     // hideTime
  EXPECT_NEAR(gone - out, 0.1, 2 * frame);          // hideBgTime
  for (const auto& f : log) {
    if (f.time >= fadedIn && f.time < fadingOut) { EXPECT_FLOAT_EQ(f.factor, 1.0f) << "at " << f.time; }
    // its start alpha times the factor
    if (f.alive) { EXPECT_NEAR(f.titleAlpha, 0.8f * f.factor, 1e-5f); }
    if (f.time < out) { EXPECT_FLOAT_EQ(f.bgAlpha, 1.0f); }
  }
  // The run stops once the loader is gone, so the last entry is the frame without it and the one
  // before is the last with a live background, by then partly faded.
  EXPECT_LT(log[log.size() - 2].bgAlpha, 1.0f);
  // The launch canvas outlived the load it started, then went.
  EXPECT_EQ(ActiveSceneName(), "Initializing");
  EXPECT_EQ(engine::GameObject::Find("Launch"), nullptr);
}

TEST_F(SplashTest, MenuStarterBuildsThePhoneOrTabletMenuForTheMenuCamera) {
  for (const char* name : {"PhoneMenu", "TabletMenu"})
    engine::Templates::Register(name, [name] {
      auto root = engine::ui::CreateUIObject(name);
      root->AddComponent<engine::ui::Canvas>()->SetRenderMode(engine::ui::RenderMode::ScreenSpaceCamera);
      return root;
    });
  struct Case {
    float diagonal;
    const char* expected;
  };
  for (const Case& c : {Case{5.5f, "PhoneMenu"}, Case{9.7f, "TabletMenu"}}) {
    SCOPED_TRACE(c.expected);
    // Set before the load, because the starter makes its choice while the scene comes up: 5.5 must
    // give the phone menu and 9.7 the tablet one.
    core::DeviceTools::m_diagonale = c.diagonal;
    m_app->Scenes().RegisterScene("Menu", [] {
      auto camera = engine::GameObject::Create("MenuCamera");
      camera->AddComponent<engine::Camera>();
      auto* starter = camera->AddComponent<shell::MenuStarter>();
      starter->m_menuPhone = "PhoneMenu";
      starter->m_menuIpad = "TabletMenu";
    });
    m_app->Scenes().LoadScene("Menu");
    m_frames->RunFrames(1);
    auto* starter = engine::FindObjectOfType<shell::MenuStarter>();
    ASSERT_NE(starter, nullptr);
    ASSERT_NE(starter->Menu(), nullptr);
    EXPECT_EQ(starter->Menu()->name(), c.expected);
    EXPECT_EQ(starter->Menu()->GetComponent<engine::ui::Canvas>()->worldCamera(),
              starter->GetComponent<engine::Camera>());
  }
  // The diagonal is static and would otherwise carry over into later tests in the same process.
  core::DeviceTools::m_diagonale = std::numeric_limits<float>::lowest();
  engine::Templates::Unregister("PhoneMenu");
  engine::Templates::Unregister("TabletMenu");
}

}  // namespace
}  // namespace shell_test
