#pragma once
// The launch screen: fades the logo in, opens "Initializing", keeps the logo
// up for showTime, fades it and then the background out, and destroys its
// canvas. The component sits on the launch screen's canvas object, which
// survives the load it starts.

#include <string>

#include "engine/object.h"
#include "engine/task.h"

namespace engine::ui {
class Graphic;
}

namespace shell {

class SplashScreenLoader : public engine::Component {
 public:
  // Set by the template.
  engine::Handle<engine::ui::Graphic> logo;
  engine::Handle<engine::ui::Graphic> title;
  engine::Handle<engine::ui::Graphic> subtitle;
  engine::Handle<engine::ui::Graphic> bg;
  float hideTime = 0.4f;
  float hideBgTime = 0.1f;
  float showTime = 1.0f;
  engine::Handle<engine::GameObject> destroyCanvas;

  // The alpha factor of logo, title and subtitle (each gets its start alpha times it).
  float LogoFactor() const { return m_factor; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  void SetLogoAlpha(float factor);
  static engine::Task<void> Run(engine::Handle<SplashScreenLoader> self);

  float start_title = 1;
  float start_subtitle = 1;
  float start_logo = 1;
  float m_factor = 1;
};

}  // namespace shell
