#pragma once
// DialogWindow: a consent screen shown as a panel that slides up from below
// its parent over a darkening background in 0.1 s of game time, and slides
// back down (then is destroyed) when hidden.

#include "engine/math.h"
#include "engine/task.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "platform/gdpr_screen_base.h"

namespace platform {

class DialogWindow : public GdprScreenBase {
 public:
  static constexpr float kAnimationSeconds = 0.1f;
  static constexpr float kBackgroundAlpha = 0.3f;

  // The sliding panel (the screen's own rectangle when not set) and the
  // full-screen background.
  engine::Handle<engine::ui::RectTransform> m_panel;
  engine::Handle<engine::ui::Image> m_background;

  // The base's Show, then Open.
  void Show() override;
  // Starts the closing animation.
  void Hide() override;
  // Activates the screen and starts the opening animation.
  void Open();
  // Starts the closing animation.
  void Close();
  // Puts the panel just below its parent and remembers that position.
  void SetOutOfView();

  engine::Vector2 OutPosition() const { return m_outPosition; }

 private:
  engine::ui::RectTransform* Panel() const;
  engine::Task<void> Animate(engine::Vector2 from, engine::Vector2 to, float alphaFrom, float alphaTo, bool closing);
  void Apply(engine::Vector2 position, float alpha);

  engine::Vector2 m_outPosition;
  int m_animation = 0;  // the running animation; an older one stops
};

}  // namespace platform
