/*
 * Keeps the enabled canvases of a world in one list, fits root canvases to the screen or camera,
 * and settles the order in which canvases draw. Enabling a canvas registers it, which also
 * installs a Layout phase hook and an overlay callback. Each frame the hook refreshes the driven
 * rectangles, advances the cross fades and rebuilds dirty layouts; the overlay callback then draws
 * overlay canvases, while camera-drawn ones come in through Render. A scaler feeds its canvas a
 * scale factor just before the rectangle is computed, and canvas groups are resolved by walking up
 * the parents.
 */
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/canvas_group.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/detail/ui_system.h"

namespace engine::ui {

namespace {

// The user interface's share of the App's world.
struct HookState {
  bool hooked = false;  // the Layout phase hook is on this world's App
  // Watches the token held by the overlay callback. Once the Graphics drops that callback the
  // token expires, and the raw pointer below must not be used.
  std::weak_ptr<int> graphicsToken;
  Graphics* graphics = nullptr;
  Graphics::OverlayId overlay = 0;
  std::vector<Canvas*> canvases;

  HookState() = default;
  HookState(const HookState&) = delete;
  HookState& operator=(const HookState&) = delete;
  ~HookState() {
    if (graphics && !graphicsToken.expired()) graphics->RemoveOverlay(overlay);
  }
};

HookState& HS() { return World().Get<HookState>(); }

// Runs on registration and again every frame, so a Graphics that appears or is replaced later
// still gets the overlay. It returns early when the overlay already sits on the current one.
void EnsureOverlay() {
  auto& s = HS();
  Graphics* g = Graphics::Current();
  if (!g) return;
  const bool alive = !s.graphicsToken.expired();
  if (alive && s.graphics == g) return;
  // The old Graphics still exists but is no longer current: take the callback off it, or both
  // would draw the overlays.
  if (alive && s.graphics) s.graphics->RemoveOverlay(s.overlay);
  auto token = std::make_shared<int>(0);
  s.graphicsToken = token;
  s.graphics = g;
  s.overlay = g->AddOverlay(0, [token](RenderContext& context) { detail::DrawOverlays(context); }, true);
}

// The order matters: the statistics restart before anything draws, and root rectangles get their
// size before the layouts inside them are rebuilt.
void LayoutPhase() {
  detail::ResetDrawStats();
  EnsureOverlay();
  detail::UpdateCanvases();
  Graphic::TickCrossFades(Time::deltaTime());
  LayoutRebuilder::RebuildDirty();
}

// Both anchors go to the same point, so the size delta is the full size and does not depend on a
// parent.
void SetIfDifferent(RectTransform* rt, Vector2 anchor, Vector2 pivot, Vector2 size) {
  rt->SetAnchors(anchor, anchor);
  rt->SetPivot(pivot);
  rt->SetSizeDelta(size);
}

}  // namespace

namespace detail {

// May run before there is an App. The flag then stays false and the next canvas to register tries
// again.
void EnsureHooks() {
  auto& s = HS();
  if (!s.hooked) {
    if (App* app = App::Current()) {
      s.hooked = true;
      app->AddHook(FramePhase::Layout, [] { LayoutPhase(); });
    }
  }
  EnsureOverlay();
}

// A canvas already listed keeps its place. List order is the last tie-breaker when drawing.
void RegisterCanvas(Canvas* canvas) {
  auto& list = HS().canvases;
  if (std::find(list.begin(), list.end(), canvas) == list.end()) list.push_back(canvas);
  EnsureHooks();
}

// Looks the state up without creating it, so a canvas disabled while the world is going away does
// not bring it back.
void UnregisterCanvas(Canvas* canvas) {
  if (auto* s = World().Find<HookState>()) std::erase(s->canvases, canvas);
}

std::vector<Canvas*>& CanvasList() { return HS().canvases; }

void UpdateCanvases() {
  // A scaler or camera may change while we go: copy the list.
  const std::vector<Canvas*> list = HS().canvases;
  for (Canvas* c : list)
    if (c->isRootCanvas()) c->UpdateDrivenRect();
}

// Sorts by group, camera, distance, sorting order and then list position. A nested canvas that
// overrides sorting takes its group, camera and distance from its root but uses its own sorting
// order.
std::vector<Canvas*> CanvasesInDrawOrder() {
  struct Entry {
    Canvas* canvas;
    int group;        // 0: drawn by cameras, 1: overlay
    int cameraIndex;  // camera drawing order
    float distance;   // farther first within a camera
    int order;
    std::size_t index;
  };
  const std::vector<Camera*> cameras = Camera::allCameras();
  std::vector<Entry> entries;
  const auto& list = HS().canvases;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Canvas* c = list[i];
    if (!c->drawsAsRoot()) continue;
    Canvas* root = c->isRootCanvas() ? c : c->rootCanvas();
    if (!root) root = c;
    Entry e{c, 1, 0, 0, c->sortingOrder(), i};
    if (!root->isOverlay()) {
      Camera* cam = root->eventCamera();
      if (root->renderMode() == RenderMode::WorldSpace) cam = root->worldCamera();
      const auto it = std::find(cameras.begin(), cameras.end(), cam);
      if (it == cameras.end()) {
        if (root->renderMode() != RenderMode::WorldSpace) continue;  // its camera draws nothing
        // A world-space canvas whose camera is not listed stays in the list, ahead of those tied
        // to a listed camera.
        e.cameraIndex = -1;
      } else {
        e.cameraIndex = static_cast<int>(it - cameras.begin());
        // Larger distances sort first: a plane at 100 comes before one at 10, and both before a
        // world-space canvas, which counts as 0.
        e.distance = root->renderMode() == RenderMode::ScreenSpaceCamera ? root->planeDistance() : 0;
      }
      e.group = 0;
    }
    entries.push_back(e);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.cameraIndex != b.cameraIndex) return a.cameraIndex < b.cameraIndex;
    if (a.distance != b.distance) return a.distance > b.distance;
    if (a.order != b.order) return a.order < b.order;
    return a.index < b.index;
  });
  std::vector<Canvas*> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.canvas);
  return out;
}

