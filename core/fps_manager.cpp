/*
 * Switches the target frame rate between HIGH and LOW by comparing the clock with a deadline that
 * touches push forward; Init hooks the check to an event and should run once.
 */
#include "core/fps_manager.h"

#include "core/core_hooks.h"
#include "engine/application.h"
#include "engine/input/input.h"
#include "engine/time.h"

namespace core {

double FpsManager::Now() { return engine::Time::realtimeSinceStartupAsDouble(); }

void FpsManager::Init(engine::Event<>& onUpdate) {
  engine::Time::SetTargetFrameRate(HIGH);
  onUpdate += [] { Update(); };
}

void FpsManager::Update() {
  if (engine::Application::isEditor()) return;
  if (CallHook(&CoreHooks::isVideoShowing)) return;
  const double now = Now();
  if (engine::Input::touchCount() > 0) {
    // The deadline only moves forward here: a touch at 10 s leaves the initial 120, one at 118 s
    // makes it 123.
    if (m_nextTimeLow < now + TIMEOUT) m_nextTimeLow = now + TIMEOUT;
    if (!m_isHigh) {
      m_isHigh = true;
      engine::Time::SetTargetFrameRate(HIGH);
    }
  } else if (m_isHigh && now > m_nextTimeLow) {
    m_isHigh = false;
    engine::Time::SetTargetFrameRate(LOW);
  }
}

void FpsManager::SetHigh(int timeout) { m_nextTimeLow = Now() + timeout; }

void FpsManager::SetLow() {
  // With the flag down, Update leaves the rate alone until a touch, which then sets a fresh
  // deadline.
  m_nextTimeLow = -1;
  m_isHigh = false;
  engine::Time::SetTargetFrameRate(LOW);
}

}  // namespace core
