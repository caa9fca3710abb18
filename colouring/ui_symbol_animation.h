#pragma once
// UISymbolAnimation: a short clip played on its own object (the palette's
// entry slide, a colour button's finished pop). Playing shows the object,
// runs the clip over `duration` seconds of game time and leaves the object
// at its resting look; playing again restarts the clip.

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/task.h"

namespace colouring {

class UISymbolAnimation : public engine::Component {
 public:
  enum class Clip {
    // Grows from nothing past its size and settles (scale 0 → 1).
    Pop,
    // Slides up `riseDistance` layout units into its place, fading in
    // through a CanvasGroup on the object when there is one.
    Rise,
  };

  Clip clip = Clip::Pop;
  float duration = 0.35f;
  float riseDistance = 240.0f;

  // Raised when a clip has run to its end.
  engine::Event<> OnFinished;

  void Play();
  bool isPlaying() const { return m_playing; }

 protected:
  void OnDisable() override;

 private:
  engine::Task<void> Run(int run);
  void Apply(float t);
  void Rest();

  int m_run = 0;
  bool m_playing = false;
  bool m_hasRest = false;
  engine::Vector2 m_restPosition;
};

}  // namespace colouring
