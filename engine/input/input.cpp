/*
 * Turns SDL and injected input into per-frame state that the Input getters read. Both kinds of
 * event become a RawEvent and go through Push into a queue in the world's State; nothing changes
 * for the game until State::Update hands them to Apply in order. Apply answers false when an event
 * would hide an edge already shown in this frame, and Update then puts that event and the rest
 * back for the next one. The touch list is rebuilt at the end of Update, so touches change once
 * per frame. Getters and Push go through Attached, which hooks Update into the current App on
 * first use.
 */
#include "engine/input/input.h"

#include <SDL.h>

#include <bitset>
#include <memory>
#include <mutex>
#include <string>

#include "engine/app.h"
#include "engine/input/input_injector.h"
#include "engine/log.h"
#include "engine/slots.h"

namespace engine {

namespace {

// Where a finger comes from: its events carry an id of that source.
enum class Source : std::uint8_t { Injected, Sdl, Mouse };

// The mouse's fingers: the left button, and the Ctrl partner.
constexpr std::int64_t kMouseFinger = 0;
constexpr std::int64_t kMousePartner = 1;

// Mouse kinds carry the button in RawEvent::id, key kinds the KeyCode, and touch kinds the finger
// id of their source. ReleaseAll uses none of the other fields.
enum class Kind : std::uint8_t {
  KeyDown,
  KeyUp,
  MouseMove,
  MouseDown,
  MouseUp,
  Wheel,
  TouchDown,
  TouchMove,
  TouchUp,
  TouchCancel,
  ReleaseAll,
};

// The defaults let an event without a source or position, such as ReleaseAll, be written as just
// its kind. A lift with hasPosition false leaves the finger where it last was.
struct RawEvent {
  RawEvent(Kind k, Source s = Source::Injected, std::int64_t i = 0, Vector2 value = {}, bool hasPos = true)
      : kind(k), source(s), id(i), v(value), hasPosition(hasPos) {}
  Kind kind;
  Source source;
  std::int64_t id;  // key code, mouse button or finger of the source
  Vector2 v;        // position, or the wheel's movement
  bool hasPosition;
};

// One contact, identified by source and sourceId together, so SDL finger 0, injected finger 0 and
// the mouse's finger 0 stay apart. The game sees touch.fingerId instead, which is unique within
// the list.
struct Finger {
  Touch touch;
  Source source;
  std::int64_t sourceId;
  Vector2 framePosition;  // where it was at the start of the frame
};

// Matches the range 0 to 4 that FromSdlButton gives.
constexpr int kButtons = 5;
// Count stands one past the last key code, so each code can index the key bitsets directly.
constexpr int kKeys = static_cast<int>(KeyCode::Count);

// A lifted or cancelled finger stays in the list until the next Update so that the game sees its
// last phase; this tells it from one still down.
bool Live(const Finger& f) {
  return f.touch.phase != TouchPhase::Ended && f.touch.phase != TouchPhase::Canceled;
}

bool IsCtrl(int key) {
  return key == static_cast<int>(KeyCode::LeftControl) || key == static_cast<int>(KeyCode::RightControl);
}

struct State {
  // Guards the queue alone. The other fields are read and written without it.
  std::mutex queueMutex;
  std::vector<RawEvent> queue;

  std::vector<Finger> fingers;
  std::vector<Touch> touches;  // what touches() shows: the fingers of this frame
  std::vector<std::pair<Source, std::int64_t>> ignored;  // fingers refused while multi-touch is off
  bool multiTouch = true;

  Vector2 mouse;
  Vector2 scroll;
  // The plain set holds what is down now; the Down and Up sets hold this frame's edges and are
  // cleared at the start of Update.
  std::bitset<kButtons> buttons, buttonsDown, buttonsUp;
  std::bitset<kKeys> keys, keysDown, keysUp;
  // A touch that plays the mouse (holds button 0 and moves the pointer).
  bool mouseByTouch = false;
  Source mouseTouchSource = Source::Injected;
  std::int64_t mouseTouchId = 0;
  // Fixed when the second mouse finger begins, so a screen size change during the pinch doesn't
  // make that finger jump.
  Vector2 pinchCentre;

  Vector2 screen;

  // Update runs in the Input phase of the App whose world holds this state.
  bool attached = false;