// Overlay canvases are already laid out in pixels by UpdateDrivenRect, so no world-to-pixel
// conversion is needed.
void DrawOverlays(RenderContext& context) {
  for (Canvas* c : CanvasesInDrawOrder()) {
    Canvas* root = c->isRootCanvas() ? c : c->rootCanvas();
    if (root && root->isOverlay()) DrawCanvas(*c, context, Matrix4x4::identity());
  }
}

}  // namespace detail

Vector2 ScreenSize() {
  if (Graphics* g = Graphics::Current()) return {static_cast<float>(g->screenWidth()), static_cast<float>(g->screenHeight())};
  const GraphicsOptions defaults;
  return {static_cast<float>(defaults.screenWidth), static_cast<float>(defaults.screenHeight)};
}

// ---- Canvas ----

Canvas::Canvas() = default;
Canvas::~Canvas() = default;

const std::vector<Canvas*>& Canvas::allCanvases() { return detail::CanvasList(); }

void Canvas::OnEnable() {
  RectTransform::BumpHierarchyVersion();
  detail::RegisterCanvas(this);
  // The tree walk reads this slot instead of searching the components of each object.
  if (auto* rt = dynamic_cast<RectTransform*>(transform())) rt->uiParts().canvas = this;
  UpdateDrivenRect();
}

void Canvas::OnDisable() {
  RectTransform::BumpHierarchyVersion();
  detail::UnregisterCanvas(this);
  // Clear the slot only if it still names this canvas; another one may have taken it since.
  if (auto* rt = dynamic_cast<RectTransform*>(transform()); rt && rt->uiParts().canvas == this)
    rt->uiParts().canvas = nullptr;
}

// A nested canvas reports the factor of its root. Its own stored value counts only while it is a
// root itself.
float Canvas::scaleFactor() const {
  if (!isRootCanvas()) {
    if (Canvas* root = rootCanvas(); root && root != this) return root->scaleFactor();
  }
  return m_scaleFactor;
}

// Walks to the top of the hierarchy and keeps the last enabled canvas found, so the result is the
// outermost one, not the nearest. It is never null, because the search starts from this canvas.
Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  for (GameObject* o = gameObject() ? gameObject()->parent() : nullptr; o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>(); c && c->enabled()) root = c;
  return root;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

bool Canvas::drawsAsRoot() const { return m_overrideSorting || isRootCanvas(); }

bool Canvas::isOverlay() const {
  const Canvas* root = isRootCanvas() ? this : rootCanvas();
  if (root->m_renderMode == RenderMode::ScreenSpaceOverlay) return true;
  if (root->m_renderMode == RenderMode::ScreenSpaceCamera) return !Alive(root->m_camera);
  return false;
}

