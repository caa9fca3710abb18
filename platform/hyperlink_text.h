#pragma once
// HyperlinkText: a label that turns anchor elements, <a href="target">text</a>
// (the text may span one line break), into coloured, tappable links. Init
// shows the text with each anchor replaced by its text in HyperLinkColor and
// builds each link's tap areas, one rectangle per line it covers; a pointer
// released over one raises onHyperlinkClick with the link's target.

#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/render/rect.h"
#include "engine/task.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"

namespace platform {

class HyperlinkText : public engine::ui::Text,
                      public engine::ui::IPointerDownHandler,
                      public engine::ui::IPointerUpHandler {
 public:
  struct HyperLinkData {
    int StartIndex = 0;               // where the link starts in the shown text
    std::vector<engine::Rect> Rects;  // its tap areas, local units, one per line
    std::string Link;                 // the target
    std::string TargetString;         // the coloured link text as shown
    std::string ClearTarget;          // the link text without tags
  };

  engine::Color HyperLinkColor{0, 0.682f, 0.937f, 1};
  bool IsAutorebuild = false;
  bool IsArabian = false;

  engine::Event<std::string>& onHyperlinkClick() { return _linkClickEvent; }
  const std::vector<HyperLinkData>& HyperLinks() const { return _hyperLinks; }

  // Parses the anchors with their href targets and builds the tap areas now.
  void Init(const std::string& inputString);
  // The same, but the i-th anchor's target is links[i]; the tap areas are
  // built 0.1 s later.
  void Init(const std::string& inputString, const std::vector<std::string>& links);
  void RebuildRects();
  // The href target of an anchor element; "" when it has none.
  static std::string GetLink(const std::string& anchor);
  engine::Vector2 TextSize();

  void OnPointerDown(engine::ui::PointerEventData&) override {}
  void OnPointerUp(engine::ui::PointerEventData& eventData) override;

 private:
  void Parse(const std::string& inputString, const std::vector<std::string>* links);
  engine::Task<void> RebuildLater();

  std::string _inputString;
  std::vector<HyperLinkData> _hyperLinks;
  engine::Event<std::string> _linkClickEvent;
};

}  // namespace platform