  // Also finds fingers that lifted in this frame. Use FindLive when the finger must still be down.
  int Find(Source source, std::int64_t id) const {
    for (std::size_t i = 0; i < fingers.size(); ++i)
      if (fingers[i].source == source && fingers[i].sourceId == id) return static_cast<int>(i);
    return -1;
  }
  Finger* FindLive(Source source, std::int64_t id) {
    const int i = Find(source, id);
    return (i >= 0 && Live(fingers[i])) ? &fingers[i] : nullptr;
  }
  bool AnyLive() const {
    for (const Finger& f : fingers)
      if (Live(f)) return true;
    return false;
  }
  bool FingerIdUsed(int id) const {
    for (const Finger& f : fingers)
      if (f.touch.fingerId == id) return true;
    return false;
  }
  // Ids of fingers lifted in this frame count as used, so an id can't stand for two touches in one
  // list. With 0 and 2 taken the result is 1.
  int LowestFreeFingerId() const {
    int id = 0;
    while (FingerIdUsed(id)) ++id;
    return id;
  }
  bool IsIgnored(Source source, std::int64_t id) const {
    for (const auto& [s, i] : ignored)
      if (s == source && i == id) return true;
    return false;
  }
  bool DrivesMouse(Source source, std::int64_t id) const {
    return mouseByTouch && mouseTouchSource == source && mouseTouchId == id;
  }
  bool CtrlHeld() const {
    return keys[static_cast<int>(KeyCode::LeftControl)] || keys[static_cast<int>(KeyCode::RightControl)];
  }
  // With the centre at (400, 300), a mouse at (500, 350) puts the second finger at (300, 250).
  Vector2 Mirror(Vector2 p) const { return pinchCentre * 2.0f - p; }

  // ---- applying events; false means "not in this frame" ----

  bool TouchDown(Source source, std::int64_t id, Vector2 pos) {
    if (const int i = Find(source, id); i >= 0) {
      if (Live(fingers[i])) return true;  // already down
      return false;                         // its last lift shows first
    }
    if (IsIgnored(source, id)) return true;
    if (!multiTouch && AnyLive()) {
      // Remembered until its own lift, so its later events don't act as a new touch even if the
      // first finger has gone by then.
      ignored.emplace_back(source, id);
      return true;
    }
    // A touch takes over button 0 only when nobody holds it. The mouse's own fingers are left out
    // because the MouseDown case has already set the button.
    const bool pressMouse = source != Source::Mouse && !buttons[0];
    if (pressMouse && buttonsUp[0]) return false;  // keep the button's release and press apart
    int fingerId = -1;
    // An injected finger keeps its number if it is free and in range. SDL ids can be large or
    // arbitrary, so those fingers get the lowest free number instead.
    if (source == Source::Injected && id >= 0 && id < (1 << 30) && !FingerIdUsed(static_cast<int>(id)))
      fingerId = static_cast<int>(id);
    if (fingerId < 0) fingerId = LowestFreeFingerId();
    Finger f;
    f.touch = Touch{fingerId, pos, Vector2{}, TouchPhase::Began};
    f.source = source;
    f.sourceId = id;
    f.framePosition = pos;
    fingers.push_back(f);
    if (pressMouse) {
      mouseByTouch = true;
      mouseTouchSource = source;
      mouseTouchId = id;
      buttons[0] = true;
      buttonsDown[0] = true;
      mouse = pos;
    }
    return true;
  }

