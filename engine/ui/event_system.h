#pragma once
// Pointer events of the user interface.
//
// Each frame the EventSystem reads engine::Input: every touch is a pointer
// of its own (its finger id is the pointer id), and the mouse wheel is
// delivered as scroll events at the mouse position. A pointer is hit-tested
// through the GraphicRaycasters of the canvases, front to back in drawing
// order; an event goes to the first object, from the one hit up through its
// parents, with a component handling that kind of event.
//
// A press sends pointer-down and, to the drag handler found for it,
// initialize-potential-drag. Once the pointer has moved pixelDragThreshold
// pixels from where it went down, the drag begins: begin-drag, then a drag
// event for every movement; the pressed object gets its pointer-up at once
// if it is not the one dragging, and no click follows. Releasing sends
// pointer-up, a click when the press was released over the object it went
// down on without a drag, and end-drag. A cancelled touch sends pointer-up
// and end-drag but no click. Enter and exit follow the object under each
// touch.
//
// Disabling the EventSystem (SetEnabled(false)) stops all of this at once:
// running drags receive their end-drag, hovered objects their exit, and
// nothing else arrives until it is enabled again; touches that were down
// while it was off are ignored until they lift.

#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class BaseRaycaster;
class Canvas;
class Graphic;
class EventSystem;

struct RaycastResult {
  Handle<GameObject> gameObject;
  Handle<BaseRaycaster> module;
  Handle<Graphic> graphic;
  float distance = 0;
  int depth = 0;
  int sortingOrder = 0;
  Vector3 worldPosition;
  Vector2 screenPosition;
  bool isValid() const { return gameObject.get() != nullptr; }
  void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* system = nullptr);
  virtual ~BaseEventData() = default;
  EventSystem* eventSystem() const;
  // Marks the event as handled.
  void Use() { m_used = true; }
  bool used() const { return m_used; }
  void Reset() { m_used = false; }

 private:
  Handle<EventSystem> m_system;
  bool m_used = false;
};

class PointerEventData : public BaseEventData {
 public:
  enum class InputButton { Left = 0, Right = 1, Middle = 2 };

  using BaseEventData::BaseEventData;

  int pointerId = 0;
  InputButton button = InputButton::Left;
  Vector2 position;       // screen pixels, origin bottom-left
  Vector2 delta;          // movement since the last frame
  Vector2 pressPosition;  // where it went down
  Vector2 scrollDelta;
  float clickTime = 0;
  int clickCount = 0;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  bool dragging = false;

  Handle<GameObject> pointerEnter;     // the object under the pointer (enter sent)
  Handle<GameObject> pointerPress;     // the object that took the press
  Handle<GameObject> lastPress;
  Handle<GameObject> rawPointerPress;  // the object hit at the press
  Handle<GameObject> pointerDrag;      // the object receiving the drag
  std::vector<Handle<GameObject>> hovered;
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;

  // The camera of the canvas hit now / at the press (null for overlays).
  Camera* enterEventCamera() const;
  Camera* pressEventCamera() const;

  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
  bool IsScrolling() const { return scrollDelta.sqrMagnitude() > 0; }
};

// Handler interfaces: a component implements the kinds it handles.
class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnScroll(PointerEventData& eventData) = 0;
};

// Delivering an event to the handlers of an object.
struct ExecuteEvents {
  template <class H>
  using Function = void (H::*)(PointerEventData&);

  // Calls the handler on every active, enabled component of `target` that
  // implements H. True when there was one.
  template <class H>
  static bool Execute(GameObject* target, PointerEventData& data, Function<H> fn);
  // The first of `root` and its parents with such a handler receives it;
  // returns that object (or null).
  template <class H>
  static GameObject* ExecuteHierarchy(GameObject* root, PointerEventData& data, Function<H> fn);
  // The first of `root` and its parents with an active H handler.
  template <class H>
  static GameObject* GetEventHandler(GameObject* root);
  template <class H>
  static bool CanHandle(GameObject* object);

  // The usual functions, for brevity.
  static constexpr Function<IPointerEnterHandler> pointerEnterHandler = &IPointerEnterHandler::OnPointerEnter;
  static constexpr Function<IPointerExitHandler> pointerExitHandler = &IPointerExitHandler::OnPointerExit;
  static constexpr Function<IPointerDownHandler> pointerDownHandler = &IPointerDownHandler::OnPointerDown;
  static constexpr Function<IPointerUpHandler> pointerUpHandler = &IPointerUpHandler::OnPointerUp;
  static constexpr Function<IPointerClickHandler> pointerClickHandler = &IPointerClickHandler::OnPointerClick;
  static constexpr Function<IInitializePotentialDragHandler> initializePotentialDrag =
      &IInitializePotentialDragHandler::OnInitializePotentialDrag;
  static constexpr Function<IBeginDragHandler> beginDragHandler = &IBeginDragHandler::OnBeginDrag;
  static constexpr Function<IDragHandler> dragHandler = &IDragHandler::OnDrag;
  static constexpr Function<IEndDragHandler> endDragHandler = &IEndDragHandler::OnEndDrag;
  static constexpr Function<IScrollHandler> scrollHandler = &IScrollHandler::OnScroll;
};