// For a world-space root this returns whatever camera was assigned to it, which may be null.
Camera* Canvas::eventCamera() const {
  const Canvas* root = isRootCanvas() ? this : rootCanvas();
  if (root->m_renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
  return root->m_camera.get();
}

Rect Canvas::pixelRect() const {
  const Canvas* root = isRootCanvas() ? this : rootCanvas();
  if (root->m_renderMode == RenderMode::ScreenSpaceCamera)
    if (Camera* cam = root->m_camera.get()) return cam->pixelRect();
  const Vector2 s = ScreenSize();
  return {0, 0, s.x, s.y};
}

// Does the rectangle and layout steps of the frame hook on demand, leaving cross fades and draw
// statistics alone.
void Canvas::ForceUpdateCanvases() {
  detail::UpdateCanvases();
  LayoutRebuilder::RebuildDirty();
}

// Size times scale always comes back to the pixel area: a 1080 × 1920 screen at factor 0.5 gives a
// rectangle of 2160 × 3840 units scaled by 0.5. Nested and world-space canvases keep their own
// rectangle.
void Canvas::UpdateDrivenRect() {
  auto* rt = dynamic_cast<RectTransform*>(transform());
  if (!rt || !isRootCanvas() || m_renderMode == RenderMode::WorldSpace) return;
  // The scaler must run first, since it sets the factor read on the next line. SetScaleFactor
  // keeps that factor above zero, so it can be divided by.
  if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled()) scaler->Handle();
  const float sf = m_scaleFactor;
  Camera* cam = m_renderMode == RenderMode::ScreenSpaceCamera ? m_camera.get() : nullptr;
  if (!cam) {
    const Vector2 screen = ScreenSize();
    SetIfDifferent(rt, Vector2::zero(), {0.5f, 0.5f}, screen / sf);
    if (rt->localScale() != Vector3(sf, sf, sf)) rt->SetLocalScale({sf, sf, sf});
    if (rt->rotation() != Quaternion::identity()) rt->SetRotation(Quaternion::identity());
    // The pivot is the middle of the rectangle, so it goes to the middle of the screen: (540, 960)
    // on 1080 × 1920.
    const Vector3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
    if (rt->position() != centre) rt->SetPosition(centre);
    return;
  }
  const Rect pr = cam->pixelRect();
  // At least one pixel, so a camera with an empty rectangle does not cause a division by zero.
  const float pixels = std::max(1.0f, pr.height);
  // The orthographic size is half the view height. Size 5 over 1000 pixels gives 0.01 world units
  // per pixel.
  const float worldPerPixel = 2.0f * cam->orthographicSize() / pixels;
  SetIfDifferent(rt, Vector2::zero(), {0.5f, 0.5f}, Vector2{pr.width, pr.height} / sf);
  const float s = sf * worldPerPixel;
  if (rt->localScale() != Vector3(s, s, s)) rt->SetLocalScale({s, s, s});
  const Quaternion rot = cam->transform()->rotation();
  if (rt->rotation() != rot) rt->SetRotation(rot);
  const Vector3 centre = cam->transform()->position() + rot * Vector3{0, 0, m_planeDistance};
  if (rt->position() != centre) rt->SetPosition(centre);
}

void Canvas::Render(RenderContext& context) {
  if (!drawsAsRoot()) return;
  const Canvas* root = isRootCanvas() ? this : rootCanvas();
  if (root->m_renderMode == RenderMode::ScreenSpaceOverlay) return;
  if (root->m_renderMode == RenderMode::ScreenSpaceCamera) {
    // Without a live camera the canvas counts as an overlay and DrawOverlays draws it instead.
    if (!Alive(root->m_camera) || root->m_camera.get() != context.camera()) return;
  }
  detail::DrawCanvas(*this, context, context.worldToPixel());
}

Vector3 Canvas::SortPosition() const {
  // Among canvases at one distance, a higher sorting order draws later.
  Vector3 p = transform()->position();
  // Order 50 moves the sort point by 0.005; the transform itself is untouched.
  p.z -= static_cast<float>(m_sortingOrder) * 1e-4f;
  return p;
}

Bounds Canvas::bounds() const {
  auto* rt = dynamic_cast<RectTransform*>(transform());
  if (!rt) return Bounds(transform()->position(), Vector3::zero());
  Vector3 c[4];
  rt->GetWorldCorners(c);
  // Start from a corner, not from an empty box at the origin, which would pull the origin into the
  // bounds.
  Bounds b(c[0], Vector3::zero());
  for (int i = 1; i < 4; ++i) b.Encapsulate(c[i]);
  return b;
}

// ---- CanvasScaler ----

