#pragma once
// UIHint: the hint button on the palette's booster page. It shows the
// selected colour with its number and a badge with the hints the player
// holds ("+" at none). A press spends one hint and flies the camera to a
// piece that still needs the selected colour (GameManager::DoHintBonus);
// with no hints left it offers hints for a rewarded video (the hint-bonus
// window). The count is AppData::BonusHintCount, changed only through
// MainManager::ChangeBonus.

#include "colouring/ui_bonus_base.h"
#include "colouring/ui_symbol_animation.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/task.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace colouring {

class UIHint : public UIBonusBase {
 public:
  // The selected colour's number on a light colour, and on a dark one.
  static const engine::Color DarkText;
  static const engine::Color LightText;

  // Subscribes to the hint count's changes, shows the badge and refreshes.
  void Init() override;
  // Selects the first unfinished colour when none is selected, and refreshes.
  void Prepare() override;

  // The button's press handler.
  void UIHintAction();
  // Refreshes the badge and the selected colour; returns at once (the
  // colour follows once one is selected).
  void UpdateCounter();

  // The button's animation, played when a hint is used or won; may be unset.
  UISymbolAnimation* animation() const { return _animation.get(); }

  // Set by the template.
  engine::Handle<engine::GameObject> m_uiCount;
  engine::Handle<engine::ui::Text> m_uiCountText;
  engine::Handle<engine::ui::Image> m_selectedColor;
  engine::Handle<engine::ui::Text> m_selectedColorNumberText;
  engine::Handle<UISymbolAnimation> _animation;
  // Hides the selected colour's number.
  bool m_oneRawBooster = false;

 protected:
  void OnDestroy() override;

 private:
  // Shows the selected colour once the controller has one.
  engine::Task<void> UpdateSelectedColor();
  // The hint-bonus window's answer.
  void OnWatchedVideo(bool isSuccess, int bonusCount);
  void PlayAnimation();

  engine::Subscription m_bonusChanged;
  // Counts refreshes, so a refresh waiting for a selection gives way to a newer one.
  int m_refresh = 0;
};

}  // namespace colouring
