// Particles, gradients, curves and tweens.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "engine/render/animation.h"
#include "engine/render/tween.h"
#include "engine/render/particles.h"
#include "engine/testing/frame_driver.h"
#include "render_support.h"

namespace {

using engine::Color;
using engine::Gradient;

// In fixed mode a time takes the colour of the first key at or after it. With keys at 1/3, 2/3 and
// 1, 0.33 is still red and 0.34 is already green.
TEST(Gradient, FixedModeGivesEachKeyAnEqualShare) {
  // Keys at (k + 1) / n, as the ending's confetti builds them.
  const Color colors[3] = {Color::red(), Color::green(), Color::blue()};
  Gradient g;
  g.mode = engine::GradientMode::Fixed;
  std::vector<engine::GradientColorKey> ck;
  std::vector<engine::GradientAlphaKey> ak;
  for (int k = 0; k < 3; ++k) {
    ck.push_back({colors[k], (k + 1) / 3.0f});
    ak.push_back({1.0f, (k + 1) / 3.0f});
  }
  g.SetKeys(ck, ak);
  EXPECT_EQ(g.Evaluate(0.0f), Color::red());
  EXPECT_EQ(g.Evaluate(0.33f), Color::red());
  EXPECT_EQ(g.Evaluate(0.34f), Color::green());
  EXPECT_EQ(g.Evaluate(1.0f), Color::blue());

  engine::MinMaxGradient start(g);
  // A fixed seed makes the counts the same on each run.
  std::mt19937 rng(3);
  std::map<int, int> counts;
  for (int i = 0; i < 3000; ++i) {
    const Color c = start.Sample(rng);
    // -1 collects any colour that isn't exactly one of the keys, which would mean that sampling
    // had blended two of them.
    const int which = c == Color::red() ? 0 : c == Color::green() ? 1 : c == Color::blue() ? 2 : -1;
    ++counts[which];
  }
  EXPECT_EQ(counts.count(-1), 0u);
  // 3000 samples over three equal shares give about 1000 each. The standard deviation is about 26,
  // so 120 leaves wide room.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(counts[k], 1000, 120) << k;

  // Blend mode interpolates; more than 8 keys are cut to 8.
  Gradient blend;
  // Colour rises from 0 to 1 while alpha falls from 1 to 0, so both are 0.5 halfway.
  blend.SetKeys({{Color::black(), 0}, {Color::white(), 1}}, {{1, 0}, {0, 1}});
  const Color mid = blend.Evaluate(0.5f);
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.a, 0.5f);
  std::vector<engine::GradientColorKey> many(12, {Color::white(), 0.5f});
  blend.SetKeys(many, {});
  EXPECT_EQ(blend.colorKeys().size(), Gradient::kMaxKeys);
}

TEST(AnimationCurve, InterpolatesAndHoldsTheEnds) {
  const auto linear = engine::AnimationCurve::Linear(0, 0, 2, 10);
  EXPECT_FLOAT_EQ(linear.Evaluate(1), 5);
  EXPECT_FLOAT_EQ(linear.Evaluate(-1), 0);
  EXPECT_FLOAT_EQ(linear.Evaluate(3), 10);
  const auto ease = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
  EXPECT_LT(ease.Evaluate(0.1f), 0.1f);  // slow start
  EXPECT_GT(ease.Evaluate(0.9f), 0.9f);  // slow end
  engine::AnimationCurve empty;
  // A curve without keys gives 0 instead of failing.
  EXPECT_EQ(empty.Evaluate(1), 0);
  for (auto e : {engine::Ease::Linear, engine::Ease::InOutQuad, engine::Ease::OutBack, engine::Ease::InSine}) {
    // Every easing has to start at 0 and end at 1, whatever it does in between; the tolerance
    // allows for rounding.
    EXPECT_NEAR(engine::EaseValue(e, 0), 0, 1e-6);
    EXPECT_NEAR(engine::EaseValue(e, 1), 1, 1e-6);
  }
}

class ParticleScene : public render_test::SceneTest {};

