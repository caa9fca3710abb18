#include "colouring/ui_hint.h"

#include <string>

#include "colouring/game_manager.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/ui_symbol_animation.h"
#include "colouring/ui_symbol_item.h"
#include "core/app_data.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "engine/object.h"
#include "engine/scheduler.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "platform/event_manager.h"
#include "platform/premium_model_window.h"
#include "shell/main_manager.h"
#include "shell/windows_manager.h"

namespace colouring {
namespace {

bool CheatHint() {
  const core::GameConfig* config = core::GameConfig::Instance();
  return config && config->CheatHint;
}

shell::WindowsManager* Windows() {
  shell::MainManager* main = shell::MainManager::Instance();
  return main ? main->windowsManager.get() : nullptr;
}

}  // namespace

const engine::Color UIHint::DarkText{0, 0, 0, 0.5f};
const engine::Color UIHint::LightText{1, 1, 1, 1};

void UIHint::Init() {
  if (shell::MainManager* main = shell::MainManager::Instance())
    m_bonusChanged = main->OnBonusChanged.Subscribe([this](shell::BonusTypes, int, int) { UpdateCounter(); });
  if (auto* badge = m_uiCount.get()) badge->SetActive(true);
  UpdateCounter();
}

void UIHint::Prepare() {
  GameManager* game = GameManager::Instance();
  if (game && !game->CurrentSelectedSymbol()) game->SelectFirstUncompleteSymbol();
  UpdateCounter();
}

void UIHint::UpdateCounter() {
  if (auto* badge = m_uiCount.get()) badge->SetActive(true);
  if (auto* text = m_uiCountText.get()) {
    const int count = core::AppData::BonusHintCount();
    text->SetText(count <= 0 ? "+" : std::to_string(count));
  }
  StartTask(UpdateSelectedColor());
}

engine::Task<void> UIHint::UpdateSelectedColor() {
  const int refresh = ++m_refresh;
  auto self = engine::Ref(this);
  auto settled = [self, refresh] {
    if (!engine::Alive(self) || self->m_refresh != refresh) return true;
    GameManager* game = GameManager::Instance();
    return !game || game->CurrentSelectedSymbol() != nullptr;
  };
  GameManager* game = GameManager::Instance();
  if (!game || !game->CurrentSelectedSymbol()) {
    // Without a controller there is nothing to wait for; with one, the
    // colour follows its first selection.
    if (!game) co_return;
    co_await engine::Until(settled);
    if (!engine::Alive(self) || m_refresh != refresh) co_return;
    game = GameManager::Instance();
  }
  const LayerSymbolItem* symbol = game ? game->CurrentSelectedSymbol() : nullptr;
  if (!symbol) co_return;
  if (auto* image = m_selectedColor.get()) image->SetColor(symbol->Color);
  if (auto* number = m_selectedColorNumberText.get()) {
    number->gameObject()->SetActive(!m_oneRawBooster);
    if (!m_oneRawBooster) {
      number->SetText(std::to_string(symbol->Index + 1));
      number->SetColor(UISymbolItem::IsLight(symbol->Color) ? DarkText : LightText);
    }
  }
}

void UIHint::UIHintAction() {
  const int count = core::AppData::BonusHintCount();
  platform::EventManager::SendEvent(platform::EventToken::gamescreen_booster_hint_tapped,
                                    platform::EventArgs{{"count", std::to_string(count)}});
  const bool cheat = CheatHint();
  if (cheat || count > 0) {
    // A hint is spent only when it has a piece to show.
    GameManager* game = GameManager::Instance();
    if (!game || !game->HintTarget()) {
      core::DDebug::Log("Hint: no unfilled piece to show");
      return;
    }
    PlayAnimation();
    if (!cheat)
      if (shell::MainManager* main = shell::MainManager::Instance()) main->ChangeBonus(shell::BonusTypes::Hint, -1);
    game->StartTask(game->DoHintBonus());
    return;
  }

  shell::WindowsManager* windows = Windows();
  auto* window = windows ? windows->OpenWindow<platform::PremiumModelWindowBonus>("") : nullptr;
  if (!window) {
    core::DDebug::LogError("Hint: the hint-bonus window cannot be opened");
    return;
  }
  auto self = engine::Ref(this);
  window->Init(shell::BonusTypes::Hint,
               [self](bool isSuccess, int bonusCount) {
                 if (auto* hint = self.get()) {
                   hint->OnWatchedVideo(isSuccess, bonusCount);
                   return;
                 }
                 // The button went meanwhile: the reward is still paid.
                 if (shell::MainManager* main = shell::MainManager::Instance(); main && isSuccess)
                   main->ChangeBonus(shell::BonusTypes::Hint, bonusCount);
                 if (shell::WindowsManager* w = Windows()) w->CloseAll();
               },
               1);
}

void UIHint::OnWatchedVideo(bool isSuccess, int bonusCount) {
  PlayAnimation();
  if (shell::MainManager* main = shell::MainManager::Instance(); main && isSuccess)
    main->ChangeBonus(shell::BonusTypes::Hint, bonusCount);
  if (shell::WindowsManager* windows = Windows()) windows->CloseAll();
}

void UIHint::PlayAnimation() {
  if (auto* clip = _animation.get()) clip->Play();
}

void UIHint::OnDestroy() { m_bonusChanged.Reset(); }

}  // namespace colouring
