/*
 * Drives the launch through one coroutine, Run, which holds a handle to the component and tests it
 * after every wait, because the object can be destroyed meanwhile. Awake must come first: it
 * records the template's alphas, which SetLogoAlpha multiplies by a shared factor from 0 to 1.
 */
#include "shell/splash_screen_loader.h"

#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "shell/scene_tools.h"

namespace shell {
namespace {
float AlphaOf(const engine::Handle<engine::ui::Graphic>& g) { return g ? g->color().a : 1.0f; }
void SetAlpha(const engine::Handle<engine::ui::Graphic>& g, float alpha) {
  if (auto* graphic = g.get()) {
    auto c = graphic->color();
    c.a = alpha;
    graphic->SetColor(c);
  }
}
}  // namespace

void SplashScreenLoader::Awake() {
  start_title = AlphaOf(title);
  start_subtitle = AlphaOf(subtitle);
  start_logo = AlphaOf(logo);
  // Hiding comes after the reads above; the other way round the start alphas would be recorded as
  // 0 and the logo would never appear.
  SetLogoAlpha(0);
}

void SplashScreenLoader::Start() { StartTask(Run(engine::Ref(this))); }

void SplashScreenLoader::SetLogoAlpha(float factor) {
  m_factor = factor;
  SetAlpha(title, start_title * factor);
  SetAlpha(subtitle, start_subtitle * factor);
  SetAlpha(logo, start_logo * factor);
}

engine::Task<void> SplashScreenLoader::Run(engine::Handle<SplashScreenLoader> self) {
  co_await engine::EndOfFrame();
  if (!engine::Alive(self)) co_return;
  const float hideTime = self->hideTime;
  // With hideTime 0.4 and frames of 0.16 s the factors are 0, 0.4 and 0.8, and the call after the
  // loop sets exactly 1. A hideTime of 0 skips the loop, so nothing is divided by zero.
  for (float t = 0; t < hideTime; t += engine::Time::deltaTime()) {
    self->SetLogoAlpha(t / hideTime);
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  self->SetLogoAlpha(1);

  // Marked before the load, which would otherwise take the canvas and this coroutine's component
  // with the old scene.
  if (auto* canvas = self->destroyCanvas.get()) engine::DontDestroyOnLoad(canvas);
  const double t0 = engine::Time::timeAsDouble();
  SceneTools::LoadSceneNative(BuildScene::Initializing);
  const double elapsed = engine::Time::timeAsDouble() - t0;
  // Time the load took on the engine's clock counts towards showTime: 0.3 s of 1.0 leaves a wait
  // of 0.7, and 1.0 or more leaves none.
  if (self->showTime > elapsed) {
    co_await engine::Seconds(static_cast<float>(self->showTime - elapsed));
    if (!engine::Alive(self)) co_return;
  }

  for (float t = hideTime; t > 0; t -= engine::Time::deltaTime()) {
    self->SetLogoAlpha(t / hideTime);
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  self->SetLogoAlpha(0);

  const float hideBgTime = self->hideBgTime;
  for (float t = hideBgTime; t > 0; t -= engine::Time::deltaTime()) {
    // The background's alpha is set outright, starting from 1, not scaled by a start alpha as the
    // logo's is.
    SetAlpha(self->bg, t / hideBgTime);
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  SetAlpha(self->bg, 0);
  if (auto* canvas = self->destroyCanvas.get()) engine::Destroy(canvas);
}

}  // namespace shell
