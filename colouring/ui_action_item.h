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
  // The colour is the selected one.
  bool IsActive() const { return _isActive; }

  // Scene-set references and values.
  engine::Handle<engine::ui::Button> _button;
  engine::Handle<engine::ui::Image> _backgroundImage;
  bool _autoSelect = true;
  engine::Handle<engine::ui::Image> m_selectionMain;        // the selection ring
  engine::Handle<engine::ui::Image> m_selectionBackground;  // the progress ring (radial fill)

 protected:
  // The click listener is on the button while the item is enabled, shows a
  // colour and that colour is not finished.
  void OnEnable() override;
  void OnDisable() override;
  void Listen();

  engine::Handle<LayerSymbolItem> _symbol;
  int _index = 0;
  bool _isActive = false;
  // The colour is finished: the button no longer responds.
  bool m_finished = false;
  engine::Subscription m_click;
};

}  // namespace colouring