  // The delta is measured from the start of the frame, not from the previous event: starting at x
  // = 10, moves to 14 and then 20 give 10. Coming back to the starting point gives Stationary. A
  // finger that began in this frame keeps Began and a zero delta, and just its position follows.
  void TouchMove(Source source, std::int64_t id, Vector2 pos) {
    Finger* f = FindLive(source, id);
    if (!f) return;
    f->touch.position = pos;
    if (f->touch.phase != TouchPhase::Began) {
      f->touch.deltaPosition = pos - f->framePosition;
      f->touch.phase = pos == f->framePosition ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    if (DrivesMouse(source, id)) mouse = pos;
  }

  // Lifts or cancels a finger; a null pos keeps its last position and delta. Ends for unknown or
  // already lifted fingers are consumed without effect, which also covers lifts that arrive after
  // ReleaseAll.
  bool TouchEnd(Source source, std::int64_t id, const Vector2* pos, bool cancel) {
    if (IsIgnored(source, id)) {
      std::erase(ignored, std::pair{source, id});
      return true;
    }
    Finger* f = FindLive(source, id);
    if (!f) return true;
    // Ending it now would overwrite Began before the game has seen it, so the lift waits a frame.
    if (f->touch.phase == TouchPhase::Began) return false;
    if (pos) {
      f->touch.position = *pos;
      f->touch.deltaPosition = *pos - f->framePosition;
    }
    f->touch.phase = cancel ? TouchPhase::Canceled : TouchPhase::Ended;
    // The button goes up with the touch that pressed it. Other fingers still down don't take it
    // over; the next new touch can press it again.
    if (DrivesMouse(source, id)) {
      mouseByTouch = false;
      buttons[0] = false;
      buttonsUp[0] = true;
      if (pos) mouse = *pos;
    }
    return true;
  }

  bool BeganThisFrame(Source source, std::int64_t id) const {
    const int i = Find(source, id);
    return i >= 0 && fingers[i].touch.phase == TouchPhase::Began;
  }

  // Expects the mouse position to be up to date, and no entry for the second finger in the list,
  // since the result of TouchDown isn't looked at. Without a known screen size the centre is the
  // mouse itself, so both fingers start on the same point.
  void BeginPartner() {
    pinchCentre = (screen.x > 0 && screen.y > 0) ? screen * 0.5f : mouse;
    TouchDown(Source::Mouse, kMousePartner, Mirror(mouse));
  }

  // Returning true means the event is used up, including when it is dropped as a duplicate or out
  // of range. Each false return has to come before the event changes any state, because the same
  // event is applied again in the next frame.
  bool Apply(const RawEvent& e) {
    // Meaningful for key and button events only; touch events use the full 64-bit id.
    const int code = static_cast<int>(e.id);
    switch (e.kind) {
      case Kind::KeyDown: {
        if (code <= 0 || code >= kKeys) return true;
        if (keys[code]) return true;
        // The key went up in this frame. A press now would show both edges at once and lose the
        // gap between the strokes.
        if (keysUp[code]) return false;
        const bool addPartner = IsCtrl(code) && multiTouch && !mouseByTouch && FindLive(Source::Mouse, kMouseFinger) &&
                                !FindLive(Source::Mouse, kMousePartner);
        if (addPartner && Find(Source::Mouse, kMousePartner) >= 0) return false;  // its lift shows first
        keys[code] = true;
        keysDown[code] = true;
        if (addPartner) BeginPartner();
        return true;
      }
      case Kind::KeyUp: {
        if (code <= 0 || code >= kKeys) return true;
        if (!keys[code]) return true;
        if (keysDown[code]) return false;
        // Read while this key's own bit is still set, so both bits set means the other Ctrl is
        // still held and the second finger must stay.
        const bool otherCtrl = IsCtrl(code) && keys[static_cast<int>(KeyCode::LeftControl)] &&
                               keys[static_cast<int>(KeyCode::RightControl)];
        const bool liftPartner = IsCtrl(code) && !otherCtrl && FindLive(Source::Mouse, kMousePartner);
        // Checked apart from the key's own edge: with Ctrl held from an earlier frame, the second
        // finger may have begun in this one through a mouse press.
        if (liftPartner && BeganThisFrame(Source::Mouse, kMousePartner)) return false;
        keys[code] = false;
        keysUp[code] = true;
        if (liftPartner) {
          const Vector2 at = Mirror(mouse);
          TouchEnd(Source::Mouse, kMousePartner, &at, false);
        }
        return true;
      }
      // Mouse events use Source::Mouse for their fingers whatever the event's own source, so SDL
      // and injected mouse events drive the same pointer. The two moves do nothing for a finger
      // that isn't down.
      case Kind::MouseMove:
        mouse = e.v;
        TouchMove(Source::Mouse, kMouseFinger, e.v);
        TouchMove(Source::Mouse, kMousePartner, Mirror(e.v));
        return true;
      case Kind::MouseDown: {
        if (code < 0 || code >= kButtons) return true;
        // Already held, by the mouse or by a touch playing it: just the pointer moves, with no
        // second press edge.
        if (buttons[code]) {
          mouse = e.v;
          return true;
        }
        if (buttonsUp[code]) return false;
        if (code == 0 && (Find(Source::Mouse, kMouseFinger) >= 0 || Find(Source::Mouse, kMousePartner) >= 0))
          return false;  // the last click's fingers lift first
        mouse = e.v;
        buttons[code] = true;
        buttonsDown[code] = true;
        if (code == 0) {
          TouchDown(Source::Mouse, kMouseFinger, e.v);
          if (CtrlHeld() && multiTouch && FindLive(Source::Mouse, kMouseFinger)) BeginPartner();
        }
        return true;
      }
      case Kind::MouseUp: {
        if (code < 0 || code >= kButtons) return true;
        // While a touch holds button 0, a mouse release must not let it go; the touch's own end
        // does that.
        if (!buttons[code] || (code == 0 && mouseByTouch)) {
          mouse = e.v;
          return true;
        }
        if (buttonsDown[code]) return false;
        // The button may be old while the second finger is new, as when Ctrl goes down during a
        // drag in this frame. Both fingers must have shown Began before they lift together.
        if (code == 0 && (BeganThisFrame(Source::Mouse, kMouseFinger) || BeganThisFrame(Source::Mouse, kMousePartner)))
          return false;
        mouse = e.v;
        buttons[code] = false;
        buttonsUp[code] = true;
        if (code == 0) {
          TouchEnd(Source::Mouse, kMouseFinger, &e.v, false);
          const Vector2 at = Mirror(e.v);
          TouchEnd(Source::Mouse, kMousePartner, &at, false);
        }
        return true;
      }
      case Kind::Wheel:
        scroll += e.v;
        return true;
      case Kind::TouchDown:
        return TouchDown(e.source, e.id, e.v);
      case Kind::TouchMove:
        TouchMove(e.source, e.id, e.v);
        return true;
      case Kind::TouchUp:
      case Kind::TouchCancel:
        return TouchEnd(e.source, e.id, e.hasPosition ? &e.v : nullptr, e.kind == Kind::TouchCancel);
      case Kind::ReleaseAll: {
        // Waits like any other release: a key, button or finger that went down in this frame is
        // shown down first.
        if (keysDown.any() || buttonsDown.any()) return false;
        for (const Finger& f : fingers)
          if (f.touch.phase == TouchPhase::Began) return false;
        // Whatever is held gets an up edge, so code waiting for GetKeyUp or GetMouseButtonUp isn't
        // left hanging.
        keysUp |= keys;
        keys.reset();
        buttonsUp |= buttons;
        buttons.reset();
        for (Finger& f : fingers)
          if (Live(f)) f.touch.phase = TouchPhase::Canceled;
        mouseByTouch = false;
        ignored.clear();
        return true;
      }
    }
    return true;
  }

  // Clears last frame's edges, drops lifted fingers, settles the others, applies the queue and
  // then publishes the touches. Clearing must come first: refusals in Apply rest on this frame's
  // edges and phases, so the first event in the queue can get through and the queue moves on.
  void Update() {
    keysDown.reset();
    keysUp.reset();
    buttonsDown.reset();
    buttonsUp.reset();
    scroll = {};
    std::erase_if(fingers, [](const Finger& f) { return !Live(f); });
    for (Finger& f : fingers) {
      f.touch.phase = TouchPhase::Stationary;
      f.touch.deltaPosition = {};
      f.framePosition = f.touch.position;
    }
    std::vector<RawEvent> batch;
    {
      std::lock_guard lock(queueMutex);
      // Swapping keeps the lock short, so events can be pushed while the batch is applied.
      batch.swap(queue);
    }
    std::size_t i = 0;
    // Stops at the first refusal to keep the order. Two key strokes queued at once (down, up,
    // down, up) take four frames, one edge in each.
    for (; i < batch.size(); ++i)
      if (!Apply(batch[i])) break;
    if (i < batch.size()) {
      std::lock_guard lock(queueMutex);
      // Goes in front of events pushed meanwhile, as the held-back ones are older.
      queue.insert(queue.begin(), batch.begin() + static_cast<std::ptrdiff_t>(i), batch.end());
    }
    touches.clear();
    for (const Finger& f : fingers) touches.push_back(f.touch);
  }
};

// The input of the current App's world.
State& S() { return World().Get<State>(); }

// The state, with Update hooked into the Input phase of the current App
// (once per App: a fresh App is a fresh world).
State& Attached() {
  // Without a current App nothing is hooked and the next call tries again. The hook keeps a plain
  // pointer to the state, so it relies on the state outliving the hook's last run.
  State& s = S();
  if (!s.attached) {
    if (App* app = App::Current()) {
      s.attached = true;
      app->AddHook(FramePhase::Input, [state = &s] { state->Update(); });
    }
  }
  return s;
}

// Attaching here makes sure queued events get applied even if the game hasn't read any input yet.
void Push(const RawEvent& e) {
  State& s = Attached();
  std::lock_guard lock(s.queueMutex);
  s.queue.push_back(e);
}

// Letters, digits and F1 to F12 are consecutive in both enums, so an offset is enough: SDLK_c is 2
// past SDLK_a and gives KeyCode::C. Reordering those runs in KeyCode breaks this. Keys not listed
// give None, which HandleSdlEvent drops.
KeyCode FromSdlKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
  }
}

int FromSdlButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// The event's window, when SDL video runs and the window exists.
SDL_Window* WindowOf(Uint32 windowId) {
  return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetWindowFromID(windowId) : nullptr;
}

// The screen in pixels, taken from the event's window when there is one.
// Mouse coordinates come in window units, which differ from pixels on a
// high-density display: `scale` turns one into the other.
Vector2 ScreenOf(Uint32 windowId, Vector2* scale = nullptr) {
  State& s = S();
  if (scale) *scale = Vector2(1, 1);
  if (SDL_Window* w = WindowOf(windowId)) {
    int width = 0, height = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(w, &width, &height);
    SDL_GetWindowSizeInPixels(w, &pw, &ph);
    if (pw > 0 && ph > 0) {
      // Stored as well as returned, so each mouse or finger event with a known window refreshes
      // the screen size. Without a window the last known size is used with a scale of 1.
      s.screen = Vector2(static_cast<float>(pw), static_cast<float>(ph));
      if (scale && width > 0 && height > 0)
        *scale = Vector2(static_cast<float>(pw) / static_cast<float>(width),
                         static_cast<float>(ph) / static_cast<float>(height));
    }
  }
  return s.screen;
}

// SDL's window coordinates (origin top-left) to our pixels (origin bottom-left).
Vector2 FromWindow(Uint32 windowId, int x, int y) {
  Vector2 scale;
  const Vector2 size = ScreenOf(windowId, &scale);
  // For a 400x300 window with 800x600 pixels, the point (10, 20) becomes (20, 559): 600 - 1 - 20 *
  // 2. The 1 makes the top row 599 rather than 600.
  return {static_cast<float>(x) * scale.x, size.y - 1.0f - static_cast<float>(y) * scale.y};
}

}  // namespace

