/*
 * Defines the two number colours, half-transparent black and opaque white, and drops the
 * hint-count subscription when the component is destroyed.
 */
#include "colouring/ui_hint.h"

namespace colouring {

const engine::Color UIHint::DarkText{0, 0, 0, 0.5f};
const engine::Color UIHint::LightText{1, 1, 1, 1};

void UIHint::Init() {}
void UIHint::Prepare() {}
void UIHint::UIHintAction() {}
void UIHint::UpdateCounter() {}
void UIHint::OnDestroy() { m_bonusChanged.Reset(); }
engine::Task<void> UIHint::UpdateSelectedColor() { co_return; }
void UIHint::OnWatchedVideo(bool, int) {}
void UIHint::PlayAnimation() {}

}  // namespace colouring
