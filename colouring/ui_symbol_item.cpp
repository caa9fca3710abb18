#include "colouring/ui_symbol_item.h"

#include <string>

#include "colouring/layer_symbol_item.h"
#include "colouring/ui_symbol_animation.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace colouring {

const engine::Color UISymbolItem::WhiteColor{1, 1, 1, 1};
const engine::Color UISymbolItem::BlackColor{0, 0, 0, 1};
const engine::Color UISymbolItem::SelectionLight{1, 1, 1, 0.4f};
const engine::Color UISymbolItem::SelectionDark{0, 0, 0, 0.18f};
const engine::Color UISymbolItem::SelectionBackgroundLight{1, 1, 1, 1};
const engine::Color UISymbolItem::SelectionBackgroundDark{0, 0, 0, 1};

namespace {
void Show(const engine::Handle<engine::ui::Image>& image, bool visible) {
  if (auto* i = image.get()) i->gameObject()->SetActive(visible);
}
bool Shown(const engine::Handle<engine::ui::Image>& image) {
  auto* i = image.get();
  return i && i->gameObject()->activeInHierarchy();
}
void Tint(const engine::Handle<engine::ui::Image>& image, const engine::Color& color) {
  if (auto* i = image.get()) i->SetColor(color);
}
}  // namespace

bool UISymbolItem::IsLight(const engine::Color& c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b > 0.6f; }

bool UISymbolItem::IsAnimationPlaying() const {
  auto* animation = _animation.get();
  return animation && animation->isPlaying();
}

void UISymbolItem::Awake() {
  // The ring and the bigger number show only while the colour is selected.
  Show(m_selectionMain, _isActive);
  if (auto* text = _numberText.get()) text->SetFontSize(_isActive ? SELECTED_FONT_SIZE : DEFAULT_FONT_SIZE);
}

void UISymbolItem::SetSymbol(LayerSymbolItem* symbol, int index) {
  UIActionItem::SetSymbol(symbol, index);
  if (auto* text = _numberText.get()) {
    text->SetText(std::to_string(index + 1));
    text->gameObject()->SetActive(true);
  }
  const engine::Color color = symbol ? symbol->Color : engine::Color::white();
  Tint(m_finishedMain, color);
  Tint(_backgroundImage, color);
  Tint(m_secondCircle, color);
  const bool light = IsLight(color);
  Tint(m_finishedIcon, light ? BlackColor : WhiteColor);
  if (auto* text = _numberText.get()) text->SetColor(light ? BlackColor : WhiteColor);
  Tint(m_selectionMain, light ? SelectionDark : SelectionLight);
  Tint(m_selectionBackground, light ? SelectionBackgroundDark : SelectionBackgroundLight);
}

void UISymbolItem::SetSelectSymbol(bool isActive) {
  UIActionItem::SetSelectSymbol(isActive);
  Show(m_selectionMain, isActive);
  if (auto* text = _numberText.get()) text->SetFontSize(_isActive ? SELECTED_FONT_SIZE : DEFAULT_FONT_SIZE);
}

void UISymbolItem::SetProgressSymbol(float progress) {
  if (auto* ring = m_selectionBackground.get()) ring->SetFillAmount(progress);
  if (!(progress >= 1)) return;
  _isActive = false;
  m_finished = true;
  m_click.Reset();
  if (auto* button = _button.get()) button->SetEnabled(false);
  engine::GameObject* finished = _finished.get();
  if (!Shown(m_selectionMain) && !IsAnimationPlaying()) {
    if (finished) finished->SetActive(true);
  } else if (!(finished && finished->activeSelf())) {
    if (auto* animation = _animation.get())
      animation->Play();
    else if (finished)
      finished->SetActive(true);
  }
}

}  // namespace colouring
