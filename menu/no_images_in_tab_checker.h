#pragma once
// Empty-page screens over a grid: shown exactly when the grid's last list was
// empty (not before its first list). The in-progress variant picks its texts
// and icon by whether a second grid (the finished works) has pictures.

#include <memory>

#include "engine/event.h"
#include "engine/object.h"

namespace engine::ui {
class Image;
class Sprite;
class Text;
}  // namespace engine::ui

namespace menu {

class ModelsScroll;

class NoImagesInTabChecker : public engine::Component {
 public:
  engine::Handle<engine::GameObject> noImagesYetObject;

  virtual void SwitchNoImagesYetScreen();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  engine::Handle<ModelsScroll> _modelScroll;
  engine::Subscriptions m_subscriptions;
};

class NoImagesInTabCheckerForProgress : public NoImagesInTabChecker {
 public:
  engine::Handle<ModelsScroll> m_modelsScrollCompleted;
  engine::Handle<engine::ui::Text> m_textMain;
  engine::Handle<engine::ui::Text> m_textButton;
  engine::Handle<engine::ui::Image> m_icon;
  std::shared_ptr<engine::ui::Sprite> m_iconDefault;
  std::shared_ptr<engine::ui::Sprite> m_iconWithCompleted;

  void SwitchNoImagesYetScreen() override;

 protected:
  void Start() override;
};

}  // namespace menu
