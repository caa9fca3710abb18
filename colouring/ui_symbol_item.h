#pragma once
// UISymbolItem: one colour button of the palette: its colour, its number in
// black or white by the colour's brightness, a selection ring with a bigger
// number while selected, a progress ring and a finished mark, after which
// the button no longer responds.

#include "colouring/ui_action_item.h"
#include "engine/render/color.h"

namespace engine::ui {
class Text;
}

namespace colouring {

class UISymbolItem : public UIActionItem {
 public:
  static const engine::Color WhiteColor;
  static const engine::Color BlackColor;
  static const engine::Color SelectionLight;
  static const engine::Color SelectionDark;
  static const engine::Color SelectionBackgroundLight;
  static const engine::Color SelectionBackgroundDark;
  static constexpr int DEFAULT_FONT_SIZE = 60;
  static constexpr int SELECTED_FONT_SIZE = 78;

  void SetSymbol(LayerSymbolItem* symbol, int index) override;
  void SetSelectSymbol(bool isActive) override;
  // Fills the progress ring; at 1 the button is disabled and shows its
  // finished mark (or plays the completion animation while selected).
  void SetProgressSymbol(float progress);

  // Scene-set references.
  engine::Handle<engine::ui::Text> _numberText;
  engine::Handle<engine::ui::Image> m_finishedMain;
  engine::Handle<engine::ui::Image> m_finishedIcon;
  engine::Handle<engine::ui::Image> m_secondCircle;
  // The colour's completion animation, played on the object it names.
  engine::Handle<engine::GameObject> _animation;
  // The finished mark.
  engine::Handle<engine::GameObject> _finished;

  bool IsAnimationPlaying() const { return m_animationPlaying; }

 private:
  bool m_animationPlaying = false;
};

}  // namespace colouring
