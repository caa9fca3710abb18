/*
 * Turns touches and wheel movement into calls on handler components. Enabled raycasters and event
 * systems are listed per world, and the last enabled system runs Process from Update. Process
 * refreshes the canvases, fixes one drawing order for the frame, lets go of pointers whose touch
 * vanished, and then takes each touch through hit test, press or release, hover and drag. Pointer
 * data lives in m_pointers from press to release and carries the press, drag and hover targets
 * between frames. Handlers may destroy objects or disable the system in the middle of an event, so
 * targets are read again through handles between calls.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/immediate_gui.h"
#include "engine/ui/detail/ui_system.h"

namespace engine::ui {

namespace {

// The raycasters and event systems of the App's world.
struct EventLists {
  // Kept in the order of enabling, which decides between hits that tie on canvas and depth.
  std::vector<BaseRaycaster*> raycasters;
  // The back of the list is the current system, so the order matters here.
  std::vector<EventSystem*> systems;
};

std::vector<BaseRaycaster*>& Raycasters() { return World().Get<EventLists>().raycasters; }
std::vector<EventSystem*>& Systems() { return World().Get<EventLists>().systems; }

// Takes a pointer to member so that one function serves both lists. It does nothing when the world
// has no lists or the item is not in them.
template <class T>
void Unlist(std::vector<T*> EventLists::*list, T* item) {
  if (auto* lists = World().Find<EventLists>()) std::erase(lists->*list, item);
}

Camera* CameraOf(const RaycastResult& r) {
  BaseRaycaster* module = r.module.get();
  return module ? module->eventCamera() : nullptr;
}

// Setting the same object again returns early, so lastPress is not overwritten with the current
// press.
void SetPress(PointerEventData& d, GameObject* press) {
  if (d.pointerPress == press) return;
  d.lastPress = d.pointerPress;
  d.pointerPress = press;
}

// The shared ancestor of two objects (either included), or null.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
  // Tries the whole parent chain of b for each step up from a, so the first match is the nearest
  // shared ancestor: for a label and an icon in one panel, the panel.
  for (GameObject* x = a; x; x = x->parent())
    for (GameObject* y = b; y; y = y->parent())
      if (x == y) return x;
  return nullptr;
}

bool GuiCovers(Vector2 position) {
  const ImmediateGui* gui = World().Find<ImmediateGui>();
  return gui && gui->Covers(position);
}

}  // namespace

BaseEventData::BaseEventData(EventSystem* system) : m_system(system) {}
EventSystem* BaseEventData::eventSystem() const { return m_system.get(); }

Camera* PointerEventData::enterEventCamera() const { return CameraOf(pointerCurrentRaycast); }
Camera* PointerEventData::pressEventCamera() const { return CameraOf(pointerPressRaycast); }

// ---- raycasters ----

const std::vector<BaseRaycaster*>& BaseRaycaster::all() { return Raycasters(); }

// Adds itself only once, since a second entry would make RaycastWith report every hit of this
// raycaster twice.
void BaseRaycaster::OnEnable() {
  auto& list = Raycasters();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void BaseRaycaster::OnDisable() { Unlist(&EventLists::raycasters, this); }

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

Camera* GraphicRaycaster::eventCamera() const {
  Canvas* c = canvas();
  return c ? c->eventCamera() : nullptr;
}

// The position of this canvas in the drawing order: third in the list gives 2. A missing canvas,
// or one not in the list, gives -1, and RaycastWith then skips this raycaster.
int GraphicRaycaster::SortIndex(const std::vector<Canvas*>& drawOrder) const {
  Canvas* c = canvas();
  if (!c) return -1;
  const auto it = std::find(drawOrder.begin(), drawOrder.end(), c);
  return it == drawOrder.end() ? -1 : static_cast<int>(it - drawOrder.begin());
}

// Appends to the list without clearing or sorting it; RaycastWith does both. Distance is not set
// and stays 0.
void GraphicRaycaster::Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
  Canvas* c = canvas();
  if (!c || !c->isActiveAndEnabled()) return;
  std::vector<detail::GraphicHit> hits;
  detail::RaycastCanvas(*c, eventData.position, hits);
  for (const auto& h : hits) {
    RaycastResult r;
    r.gameObject = Ref(h.graphic->gameObject());
    r.module = this;
    r.graphic = h.graphic;
    r.depth = h.depth;
    r.sortingOrder = c->sortingOrder();
    r.worldPosition = h.worldPosition;
    r.screenPosition = eventData.position;
    resultAppendList.push_back(std::move(r));
  }
}

// ---- EventSystem ----

struct EventSystem::Pointer {
  // Pointers are held by shared_ptr so that the data outlives its removal from m_pointers while an
  // event is still being delivered.
  explicit Pointer(EventSystem* system, int id) : data(system) { data.pointerId = id; }
  PointerEventData data;
};

EventSystem::EventSystem() = default;
// OnDisable may already have taken this system off the list; erasing again then finds nothing.
EventSystem::~EventSystem() { Unlist(&EventLists::systems, this); }

EventSystem* EventSystem::current() {
  auto& list = Systems();
  return list.empty() ? nullptr : list.back();
}

// Erasing before appending moves a system that is already listed to the back, which makes it
// current without a duplicate.
void EventSystem::OnEnable() {
  auto& list = Systems();
  std::erase(list, this);
  list.push_back(this);
  detail::EnsureHooks();
}

// Leaves the list first, so the end-drag and exit handlers run by ReleaseAll no longer find this
// system as current().
void EventSystem::OnDisable() {
  Unlist(&EventLists::systems, this);
  ReleaseAll();
}

void EventSystem::Update() {
  // Only the current event system delivers events.
  if (current() != this) return;
  Process();
}

void EventSystem::ReleaseAll() {
  // Nothing may stay half way: drags end, hovered objects are left.
  auto pointers = std::move(m_pointers);
  // A moved-from vector may hold anything valid, so it is emptied explicitly. Handlers called
  // below then find no pointers in this system.
  m_pointers.clear();
  for (auto& p : pointers) {
    PointerEventData& d = p->data;
    if (d.dragging) {
      if (GameObject* drag = d.pointerDrag.get()) ExecuteEvents::Execute(drag, d, ExecuteEvents::endDragHandler);
    }
    d.dragging = false;
    d.eligibleForClick = false;
    d.pointerDrag.reset();
    SetPress(d, nullptr);
    HandlePointerExitAndEnter(d, nullptr);
  }
  if (m_mouse) HandlePointerExitAndEnter(*m_mouse, nullptr);
}

// A new pointer is appended at the back, and Process relies on that when it drops an unwanted one
// with pop_back.
std::shared_ptr<EventSystem::Pointer> EventSystem::GetPointer(int id, bool& created) {
  for (auto& p : m_pointers)
    if (p->data.pointerId == id) {
      created = false;
      return p;
    }
  created = true;
  m_pointers.push_back(std::make_shared<Pointer>(this, id));
  return m_pointers.back();
}

// Asks every active raycaster whose canvas is drawn, tags its hits with the canvas's place in
// `order`, and sorts them all front first into `out`, whose old contents are dropped.
void EventSystem::RaycastWith(const std::vector<Canvas*>& order, PointerEventData& data,
                              std::vector<RaycastResult>& out) {
  out.clear();
  struct Ranked {
    int index;
    RaycastResult result;
  };
  std::vector<Ranked> ranked;
  std::vector<RaycastResult> part;
  // A copy, because a raycaster enabled or disabled during the loop changes the shared list.
  const std::vector<BaseRaycaster*> raycasters = Raycasters();
  for (BaseRaycaster* r : raycasters) {
    if (!r->IsActive()) continue;
    const int index = r->SortIndex(order);
    if (index < 0) continue;
    part.clear();
    r->Raycast(data, part);
    for (auto& h : part) ranked.push_back({index, std::move(h)});
  }
  // The canvas counts before depth: hits (index 2, depth 1), (0, 9) and (2, 5) come out as (2, 5),
  // (2, 1), (0, 9). Equal hits keep their order because the sort is stable.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.index != b.index) return a.index > b.index;
    return a.result.depth > b.result.depth;
  });
  for (auto& r : ranked) out.push_back(std::move(r.result));
}

// Can be called at any time, so it refreshes the canvases and the order itself instead of relying
// on those of Process.
void EventSystem::RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& raycastResults) {
  detail::UpdateCanvases();
  RaycastWith(detail::CanvasesInDrawOrder(), eventData, raycastResults);
}

// Keeps the front hit as the pointer's current target. With no hit the old one is cleared, so that
// events do not go to an object the pointer has left.
void EventSystem::Hit(const std::vector<Canvas*>& order, PointerEventData& data) {
  RaycastWith(order, data, m_raycastResults);
  if (m_raycastResults.empty())
    data.pointerCurrentRaycast.Clear();
  else
    data.pointerCurrentRaycast = m_raycastResults.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  if (pointerId == -1 && m_mouse) return m_mouse->pointerEnter.get() != nullptr;
  for (const auto& p : m_pointers)
    if (p->data.pointerId == pointerId) return p->data.pointerEnter.get() != nullptr;
  return false;
}

// The result points into the pointer's entry, which Process drops on release, so callers should
// not keep it across frames.
const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
  for (const auto& p : m_pointers)
    if (p->data.pointerId == pointerId) return &p->data;
  return nullptr;
}

void EventSystem::Process() {
  detail::UpdateCanvases();
  const std::vector<Canvas*> order = detail::CanvasesInDrawOrder();
  const std::vector<Touch> touches = Input::touches();

  // A pointer whose touch went away without an end is let go.
  for (std::size_t i = 0; i < m_pointers.size();) {
    // After an erase the next pointer moves into slot i, so i advances only when the pointer
    // stays.
    const int id = m_pointers[i]->data.pointerId;
    const bool present =
        std::any_of(touches.begin(), touches.end(), [id](const Touch& t) { return t.fingerId == id; });
    if (present) {
      ++i;
      continue;
    }
    // This copy keeps the data alive once the entry is erased. Erasing first means handlers no
    // longer find the pointer by its id.
    std::shared_ptr<Pointer> p = m_pointers[i];
    m_pointers.erase(m_pointers.begin() + static_cast<std::ptrdiff_t>(i));
    ProcessPress(*p, false, true, true);
  }

  for (const Touch& t : touches) {
    if (!isActiveAndEnabled()) return;  // a handler switched input off
    const bool pressed = t.phase == TouchPhase::Began;
    const bool cancelled = t.phase == TouchPhase::Canceled;
    const bool released = cancelled || t.phase == TouchPhase::Ended;
    // A touch that comes down on a window of the immediate-mode GUI is the
    // GUI's until it lifts.
    if (pressed && !GetPointerData(t.fingerId) && GuiCovers(t.position)) continue;
    // A touch that began on the immediate-mode GUI has no pointer, so in later frames one is
    // created here and dropped again just below.
    bool created = false;
    std::shared_ptr<Pointer> p = GetPointer(t.fingerId, created);
    if (created && !pressed) {
      // Went down while input was off (or before this system existed):
      // ignored until it lifts.
      m_pointers.pop_back();
      continue;
    }
    PointerEventData& d = p->data;
    // Clears only the used flag; press, drag and hover state must carry over from the last frame.
    d.Reset();
    d.button = PointerEventData::InputButton::Left;
    d.scrollDelta = Vector2::zero();
    if (pressed) {
      d.position = t.position;
      d.delta = Vector2::zero();
    } else {
      // Must come before the position is overwritten: moving from (100, 50) to (104, 53) gives a
      // delta of (4, 3).
      d.delta = t.position - d.position;
      d.position = t.position;
    }
    Hit(order, d);
    const int id = t.fingerId;
    // Removed before the release is delivered, so GetPointerData already returns null in the up,
    // click and end-drag handlers. `p` still holds the data for them.
    if (released) std::erase_if(m_pointers, [id](const std::shared_ptr<Pointer>& q) { return q->data.pointerId == id; });
    ProcessPress(*p, pressed, released, cancelled);
    if (!isActiveAndEnabled()) return;
    // A released touch gets no further move or drag event, even if it moved in this frame. On the
    // frame of a press the delta is zero, so ProcessDrag returns at once.
    if (!released) {
      ProcessMove(d);
      if (!isActiveAndEnabled()) return;
      ProcessDrag(d);
    }
  }

  const Vector2 wheel = Input::mouseScrollDelta();
  if (wheel.sqrMagnitude() > 0 && isActiveAndEnabled()) {
    // The mouse data is created at the first scroll and has id -1. It is kept outside m_pointers,
    // so the check for vanished touches does not remove it.
    if (!m_mouse) {
      m_mouse = std::make_unique<PointerEventData>(this);
      m_mouse->pointerId = -1;
    }
    PointerEventData& d = *m_mouse;
    d.Reset();
    d.delta = Input::mousePosition() - d.position;
    d.position = Input::mousePosition();
    d.scrollDelta = wheel;
    Hit(order, d);
    GameObject* over = d.pointerCurrentRaycast.gameObject.get();
    // The wheel goes to the nearest object with a scroll handler, from the one hit upwards, so a
    // list scrolls even when one of its rows is hit.
    if (GameObject* handler = ExecuteEvents::GetEventHandler<IScrollHandler>(over))
      ExecuteEvents::Execute(handler, d, ExecuteEvents::scrollHandler);
    // IsScrolling() must not stay true after the event is delivered.
    d.scrollDelta = Vector2::zero();
  }
}

// A press chooses the click and drag targets and stores them in the pointer; a release uses and
// clears them. A cancelled release differs only in sending no click.
void EventSystem::ProcessPress(Pointer& p, bool pressed, bool released, bool cancelled) {
  PointerEventData& d = p.data;
  GameObject* over = d.pointerCurrentRaycast.gameObject.get();
  if (pressed) {
    d.eligibleForClick = true;
    d.delta = Vector2::zero();
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    HandlePointerExitAndEnter(d, over);
    // Read again, because the enter and exit handlers just run may have destroyed the object.
    over = d.pointerCurrentRaycast.gameObject.get();
    GameObject* newPressed = ExecuteEvents::ExecuteHierarchy(over, d, ExecuteEvents::pointerDownHandler);
    // Without a pointer-down handler the nearest click handler counts as pressed, so an object
    // that handles only clicks can still be clicked.
    if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    const float now = Time::unscaledTime();
    if (newPressed && d.lastPress == newPressed && now - d.clickTime < 0.3f)
      ++d.clickCount;
    else
      d.clickCount = 1;
    d.clickTime = now;
    SetPress(d, newPressed);
    d.rawPointerPress = Ref(over);
    // Searched separately from the press target, so a button inside a scrolling list can take the
    // press while the list takes the drag.
    d.pointerDrag = Ref(ExecuteEvents::GetEventHandler<IDragHandler>(over));
    if (GameObject* drag = d.pointerDrag.get())
      ExecuteEvents::Execute(drag, d, ExecuteEvents::initializePotentialDrag);
  }
  if (released) {
    GameObject* press = d.pointerPress.get();
    if (press) ExecuteEvents::Execute(press, d, ExecuteEvents::pointerUpHandler);
    over = d.pointerCurrentRaycast.gameObject.get();
    // A click needs the click handler under the release point to be the pressed object. Pressing a
    // button's label and releasing over its icon still clicks if both lead up to that button.
    GameObject* upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    // Read again, since the pointer-up handler may have destroyed the pressed object.
    press = d.pointerPress.get();
    if (!cancelled && press && press == upHandler && d.eligibleForClick)
      ExecuteEvents::Execute(press, d, ExecuteEvents::pointerClickHandler);
    d.eligibleForClick = false;
    SetPress(d, nullptr);
    d.rawPointerPress.reset();
    // End-drag is sent before the drag state is cleared, so its handler still sees dragging and
    // pointerDrag set.
    if (d.dragging)
      if (GameObject* drag = d.pointerDrag.get()) ExecuteEvents::Execute(drag, d, ExecuteEvents::endDragHandler);
    d.dragging = false;
    d.pointerDrag.reset();
    // A lifted finger is over nothing.
    HandlePointerExitAndEnter(d, nullptr);
  }
}

void EventSystem::ProcessMove(PointerEventData& d) {
  HandlePointerExitAndEnter(d, d.pointerCurrentRaycast.gameObject.get());
}

void EventSystem::ProcessDrag(PointerEventData& d) {
  GameObject* drag = d.pointerDrag.get();
  if (!d.IsPointerMoving() || !drag) return;
  if (!d.dragging) {
    const float threshold = static_cast<float>(m_pixelDragThreshold);
    // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 100 and
    // starts the drag, while (6, 7) gives 85 and does not.
    if (!d.useDragThreshold || (d.pressPosition - d.position).sqrMagnitude() >= threshold * threshold) {
      ExecuteEvents::Execute(drag, d, ExecuteEvents::beginDragHandler);
      d.dragging = true;
    }
  }
  if (!d.dragging) return;
  // A drag is never also a click; a pressed object that is not the one
  // dragging is let go now.
  d.eligibleForClick = false;
  if (GameObject* press = d.pointerPress.get(); press && press != d.pointerDrag.get()) {
    ExecuteEvents::Execute(press, d, ExecuteEvents::pointerUpHandler);
    SetPress(d, nullptr);
    d.rawPointerPress.reset();
  }
  // Read again, because the handlers above may have destroyed the object or disabled the system,
  // which resets pointerDrag. The first drag event follows begin-drag in the same call.
  if (GameObject* target = d.pointerDrag.get()) ExecuteEvents::Execute(target, d, ExecuteEvents::dragHandler);
}

// Sends exit and enter only to the objects that differ between the old and new parent chains.
// Moving from a label to an icon in the same panel exits the label and enters the icon; the panel
// hears nothing.
void EventSystem::HandlePointerExitAndEnter(PointerEventData& d, GameObject* newEnter) {
  GameObject* oldEnter = d.pointerEnter.get();
  if (!newEnter || !oldEnter) {
    // With no new target, or when the old one is gone, every object still hovered gets its exit.
    // The list is moved out first, so a handler that comes back here does not send the exits
    // twice.
    auto hovered = std::move(d.hovered);
    d.hovered.clear();
    for (auto it = hovered.rbegin(); it != hovered.rend(); ++it)
      if (GameObject* h = it->get()) ExecuteEvents::Execute(h, d, ExecuteEvents::pointerExitHandler);
    d.pointerEnter.reset();
    if (!newEnter) return;
    oldEnter = nullptr;
  }
  if (oldEnter == newEnter) return;
  GameObject* common = oldEnter ? CommonRoot(oldEnter, newEnter) : nullptr;
  for (GameObject* t = oldEnter; t && t != common; t = t->parent()) {
    ExecuteEvents::Execute(t, d, ExecuteEvents::pointerExitHandler);
    // Taken off the list so that a later full exit does not reach it again.
    std::erase_if(d.hovered, [t](const Handle<GameObject>& h) { return h == t; });
  }
  d.pointerEnter = Ref(newEnter);
  // The chain is collected before any handler runs, since a handler may change parents. Enter goes
  // from the hit object outwards and stops below the shared ancestor.
  std::vector<GameObject*> entering;
  for (GameObject* t = newEnter; t && t != common; t = t->parent()) entering.push_back(t);
  for (GameObject* t : entering) {
    if (t->IsDestroyed()) continue;
    ExecuteEvents::Execute(t, d, ExecuteEvents::pointerEnterHandler);
    d.hovered.push_back(Ref(t));
  }
}

}  // namespace engine::ui