int Input::touchCount() { return static_cast<int>(Attached().touches.size()); }

Touch Input::GetTouch(int index) {
  const State& s = Attached();
  if (index < 0 || static_cast<std::size_t>(index) >= s.touches.size()) {
    Log::Error("Input.GetTouch: index " + std::to_string(index) + " out of range (" +
               std::to_string(s.touches.size()) + " touches)");
    return Touch{};
  }
  return s.touches[static_cast<std::size_t>(index)];
}

// The reference shows the live list, which the next Update refills; copy it to keep a frame's
// touches.
const std::vector<Touch>& Input::touches() { return Attached().touches; }
bool Input::multiTouchEnabled() { return Attached().multiTouch; }
// Takes effect for touches that begin later. Fingers already down stay down and keep being
// reported.
void Input::SetMultiTouchEnabled(bool enabled) { Attached().multiTouch = enabled; }

Vector2 Input::mousePosition() { return Attached().mouse; }
Vector2 Input::mouseScrollDelta() { return Attached().scroll; }
bool Input::GetMouseButton(int button) { return button >= 0 && button < kButtons && Attached().buttons[button]; }
bool Input::GetMouseButtonDown(int button) {
  return button >= 0 && button < kButtons && Attached().buttonsDown[button];
}
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button < kButtons && Attached().buttonsUp[button]; }

