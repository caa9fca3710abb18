#pragma once
// Small user-interface components and helpers: the waiting button, a click
// relay, the on/off switch, the red error flash, visibility by platform and
// build, the looping fill animation, and object, timing and colour helpers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/task.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_mask.h"

namespace engine::ui {
class Button;
class Graphic;
class Image;
class RectTransform;
}  // namespace engine::ui

namespace core {

class ButtonWithWaiting : public engine::Component {
 public:
  engine::Handle<engine::GameObject> m_animationGO;
  engine::Handle<engine::GameObject> m_simpleGO;
  engine::Handle<engine::ui::Image> m_animationImage;
  engine::Handle<engine::ui::Button> m_button;

  void SetWaitingState(bool waiting);
  bool IsAnimating() const { return m_isAnimating; }

 protected:
  void Update() override;

 private:
  engine::ui::Button* GetButton();
  bool m_isAnimating = false;
};

class Click : public engine::Component,
              public engine::ui::IPointerDownHandler,
              public engine::ui::IPointerClickHandler {
 public:
  engine::Event<> onPointerDown;
  engine::Event<> onPointerClick;
  void OnPointerDown(engine::ui::PointerEventData&) override { onPointerDown.Invoke(); }
  void OnPointerClick(engine::ui::PointerEventData&) override { onPointerClick.Invoke(); }
};

class Switcher : public engine::Component {
 public:
  float m_switchDelta = 100;
  engine::Handle<engine::ui::RectTransform> m_pointer;
  engine::Handle<engine::ui::Graphic> m_background;
  engine::Color m_onColor{0, 1, 0, 1};
  engine::Color m_offColor{0.5f, 0.5f, 0.5f, 1};

  bool Value() const { return m_value; }
  void UpdateState(bool value, bool fast);
  // For a button's click.
  void UpdadeStateClick();
  bool IsSliding() const { return m_sliding; }

 private:
  void Place();
  void StartSlide();
  engine::Task<void> Slide(std::uint32_t run);
  bool m_value = false;
  bool m_sliding = false;
  std::uint32_t m_slideRun = 0;  // the latest slide; an older one stops at its next frame
};

class AutoFadeImage : public engine::Component {
 public:
  static inline const engine::Color DEFAULT_COLOR{1, 0, 0, 0};
  static inline const engine::Color ERROR_COLOR{1, 0, 0, 0.5f};
  engine::Handle<engine::ui::Image> m_image;

  void OnErrorOccurred();

 private:
  engine::Task<void> Fade(std::uint32_t run);
  engine::ui::Image* GetImage();
  std::uint32_t m_fadeRun = 0;  // the latest fade; an older one stops at its next frame
};

// Stretches with another rectangle: moves down and shrinks by that
// rectangle's height (plus the start offset of topOfParent), scaled by the
// alpha of precentAlpha, easing halfway each frame.
class FollowRect : public engine::Component {
 public:
  engine::Handle<engine::ui::RectTransform> followObject;
  engine::Handle<engine::ui::RectTransform> topOfParent;
  engine::Handle<engine::ui::Graphic> precentAlpha;

 protected:
  void Start() override;

 private:
  engine::Task<void> Follow();
};

// A mask that gives each masked graphic a material of its own.
class MyUIMask : public engine::ui::Mask {
 public:
  bool useAlpha = false;  // not read
  std::shared_ptr<engine::Material> GetModifiedMaterial(const std::shared_ptr<engine::Material>& baseMaterial) override;
};

class DisableGoByType : public engine::Component {
 public:
  enum class ActiveType : std::uint8_t {
    None = 0,
    Vibration = 1,
    TestBrokenSaves = 2,
    DisableStatusBar = 3,
    DisableAndroid = 4,
    DisableIos = 5,
    Always = 6,
    Never = 7,
    DisableOnRealease = 8,
  };
  ActiveType m_type = ActiveType::None;
  engine::Handle<engine::GameObject> m_targetGO;  // none: its own object

  // Whether the target is shown for a type; nothing for None. Vibration asks
  // CoreHooks::vibrationAvailable.
  static std::optional<bool> ShownFor(ActiveType type);

 protected:
  void Awake() override;
};

class WaitAnimate : public engine::Component {
 public:
  float value = 0;
  float vector = 1;
  engine::Handle<engine::ui::Image> image;

 protected:
  void Start() override;
  void Update() override;
};

struct SceneObjectTools {
  // A new object of the named template under `parent`: scale 1, position 0
  // when asked, the parent's layer, active. Null for an unknown template.
  static engine::GameObject* InstantiateSceneObject(std::string_view templateName, engine::Transform* parent,
                                                    bool resetPosition);
  // Calls `action` once per frame with the progress 0 .. < 1, growing by
  // max(0.0167, frame time) / time, then once with 1.
  static engine::Task<void> CycleAsync(float time, std::function<void(float)> action);
  // Every component of type T, active or not, in the loaded scenes.
  template <class T>
  static std::vector<T*> FindObjectsOfTypeAll() {
    return engine::FindObjectsOfType<T>(true);
  }
};

struct ComponentExtensions {
  // Invokes `action` after `delay` seconds (whole milliseconds); its
  // exception is logged.
  static void InvokeAction(const engine::Component* component, std::function<void()> action, float delay);
};

struct ColorsExtensions {
  static engine::Color GetWithAlpha(engine::Color color, float alpha) {
    color.a = alpha;
    return color;
  }
};

}  // namespace core
