#pragma once
// The button that offers new catalogue content: shown when a catalogue update
// arrives once the player has left the menu (or a new session began) while
// the library's first tab is open; a click reloads the grids in order with
// input locked and scrolls each to the top.

#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"

namespace engine::ui {
class Button;
class Graphic;
}  // namespace engine::ui

namespace menu {

class ModelsScroll;
class TabToggles;

class NewContentButton : public engine::Component {
 public:
  std::vector<engine::Handle<ModelsScroll>> _updatableScrolls;
  engine::Handle<TabToggles> _pageToggles;

  // Draws or hides every graphic under the button (it keeps its place).
  void ActivateGraphics(bool value);
  bool IsActiveState() const { return _isActiveState; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnWorksUpdatedHandler();
  void OnToggleHander(int index);
  void OnClick();
  engine::Task<void> ReloadGrids();

  engine::Handle<engine::ui::Button> m_button;
  std::vector<engine::Handle<engine::ui::Graphic>> m_graphics;
  bool m_graphicsFound = false;
  bool _isActiveState = false;
  engine::Subscriptions m_subscriptions;
};

}  // namespace menu
