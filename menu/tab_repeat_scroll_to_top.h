#pragma once
// Tapping the open main tab again brings its grids to the top: the library
// grids jump at once, the calendar and the works grids scroll.

#include <vector>

#include "engine/event.h"
#include "engine/object.h"

namespace menu {

class ModelsScroll;
class TabToggles;

class TabRepeatScrollToTop : public engine::Component {
 public:
  std::vector<engine::Handle<ModelsScroll>> _scrolls1;
  engine::Handle<ModelsScroll> _dailyScroll;
  std::vector<engine::Handle<ModelsScroll>> _scrolls2;
  // Only the count is used: a larger tab is ignored.
  std::vector<engine::Handle<TabToggles>> _tabToggles;
  engine::Handle<TabToggles> _tabTogglesMain;
  // Where the library grids jump to.
  int setValue = 1;

  void OnTabRepeat(int tab);

 protected:
  void Start() override;
  void OnDestroy() override;

  engine::Subscriptions m_subscriptions;
};

}  // namespace menu
