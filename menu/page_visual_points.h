#pragma once
// Page dots for a VarnetScrollRect: one dot per page (none with fewer than
// two pages), each made from the dot template under this object; the
// current page's dot is opaque, the others half transparent, all in the
// current page's colour.

#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/ui/graphic.h"

namespace menu {

class VarnetScrollRect;

class PageVisualPoints : public engine::Component {
 public:
  engine::Handle<VarnetScrollRect> _varnetScrollRect;
  // The name of the dot's template (a graphic).
  std::string _point;
  // One colour per page.
  std::vector<engine::Color> Colors;

  // One dot per page of the pager.
  void ReInit();
  void OnSelectIndex(int index);

  const std::vector<engine::Handle<engine::GameObject>>& Points() const { return m_points; }

 protected:
  void Start() override;

 private:
  std::vector<engine::Handle<engine::GameObject>> m_points;
  engine::Subscriptions m_subscriptions;
};

}  // namespace menu
