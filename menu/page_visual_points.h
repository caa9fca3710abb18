#pragma once
// Page dots for a VarnetScrollRect: one dot per page (none with fewer than
// two pages), copied from a template dot; the current page's dot is opaque,
// the others half transparent, all in the current page's colour.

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
  // The dot template (hidden itself; copies go next to it).
  engine::Handle<engine::GameObject> _point;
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
