#pragma once
// Small helpers for building template trees.

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/render/font.h"
#include "engine/render/text_layout.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace app::build {

// A rectangle under `parent`: anchored between anchorMin and anchorMax with
// the given size and position (pixels of the reference resolution).
inline engine::ui::RectTransform* Rect(engine::GameObject* object, engine::Vector2 anchorMin, engine::Vector2 anchorMax,
                                       engine::Vector2 size = {0, 0}, engine::Vector2 position = {0, 0}) {
  auto* rt = static_cast<engine::ui::RectTransform*>(object->transform());
  rt->SetAnchors(anchorMin, anchorMax);
  rt->SetPivot({0.5f, 0.5f});
  rt->SetSizeDelta(size);
  rt->SetAnchoredPosition(position);
  return rt;
}

inline std::shared_ptr<engine::GameObject> Stretched(const std::string& name, engine::Transform* parent) {
  auto object = engine::ui::CreateUIObject(name, parent);
  Rect(object.get(), {0, 0}, {1, 1});
  return object;
}

inline engine::ui::Image* Fill(engine::GameObject* object, engine::Color color) {
  auto* image = object->AddComponent<engine::ui::Image>();
  image->SetColor(color);
  return image;
}

inline engine::ui::Text* Label(engine::GameObject* object, const std::string& text, int size, engine::Color color) {
  auto* label = object->AddComponent<engine::ui::Text>();
  label->SetFont(engine::Font::Default());
  label->SetText(text);
  label->SetFontSize(size);
  label->SetColor(color);
  label->SetAlignment(engine::TextAnchor::MiddleCenter);
  label->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  label->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  return label;
}

}  // namespace app::build