TEST_F(ParticleScene, ConfettiBurstFallsAndStopsPlayingWhenDone) {
  // Built as a template is: Awake (play on awake) sees the settings.
  std::optional<engine::BuildScope> scope(std::in_place);
  auto obj = engine::GameObject::Create("confetti");
  obj->transform()->SetPosition({32, 60, 0});
  auto* ps = obj->AddComponent<engine::ParticleSystem>();
  ps->main.playOnAwake = false;
  ps->main.loop = false;
  ps->main.duration = 1.0f;
  ps->main.startLifetime = engine::MinMaxCurve(2.0f);
  ps->main.startSpeed = engine::MinMaxCurve(0.0f);
  ps->main.startSize = 4.0f;
  ps->main.gravityModifier = 1.0f;
  ps->main.startColor = engine::MinMaxGradient(Color::red());
  ps->emission.rateOverTime = 0;
  // With the rate at 0, this burst of 50 at time 0 is the only source of particles, which makes
  // the exact counts below possible.
  ps->emission.bursts = {{0.0f, 50}};
  ps->shape.shapeType = engine::ParticleSystem::ShapeType::Edge;
  ps->shape.radius = 20;
  ps->useAutoRandomSeed = false;
  // Fixed so that the replay at the end can compare positions exactly.
  ps->randomSeed = 42;
  scope.reset();
  EXPECT_FALSE(ps->isPlaying());

  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  ps->Simulate(0.1f);
  ASSERT_EQ(ps->particleCount(), 50);
  for (const auto& p : ps->particles()) {
    // The start speed is 0, so any downward velocity comes from gravity alone.
    EXPECT_LT(p.velocity.y, 0);  // gravity pulls down
    // The edge reaches 20 to each side of x = 32, so from 12 to 52, with a little slack for
    // rounding.
    EXPECT_NEAR(p.position.x, 32, 20.01);
  }
  // Drawn through a camera: red squares on white.
  PixelCamera(64, 64);
  graphics.RenderFrame(false);
  int red = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (ScreenAt(x, y) == engine::Color32(255, 0, 0, 255)) ++red;
  // The squares may overlap, so this is a loose lower bound and not an exact count.
  EXPECT_GT(red, 100);

  // The time is now 1.1: past the duration of 1.0, but short of the 2.0 lifetime of particles born
  // at 0.
  ps->Simulate(1.0f);  // emission is over, particles still live
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  // At 2.6 all particles have outlived their 2.0 seconds, and only then does the system count as
  // stopped.
  ps->Simulate(1.5f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());

  // Stop with clearing ends at once; the same seed gives the same particles.
  ps->Play();
  ps->Simulate(0.01f);
  // A copy, because Stop(true) removes the particles before the comparison.
  const auto first = ps->particles().front().position;
  ps->Stop(true);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  ps->Simulate(0.01f);
  EXPECT_EQ(ps->particles().front().position, first);
}

TEST_F(ParticleScene, UpdateSimulatesWithFrameTimeAndLoopingKeepsEmitting) {
  engine::testing::FrameDriver frames(app);
  auto obj = engine::GameObject::Create("fountain");
  auto* ps = obj->AddComponent<engine::ParticleSystem>();  // plays on awake
  ps->main.duration = 0.5f;
  ps->main.startLifetime = 0.25f;
  ps->emission.rateOverTime = 40;
  frames.RunFrames(60);  // one second
  EXPECT_TRUE(ps->isPlaying());
  // 40 particles a second, each living 0.25 seconds, keep about 10 alive. One second is twice the
  // duration, so still having particles depends on looping.
  EXPECT_GT(ps->particleCount(), 5);
  EXPECT_LT(ps->particleCount(), 15);
  // Without clearing, live particles run out their lifetime; 30 frames are half a second, longer
  // than the 0.25 they have.
  ps->Stop();
  frames.RunFrames(30);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleScene, TweensStepEachFrameAndEndOnTheTarget) {
  engine::testing::FrameDriver frames(app);
  std::vector<float> seen;
  auto task = engine::TweenValue(10, 20, 0.5f, [&](float v) { seen.push_back(v); });
  // The start value is delivered at once, before any frame has run.
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FLOAT_EQ(seen.front(), 10);
  // 40 frames are about 0.67 seconds, enough to finish a 0.5 second tween of roughly 30 steps.
  frames.RunFrames(40);
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_FLOAT_EQ(seen.back(), 20);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.size(), 30u);
  // An owner that goes away stops the tween without its last step.
  bool alive = true;
  float last = 0;
  // The last argument is asked whether the owner is still there; once it returns false, the tween
  // ends.
  auto stopped = engine::Tween(1.0f, [&](float t) { last = t; }, engine::Ease::Linear, [&] { return alive; });
  frames.RunFrames(10);
  alive = false;
  frames.RunFrames(5);
  // A stopped tween still counts as completed, so code waiting for it isn't left hanging, though
  // its value never reached 1.
  EXPECT_TRUE(stopped.IsCompleted());
  EXPECT_LT(last, 1.0f);
}

}  // namespace
