#pragma once
// UIActionItem: the base of a palette button: the colour it shows, its index
// in the picture's colour order and its selection and progress rings.

#include "engine/event.h"
#include "engine/object.h"

namespace engine::ui {
class Button;
class Image;
}  // namespace engine::ui

namespace colouring {

class LayerSymbolItem;

class UIActionItem : public engine::Component {
 public:
  // Raised with the item's colour when it is pressed.
  engine::Event<LayerSymbolItem*> OnSelected;

  // Stores the colour and its index, copies _autoSelect into the colour and
  // listens to the button's click.
  virtual void SetSymbol(LayerSymbolItem* symbol, int index);
  virtual void SetSelectSymbol(bool isActive);
  // Raises OnSelected with the item's colour.
  virtual void SelectSymbol();

  int Index() const { return _index; }
  LayerSymbolItem* Symbol() const;
  bool IsActive() const { return _isActive; }

  // Scene-set references and values.
  engine::Handle<engine::ui::Button> _button;
  engine::Handle<engine::ui::Image> _backgroundImage;
  bool _autoSelect = true;
  engine::Handle<engine::ui::Image> m_selectionMain;        // the selection ring
  engine::Handle<engine::ui::Image> m_selectionBackground;  // the progress ring (radial fill)

 protected:
  void OnDisable() override;

  engine::Handle<LayerSymbolItem> _symbol;
  int _index = 0;
  bool _isActive = false;
  engine::Subscription m_click;
};

}  // namespace colouring
