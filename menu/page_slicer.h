#pragma once
// A tab-driven horizontal pager: the pages side by side in a container,
// slid to the chosen tab's page (PageSlicer), each page placed by its
// position among its siblings (PageUI).

#include "core/world_value.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "engine/ui/rect_transform.h"

namespace menu {

class TabToggles;

class PageSlicer : public engine::Component {
 public:
  engine::Handle<TabToggles> toggleGroup;
  // The container holding the pages.
  engine::Handle<engine::ui::RectTransform> _windowsContainer;

  static inline core::WorldValue<struct SlicerCountWindowsTag, float> _COUNT_WINDOWS{3};
  static inline core::WorldValue<struct SlicerWindowSizeTag, float> _WINDOW_SIZE{768};
  // Its own last page, kept for the run.
  static inline core::WorldValue<struct SlicerLastPageTag, int> lastPage{0};
  static float _LEFT_WINDOW() { return _WINDOW_SIZE * (_COUNT_WINDOWS - 1) * 0.5f; }

  // The bar's OnToggle: slides to the page.
  void OnSetState(int state);
  // Shows the page at once.
  void SetStateForce(int state);
  void ApplyPage(int state);
  void UpdateVariables();

  bool Sliding() const { return m_sliding; }

 protected:
  void Awake() override;

 private:
  engine::Task<void> AfterCreation();
  engine::Task<void> Slide(float target, int generation);

  engine::Subscription m_toggle;
  bool m_sliding = false;
  int m_slideGeneration = 0;
};

class PageUI : public engine::Component {
 public:
  // The rectangle whose width is one page.
  engine::Handle<engine::ui::RectTransform> _sizeTransform;
  int pageCount = 3;

 protected:
  void Start() override;
};

}  // namespace menu