float CanvasScaler::ScaleFor(Vector2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
  // Zero or negative sizes would break the division or the logarithms below.
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  const float rw = screen.x / referenceResolution.x;
  const float rh = screen.y / referenceResolution.y;
  // With a reference of 1080 × 1920, a 2160 × 1920 screen has ratios 2 and 1. Expand takes 1, so
  // the canvas is never smaller than the reference on either axis; Shrink takes 2, so it is never
  // larger.
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      return std::min(rw, rh);
    case ScreenMatchMode::Shrink:
      return std::max(rw, rh);
    case ScreenMatchMode::MatchWidthOrHeight:
    default: {
      const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
      // Blending logarithms makes doubling and halving cancel out: ratios 2 and 0.5 at a match of
      // 0.5 give 1, where a plain average would give 1.25.
      const float logWeighted = std::log2(rw) * (1 - m) + std::log2(rh) * m;
      return std::pow(2.0f, logWeighted);
    }
  }
}

// Also called from UpdateDrivenRect, so edits to the public fields take effect without a setter.
void CanvasScaler::Handle() {
  auto* canvas = GetComponent<Canvas>();
  if (!canvas || !canvas->isRootCanvas()) return;
  if (canvas->renderMode() == RenderMode::WorldSpace) return;
  Vector2 screen = ScreenSize();
  if (canvas->renderMode() == RenderMode::ScreenSpaceCamera)
    if (Camera* cam = canvas->worldCamera()) screen = {cam->pixelRect().width, cam->pixelRect().height};
  canvas->SetScaleFactor(ScaleFor(screen));
  canvas->SetReferencePixelsPerUnit(referencePixelsPerUnit);
}

// ---- CanvasGroup ----

void CanvasGroup::SetAlpha(float a) {
  a = std::clamp(a, 0.0f, 1.0f);
  if (m_alpha == a) return;
  m_alpha = a;
  // No walk through the subtree here, unlike the other setters: alpha is gathered from the groups
  // when the canvas is drawn.
  engine::detail::NoteChange();
}

void CanvasGroup::SetInteractable(bool v) {
  if (m_interactable == v) return;
  m_interactable = v;
  Changed();
}

void CanvasGroup::SetBlocksRaycasts(bool v) {
  if (m_blocksRaycasts == v) return;
  m_blocksRaycasts = v;
  Changed();
}

void CanvasGroup::SetIgnoreParentGroups(bool v) {
  if (m_ignoreParentGroups == v) return;
  m_ignoreParentGroups = v;
  Changed();
}

// Also runs on enable and disable, so the slot is filled or cleared by the current state. The walk
// covers this object and everything below it, inactive children included.
void CanvasGroup::Changed() {
  if (auto* rt = dynamic_cast<RectTransform*>(transform())) {
    if (isActiveAndEnabled())
      rt->uiParts().group = this;
    else if (rt->uiParts().group == this)
      rt->uiParts().group = nullptr;
  }
  // Selectables below update their look.
  GameObject* go = gameObject();
  if (!go) return;
  std::vector<GameObject*> stack{go};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    for (const auto& c : o->components())
      if (auto* b = dynamic_cast<UIBehaviour*>(c.get()); b && !c->IsDestroyed()) b->OnCanvasGroupChanged();
    for (const auto& child : o->children()) stack.push_back(child.get());
  }
}

namespace {
// Visits active groups from the object upwards until the callback returns false. A group that
// ignores its parents is still visited itself, and the walk ends after it.
template <class F>
void ForGroups(const GameObject* object, F&& f) {
  for (const GameObject* o = object; o; o = o->parent())
    for (const auto& c : o->components())
      if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->isActiveAndEnabled()) {
        if (!f(*g)) return;
        if (g->ignoreParentGroups()) return;
      }
}
}  // namespace

// Groups of 0.5 and 0.4 give 0.2. If the lower one, 0.5, ignores its parents, the result is 0.5.
// With no group it is 1.
float CanvasGroup::EffectiveAlpha(const GameObject* object) {
  float a = 1.0f;
  ForGroups(object, [&](const CanvasGroup& g) {
    a *= g.alpha();
    return true;
  });
  return a;
}

// One refusing group is enough, so the walk stops at the first.
bool CanvasGroup::AllowsInteraction(const GameObject* object) {
  bool ok = true;
  ForGroups(object, [&](const CanvasGroup& g) {
    if (!g.interactable()) ok = false;
    return ok;
  });
  return ok;
}

bool CanvasGroup::AllowsRaycasts(const GameObject* object) {
  bool ok = true;
  ForGroups(object, [&](const CanvasGroup& g) {
    if (!g.blocksRaycasts()) ok = false;
    return ok;
  });
  return ok;
}

}  // namespace engine::ui
