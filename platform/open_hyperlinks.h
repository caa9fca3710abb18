#pragma once
// OpenHyperlinks: on a rich-text label with <link="id">…</link> tags, paints
// the link under the pointer in hoverColor and reports a tapped link by its
// id (OnHyperlinkClicked), opening it as a URL when IsOpenHyperLink is set.

#include <functional>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"

namespace engine {
class Camera;
}
namespace engine::ui {
class Canvas;
}

namespace platform {

class OpenHyperlinks : public engine::Component, public engine::ui::IPointerClickHandler {
 public:
  engine::Event<std::string> OnHyperlinkClicked;
  bool IsOpenHyperLink = true;
  bool doesColorChangeOnHover = true;
  engine::Color hoverColor{0.23529412f, 0.47058824f, 1.0f, 1.0f};
  // The label; the one on the same object when not set.
  engine::Handle<engine::ui::Text> label;

  // The label in use (found on the same object when not set).
  engine::ui::Text* Label();

  bool isLinkHighlighted() const { return pCurrentLink != -1; }
  int CurrentLink() const { return pCurrentLink; }

  void OnPointerClick(engine::ui::PointerEventData& eventData) override;

  // Paints link `linkIndex` with color(character in the link, vertex) and
  // returns each character's colours from before.
  using ColorFunction = std::function<engine::Color(int charInLink, int vertex)>;
  std::vector<engine::ui::VertexColors> SetLinkToColor(int linkIndex, const ColorFunction& color);

  // The index of the link under a screen point, -1 for none.
  int FindLink(engine::Vector2 screenPoint);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void RestoreColors();

  engine::Handle<engine::ui::Canvas> pCanvas;
  int pCurrentLink = -1;
  std::vector<engine::ui::VertexColors> pOriginalVertexColors;
};

}  // namespace platform
