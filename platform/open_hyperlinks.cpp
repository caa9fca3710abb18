/*
 * Makes the links of a text label react to the pointer: the link under it is recoloured each time
 * the hover changes, and a click reports its id and can open it as a URL. FindLink serves both
 * paths and maps a screen point to a link index, or -1. Hovering keeps two fields in step,
 * pCurrentLink and the colours saved from that link, which RestoreColors puts back and clears
 * together.
 */
#include "platform/open_hyperlinks.h"

#include "core/ddebug.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "native/class_names.h"
#include "native/host.h"

namespace platform {

void OpenHyperlinks::Awake() {
  if (auto* text = Label()) pCanvas = engine::Ref(text->canvas());
}

// Looks the text up again whenever the handle is empty, so callers must still expect null.
engine::ui::Text* OpenHyperlinks::Label() {
  if (!label) label = engine::Ref(gameObject()->GetComponent<engine::ui::Text>());
  return label.get();
}

int OpenHyperlinks::FindLink(engine::Vector2 screenPoint) {
  engine::ui::Text* text = Label();
  if (!text) return -1;
  auto* rect = text->rectTransform();
  if (!pCanvas) pCanvas = engine::Ref(text->canvas());
  const engine::ui::Canvas* canvas = pCanvas.get();
  // An overlay canvas is drawn straight in screen space, so its point conversions take a null
  // camera.
  const engine::Camera* pCamera =
      canvas && canvas->renderMode() != engine::ui::RenderMode::ScreenSpaceOverlay ? canvas->worldCamera() : nullptr;
  if (!rect || !engine::ui::RectTransformUtility::RectangleContainsScreenPoint(rect, screenPoint, pCamera)) return -1;
  engine::Vector2 local;
  if (!engine::ui::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint, pCamera, local))
    return -1;
  return text->FindLinkAt(local);
}

void OpenHyperlinks::RestoreColors() {
  engine::ui::Text* text = Label();
  if (text && pCurrentLink >= 0 && !pOriginalVertexColors.empty()) {
    const auto links = text->links();
    // The text may have changed since the hover began, so both the link index and the number of
    // saved colours are checked again.
    if (pCurrentLink < static_cast<int>(links.size())) {
      const auto& link = links[static_cast<std::size_t>(pCurrentLink)];
      // For a link over characters 10 to 12, saved entries 0 to 2 go back to them in order.
      for (int i = link.firstCharIdx, k = 0; i <= link.lastCharIdx && k < static_cast<int>(pOriginalVertexColors.size());
           ++i, ++k)
        text->SetCharacterVertexColors(i, pOriginalVertexColors[static_cast<std::size_t>(k)]);
    }
  }
  pOriginalVertexColors.clear();
  pCurrentLink = -1;
}

void OpenHyperlinks::LateUpdate() {
  const int link = FindLink(engine::Input::mousePosition());
  // Must come before the new link is coloured, which replaces the saved colours the old link still
  // needs.
  if (pCurrentLink != -1 && link != pCurrentLink) RestoreColors();
  if (link != -1 && link != pCurrentLink) {
    pCurrentLink = link;
    if (doesColorChangeOnHover)
      pOriginalVertexColors = SetLinkToColor(link, [this](int, int) { return hoverColor; });
  }
}

// Returns the colours from before the change, one entry per character of the link; empty for a bad
// index.
std::vector<engine::ui::VertexColors> OpenHyperlinks::SetLinkToColor(int linkIndex, const ColorFunction& color) {
  std::vector<engine::ui::VertexColors> saved;
  engine::ui::Text* text = Label();
  if (!text) return saved;
  const auto links = text->links();
  if (linkIndex < 0 || linkIndex >= static_cast<int>(links.size())) return saved;
  const auto& link = links[static_cast<std::size_t>(linkIndex)];
  for (int i = link.firstCharIdx; i <= link.lastCharIdx; ++i) {
    // Saved for invisible characters too, so that entry k always belongs to character firstCharIdx
    // + k when restoring.
    saved.push_back(text->CharacterVertexColors(i));
    if (!text->IsCharacterVisible(i)) continue;
    const int inLink = i - link.firstCharIdx;
    engine::ui::VertexColors colors;
    for (int v = 0; v < 4; ++v) colors[static_cast<std::size_t>(v)] = color(inLink, v);
    text->SetCharacterVertexColors(i, colors);
  }
  return saved;
}

void OpenHyperlinks::OnPointerClick(engine::ui::PointerEventData& eventData) {
  engine::ui::Text* text = Label();
  const int link = FindLink(eventData.position);
  if (!text || link == -1) return;
  // A copy, so a handler that changes the text cannot alter the id used for OpenURL below.
  const std::string id = text->links()[static_cast<std::size_t>(link)].id;
  OnHyperlinkClicked.Invoke(id);
  // Read after the handlers have run, so one of them can still switch the opening on or off for
  // this click.
  if (IsOpenHyperLink) native::GetHost()->CallStatic(native::classes::kBrowser, "OpenURL", id);
}

}  // namespace platform
