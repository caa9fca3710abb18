#pragma once
// Layout components that adapt a screen to the device: DeviceSpacing keeps a
// panel clear of the status bar and of the bottom system bar or the ad
// banner; the others scale or size rectangles by their parents, limits or
// the tablet rule.

#include <vector>

#include "engine/object.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/aspect_ratio_fitter.h"

namespace engine::ui {
class RectTransform;
class LayoutElement;
}  // namespace engine::ui

namespace core {

class DeviceSpacing : public engine::Component {
 public:
  static constexpr float MIN_TOP = 0;
  static constexpr float MIN_BOTTOM = 10;

  // Editor-set switches.
  bool top = false;
  bool bottom = false;
  bool onlySize = false;
  bool anchored = true;
  bool withBanner = true;
  bool m_isPivotDepending = false;

  // Lays the panel out again from its start state.
  void UpdateLayout();

 protected:
  void Start() override;

 private:
  engine::Handle<engine::ui::RectTransform> m_rt;
  engine::Handle<engine::ui::RectTransform> m_rootTr;
  engine::Handle<engine::ui::LayoutElement> m_layoutElement;
  float m_startPosition = 0;
  float m_startSize = 0;
};

class ScaleWithParentWidth : public engine::Component {
 public:
  bool autoInit = false;  // the editor's "auto"
  // Uniform scale = parent width / own width.
  void Init(engine::ui::RectTransform* parent);

 protected:
  void Start() override;
};

class AspectRatioFilterUpdateInStart : public engine::ui::AspectRatioFitter {
 protected:
  void Start() override;
};

class MaxLimitWidthRectTransform : public engine::Component {
 public:
  engine::Handle<engine::ui::RectTransform> limitTransform;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  void Check();
  engine::Handle<engine::ui::RectTransform> m_rt;
};

class Resizer : public engine::Component {
 public:
  float width = 0;
  float height = 0;
  std::vector<engine::Handle<engine::ui::RectTransform>> rects;

 protected:
  void Start() override;
};

}  // namespace core
