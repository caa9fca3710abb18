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
#include "shell/languaged_text.h"
#include "shell/windows_manager.h"

namespace app::build {

// The windows' colours.
namespace palette {
inline const engine::Color kDim{0, 0, 0, 0.6f};
inline const engine::Color kInk{0.13f, 0.13f, 0.15f, 1};
inline const engine::Color kAccent{0.98f, 0.55f, 0.13f, 1};
inline const engine::Color kSoft{0.99f, 0.93f, 0.84f, 1};
inline const engine::Color kWhite{1, 1, 1, 1};
}  // namespace palette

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

// The template name of a window class: "Windows/" + the class name.
inline std::string WindowTemplate(const char* className) {
  return std::string(shell::WindowsManager::RESOURCE_FOLDER) + className;
}

// A wrapping label that shows a key's text in the player's language.
inline engine::ui::Text* Localized(engine::GameObject* object, shell::LocalizeKeys key, int size,
                                   engine::Color color) {
  auto* label = Label(object, "", size, color);
  label->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
  auto* text = object->AddComponent<shell::LanguagedText>();
  text->key = key;
  return label;
}

}  // namespace app::build