// Finds what a pointer hits on one canvas (or in one world).
class BaseRaycaster : public UIBehaviour {
 public:
  virtual void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
  virtual Camera* eventCamera() const { return nullptr; }
  // Where its results rank given the canvases in drawing order (a higher
  // index is in front); -1 when it draws nothing this frame.
  virtual int SortIndex(const std::vector<Canvas*>& drawOrder) const = 0;

  // The enabled raycasters of the App's world.
  static const std::vector<BaseRaycaster*>& all();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Hit-tests the graphics of the canvas on its object: raycast targets whose
// rectangle holds the point, inside every mask above them, under canvas
// groups that block raycasts.
class GraphicRaycaster : public BaseRaycaster {
 public:
  void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
  Camera* eventCamera() const override;
  int SortIndex(const std::vector<Canvas*>& drawOrder) const override;
  Canvas* canvas() const;
};

class EventSystem : public UIBehaviour {
 public:
  EventSystem();
  ~EventSystem() override;

  // The event system in use in the App's world: the last one enabled that
  // is still enabled.
  static EventSystem* current();

  // Pixels a press must move before a drag begins.
  int pixelDragThreshold() const { return m_pixelDragThreshold; }
  void SetPixelDragThreshold(int px) { m_pixelDragThreshold = px < 0 ? 0 : px; }

  // Every hit at the pointer's position, front first.
  void RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& raycastResults);
  // A pointer (touch id; -1 the mouse) is over a UI object.
  bool IsPointerOverGameObject(int pointerId = -1) const;
  // The pointer's data while it is down (null otherwise).
  const PointerEventData* GetPointerData(int pointerId) const;

  // Reads input and delivers this frame's events (Update does it).
  void Process();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Pointer;
  std::shared_ptr<Pointer> GetPointer(int id, bool& created);
  void ProcessPress(Pointer& p, bool pressed, bool released, bool cancelled);
  void ProcessMove(PointerEventData& data);
  void ProcessDrag(PointerEventData& data);
  void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget);
  void ReleaseAll();
  // Hit-tests the pointer against the canvases in `order` (this frame's drawing order).
  void Hit(const std::vector<Canvas*>& order, PointerEventData& data);
  void RaycastWith(const std::vector<Canvas*>& order, PointerEventData& data, std::vector<RaycastResult>& out);

  int m_pixelDragThreshold = 10;
  std::vector<std::shared_ptr<Pointer>> m_pointers;
  std::unique_ptr<PointerEventData> m_mouse;
  std::vector<RaycastResult> m_raycastResults;
};

// ---- templates ----

template <class H>
bool ExecuteEvents::Execute(GameObject* target, PointerEventData& data, Function<H> fn) {
  if (!target || target->IsDestroyed()) return false;
  // Handlers may add, remove or destroy components: work on a snapshot.
  std::vector<std::weak_ptr<Component>> snapshot;
  for (const auto& c : target->components())
    if (dynamic_cast<H*>(c.get())) snapshot.push_back(c);
  bool handled = false;
  for (auto& w : snapshot) {
    auto c = w.lock();
    if (!c || c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c.get())) {
      (h->*fn)(data);
      handled = true;
    }
  }
  return handled;
}

template <class H>
bool ExecuteEvents::CanHandle(GameObject* object) {
  if (!object || object->IsDestroyed()) return false;
  for (const auto& c : object->components())
    if (dynamic_cast<H*>(c.get()) && !c->IsDestroyed() && c->isActiveAndEnabled()) return true;
  return false;
}

template <class H>
GameObject* ExecuteEvents::GetEventHandler(GameObject* root) {
  for (GameObject* o = root; o; o = o->parent())
    if (CanHandle<H>(o)) return o;
  return nullptr;
}

template <class H>
GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* root, PointerEventData& data, Function<H> fn) {
  for (GameObject* o = root; o; o = o->parent()) {
    auto keep = Ref(o);
    if (Execute<H>(o, data, fn)) return keep.get() ? o : nullptr;
    if (!keep.get()) return nullptr;
  }
  return nullptr;
}

}  // namespace engine::ui