namespace {
// Gives -1 for None and out-of-range codes, so the getters answer false instead of indexing past
// the bitsets.
int KeyIndex(KeyCode key) {
  const int k = static_cast<int>(key);
  return (k > 0 && k < kKeys) ? k : -1;
}
}  // namespace

bool Input::GetKey(KeyCode key) {
  const int k = KeyIndex(key);
  return k >= 0 && Attached().keys[k];
}
bool Input::GetKeyDown(KeyCode key) {
  const int k = KeyIndex(key);
  return k >= 0 && Attached().keysDown[k];
}
bool Input::GetKeyUp(KeyCode key) {
  const int k = KeyIndex(key);
  return k >= 0 && Attached().keysUp[k];
}

void Input::HandleSdlEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat of a held key isn't a new press.
      if (e.key.repeat) return;
      const KeyCode k = FromSdlKey(e.key.keysym.sym);
      if (k == KeyCode::None) return;
      Push({e.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp, Source::Sdl, static_cast<int>(k)});
      return;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // SDL's copy of a touch
      Push({Kind::MouseMove, Source::Sdl, 0, FromWindow(e.motion.windowID, e.motion.x, e.motion.y)});
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      const int b = FromSdlButton(e.button.button);
      if (b < 0) return;
      Push({e.type == SDL_MOUSEBUTTONDOWN ? Kind::MouseDown : Kind::MouseUp, Source::Sdl, b,
            FromWindow(e.button.windowID, e.button.x, e.button.y)});
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      float dx = e.wheel.preciseX, dy = e.wheel.preciseY;
      // The precise values are preferred; the whole steps serve when both of those are zero.
      if (dx == 0 && dy == 0) {
        dx = static_cast<float>(e.wheel.x);
        dy = static_cast<float>(e.wheel.y);
      }
      // SDL reports a flipped wheel with reversed signs; negating brings it back to the usual
      // direction.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
      }
      Push({Kind::Wheel, Source::Sdl, 0, Vector2(dx, dy)});
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const Vector2 size = ScreenOf(e.tfinger.windowID);
      // SDL gives finger positions as fractions of the window, so they scale by the pixel size
      // directly. On an 800x600 screen, (0.5, 0.25) becomes (400, 449).
      const Vector2 pos(e.tfinger.x * size.x, size.y - 1.0f - e.tfinger.y * size.y);
      const Kind kind = e.type == SDL_FINGERDOWN ? Kind::TouchDown
                        : e.type == SDL_FINGERUP ? Kind::TouchUp
                                                 : Kind::TouchMove;
      Push({kind, Source::Sdl, static_cast<std::int64_t>(e.tfinger.fingerId), pos});
      return;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        // The event's own numbers are in window units, so the window is asked for its pixel size
        // when it can be found; otherwise they are taken as they are.
        if (WindowOf(e.window.windowID)) ScreenOf(e.window.windowID);  // in pixels
        else SetScreenSize(e.window.data1, e.window.data2);
      }
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
        Push({Kind::ReleaseAll});
      return;
    default:
      return;
  }
}

