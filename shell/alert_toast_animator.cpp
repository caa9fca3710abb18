/*
 * Runs at most one clip: Play picks it and resets the clock, Update turns elapsed time into t, and
 * Advance poses the clip and fires its due events. Play and Stop both change m_play, which tells
 * Advance that an event replaced or ended its clip.
 */
#include "shell/alert_toast_animator.h"

#include <algorithm>

#include "core/ddebug.h"
#include "engine/time.h"

namespace shell {

void AlertAnimator::AddClip(Clip clip) {
  std::stable_sort(clip.events.begin(), clip.events.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Stop();  // the list may move
  std::erase_if(m_clips, [&clip](const Clip& c) { return c.name == clip.name; });
  m_clips.push_back(std::move(clip));
}

void AlertAnimator::Stop() {
  ++m_play;
  m_clip = nullptr;
}

bool AlertAnimator::Play(const std::string& name) {
  const auto it = std::find_if(m_clips.begin(), m_clips.end(), [&name](const Clip& c) { return c.name == name; });
  if (it == m_clips.end()) {
    core::DDebug::LogError("AlertAnimator: no clip \"" + name + "\" on " + gameObject()->name());
    return false;
  }
  ++m_play;
  m_clip = &*it;
  m_time = 0;
  m_nextEvent = 0;
  if (m_clip->length <= 0) {
    // Goes straight to the last pose and its events, so Update never divides by a zero length.
    Advance(1);
    return true;
  }
  Advance(0);
  return true;
}

bool AlertAnimator::Advance(float t) {
  const Clip* clip = m_clip;
  const std::uint64_t play = m_play;
  if (clip->sample) clip->sample(t);
  while (m_nextEvent < clip->events.size() && clip->events[m_nextEvent].first <= t) {
    const auto& action = clip->events[m_nextEvent++].second;
    if (action) action();
    // The action may have called AddClip, which can move the list, so clip must not be read again.
    if (play != m_play || !m_clip) return false;
  }
  if (t >= 1) m_clip = nullptr;
  return true;
}

void AlertAnimator::Update() {
  if (!m_clip) return;
  m_time += static_cast<float>(engine::Time::deltaTime());
  // With a length of 0.5 and 0.25 seconds played, t is 0.5: events at 0.25 and 0.5 have run, one
  // at 0.75 waits.
  Advance(std::min(1.0f, m_time / m_clip->length));
}

}  // namespace shell
