#pragma once
// AlertAnimator: plays named clips on the object it sits on, one at a time.
// A clip is a length, a pose for each moment (t from 0 to 1) and events at
// moments of it; the template that builds the object gives the clips.
// Playing a clip samples its first pose at once; the clip then advances
// with game time in Update and ends on its last pose. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"

namespace shell {

class AlertAnimator : public engine::Component {
 public:
  struct Clip {
    std::string name;
    float length = 0;                      // seconds; 0 jumps to the last pose
    std::function<void(float t)> sample;   // the pose at t (0 to 1)
    // (t, action): run once when the clip reaches t.
    std::vector<std::pair<float, std::function<void()>>> events;
  };

  void AddClip(Clip clip);
  // Starts a clip from its beginning, ending the one that plays; false
  // (logged) for a clip it does not have.
  bool Play(const std::string& name);
  // Ends the clip that plays where it stands.
  void Stop();
  bool IsPlaying() const { return m_clip != nullptr; }
  // The clip that plays, or empty.
  std::string Playing() const { return m_clip ? m_clip->name : std::string(); }

 protected:
  void Update() override;

 private:
  // Poses the clip at t and runs the events it passed; false once another
  // clip took over from an event.
  bool Advance(float t);

  std::vector<Clip> m_clips;
  const Clip* m_clip = nullptr;
  float m_time = 0;
  std::size_t m_nextEvent = 0;
  std::uint64_t m_play = 0;  // advanced by each Play
};

}  // namespace shell