void Input::SetScreenSize(int width, int height) {
  // A size of zero or less is ignored and the previous one stays.
  if (width <= 0 || height <= 0) return;
  S().screen = Vector2(static_cast<float>(width), static_cast<float>(height));
}

Vector2 Input::screenSize() { return S().screen; }

void Input::Update() { S().Update(); }

// ---- injection ----

namespace testing {

void InputInjector::TouchDown(int fingerId, Vector2 position) {
  Push({Kind::TouchDown, Source::Injected, fingerId, position});
}
void InputInjector::TouchMove(int fingerId, Vector2 position) {
  Push({Kind::TouchMove, Source::Injected, fingerId, position});
}
void InputInjector::TouchUp(int fingerId, Vector2 position) {
  Push({Kind::TouchUp, Source::Injected, fingerId, position});
}
// The empty position is marked as absent, so the finger ends where it is rather than at the
// origin.
void InputInjector::TouchUp(int fingerId) { Push({Kind::TouchUp, Source::Injected, fingerId, {}, false}); }
void InputInjector::TouchCancel(int fingerId) {
  Push({Kind::TouchCancel, Source::Injected, fingerId, {}, false});
}
void InputInjector::MouseMove(Vector2 position) { Push({Kind::MouseMove, Source::Injected, 0, position}); }
void InputInjector::MouseDown(int button, Vector2 position) {
  Push({Kind::MouseDown, Source::Injected, button, position});
}
void InputInjector::MouseUp(int button, Vector2 position) {
  Push({Kind::MouseUp, Source::Injected, button, position});
}
void InputInjector::Wheel(Vector2 delta) { Push({Kind::Wheel, Source::Injected, 0, delta}); }
void InputInjector::KeyDown(KeyCode key) { Push({Kind::KeyDown, Source::Injected, static_cast<int>(key)}); }
void InputInjector::KeyUp(KeyCode key) { Push({Kind::KeyUp, Source::Injected, static_cast<int>(key)}); }
void InputInjector::KeyPress(KeyCode key) {
  KeyDown(key);
  KeyUp(key);
}
void InputInjector::FocusLost() { Push({Kind::ReleaseAll}); }

}  // namespace testing

}  // namespace engine
