#pragma once
// ScrollEnableIfNeed: switches a scroll view off when its content fits, and
// scrolls it to the top once the layout has settled (two frames after it
// starts). ScrollText adds fade gradients at the top and bottom edges that
// show while more text lies beyond them.

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/task.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace menu {

class ScrollEnableIfNeed : public engine::Component {
 public:
  // Raised once the start sequence is done.
  engine::Event<> OnStartEnded;

  // The scroll view's content is taller than this object's rectangle.
  bool IsNeedScroll();

  // The scroll view on the same object (found on first use).
  engine::ui::ScrollRect* ScrollView();
  engine::ui::RectTransform* OwnRect();

 protected:
  void Awake() override;
  void Start() override;
  // The creation step: looks up a content-size fitter among the children.
  virtual void OnCreated();

  engine::Handle<engine::ui::ScrollRect> m_scrollRect;
  engine::Handle<engine::ui::RectTransform> m_rect;
  engine::Handle<engine::ui::ContentSizeFitter> m_sizeFitter;

 private:
  engine::Task<void> StartSteps();
};

class ScrollText : public ScrollEnableIfNeed {
 public:
  engine::Handle<engine::ui::Graphic> m_topGrad;
  engine::Handle<engine::ui::Graphic> m_botGrad;

  // Shows both gradients exactly when the text scrolls: top clear, bottom opaque.
  void OnStartEndedHandler();
  // Each gradient fades out over the last tenth of the range toward its edge.
  void OnValueChanged(engine::Vector2 position);

 protected:
  void OnCreated() override;
  void OnDestroy() override;

 private:
  engine::Subscriptions m_subscriptions;
};

}  // namespace menu
