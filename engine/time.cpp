/*
 * Turns clock readings into per-frame times, and offers them through static functions that look up
 * the current App on each call. BeginFrame fixes the values for a whole frame; only the realtime
 * functions read the clock again.
 */
#include "engine/time.h"

#include "engine/app.h"
#include "engine/clock.h"

namespace engine {

// The frame start begins at the creation time, so the first delta covers the time since then.
// m_start must stay declared before m_frameStart, which copies it.
TimeState::TimeState(Clock& clock) : m_clock(clock), m_start(clock.Now()), m_frameStart(m_start) {}

void TimeState::BeginFrame() {
  const double now = m_clock.Now();
  // A clock never runs backwards; guard anyway so game time stays monotonic.
  m_delta = now > m_frameStart ? now - m_frameStart : 0.0;
  m_frameStart = now;
  m_time += m_delta;
  m_unscaledTime = now - m_start;
  ++m_frameCount;
}

double TimeState::RealtimeSinceStartup() const { return m_clock.Now() - m_start; }

namespace {
TimeState* State() {
  App* app = App::Current();
  return app ? &app->Time() : nullptr;
}
}  // namespace

// Narrowed to float only at the end, so the sum itself keeps double precision.
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  auto* s = State();
  return s ? s->GameTime() : 0.0;
}
float Time::deltaTime() {
  auto* s = State();
  return s ? static_cast<float>(s->DeltaTime()) : 0.0f;
}
float Time::unscaledTime() {
  auto* s = State();
  return s ? static_cast<float>(s->UnscaledTime()) : 0.0f;
}
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() {
  auto* s = State();
  return s ? s->RealtimeSinceStartup() : 0.0;
}
std::int64_t Time::frameCount() {
  auto* s = State();
  return s ? s->FrameCount() : 0;
}
int Time::targetFrameRate() {
  auto* s = State();
  // Without an App this is -1, which like TimeState's own default means no limit.
  return s ? s->TargetFrameRate() : -1;
}
void Time::SetTargetFrameRate(int fps) {
  if (auto* s = State()) s->SetTargetFrameRate(fps);
}

}  // namespace engine
