/*
 * Runs a Dear ImGui pass once a frame and draws its result over everything else. Get() installs a
 * LateUpdate hook; the hook calls RunPass, which feeds in the input, invokes the OnGUI handlers
 * and leaves the draw data in the ImGui context. Later an overlay callback on the current Graphics
 * turns that data into engine vertices in Draw. Both callbacks look the object up through the
 * world instead of holding a pointer to it. ImGui counts y downwards and the engine upwards, so
 * points are flipped wherever they cross over.
 */
#include "engine/ui/immediate_gui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/font.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "engine/slots.h"
#include "engine/time.h"

namespace engine {

namespace {

// Above every other overlay (the canvases draw at 0).
constexpr int kOverlayOrder = 1 << 20;
// ImGui's sizes suit a screen this wide; wider screens scale them up.
constexpr float kBaseScreenWidth = 432.0f;
// In pixels before scaling: a screen 864 wide gives a scale of 2 and a font of 26.
constexpr float kBaseFontSize = 13.0f;

// Makes the pass's context current for a scope, and the previous one after.
class ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context) : m_previous(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(m_previous); }
  // Not copyable, since a copy would restore the previous context a second time.
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ImGuiContext* m_previous;
};

// Without a Graphics, the default options supply the size, so that a context can still be made.
void ScreenSize(float& width, float& height) {
  if (Graphics* g = Graphics::Current()) {
    width = static_cast<float>(g->screenWidth());
    height = static_cast<float>(g->screenHeight());
  } else {
    width = static_cast<float>(GraphicsOptions{}.screenWidth);
    height = static_cast<float>(GraphicsOptions{}.screenHeight);
  }
}

// Red is in the lowest byte and alpha in the highest: 0x80FF0000 becomes blue 1 with alpha 128 /
// 255, about 0.5.
Color FromImGui(ImU32 c) {
  return {static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
          static_cast<float>((c >> 16) & 0xFFu) / 255.0f, static_cast<float>((c >> 24) & 0xFFu) / 255.0f};
}

}  // namespace

struct ImmediateGui::Impl {
  ImGuiContext* context = nullptr;
  std::shared_ptr<Texture2D> font;
  Event<> onGui;
  bool hooked = false;
  // The overlay that draws the pass, on the Graphics it was added to.
  Graphics* graphics = nullptr;
  // Watches a token whose lasting owner is the overlay callback. Once it expires, the callback is
  // gone and graphics must not be dereferenced.
  std::weak_ptr<int> graphicsToken;
  Graphics::OverlayId overlay = 0;
  // The windows the last pass showed, in ImGui's coordinates.
  std::vector<ImRect> windows;
  // Whether the last pass produced vertices; the overlay draws nothing while it is false.
  bool drawn = false;

  void MakeContext();
  void EnsureOverlay();
};

// Builds the context, its style and the font texture, then makes the caller's context current
// again. The scale comes from the screen width at this moment and is not updated later.
void ImmediateGui::Impl::MakeContext() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  // Null names stop ImGui from reading or writing its settings and log files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigWindowsMoveFromTitleBarOnly = true;
  float width = 0, height = 0;
  ScreenSize(width, height);
  const float scale = std::max(1.0f, width / kBaseScreenWidth);
  ImGui::StyleColorsDark();
  ImGui::GetStyle().ScaleAllSizes(scale);
  const std::string file = Font::Default() ? Font::Default()->FileFor(FontStyle::Normal) : std::string();
  ImFont* loaded = nullptr;
  if (!file.empty()) loaded = io.Fonts->AddFontFromFileTTF(file.c_str(), std::round(kBaseFontSize * scale));
  if (!loaded) {
    Log::Warning("Immediate GUI: no font file found, using the built-in font");
    ImFontConfig config;
    config.SizePixels = std::round(kBaseFontSize * scale);
    io.Fonts->AddFontDefault(&config);
  }
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  // Rows go in as ImGui lays them out: its v = 0 (the top row) is the
  // texture's row 0, so ImGui's uv need no flip.
  font = Texture2D::Create(w, h, TextureFormat::RGBA32);
  font->SetFilterMode(FilterMode::Bilinear);
  // The pixels belong to ImGui's font atlas, so they are loaded into the engine's own texture
  // here. Casting w first does the multiplication in size_t.
  font->LoadRawTextureData(std::span<const std::uint8_t>(pixels, static_cast<std::size_t>(w) * h * 4));
  font->Apply();
  io.Fonts->SetTexID(static_cast<ImTextureID>(font.get()));
  ImGui::SetCurrentContext(previous);
}

// Ties the overlay to the current Graphics and does nothing when it is already there. After a
// switch it is removed from the old Graphics, but only if the token shows that the old one still
// holds it.
void ImmediateGui::Impl::EnsureOverlay() {
  Graphics* g = Graphics::Current();
  if (!g) return;
  const bool alive = !graphicsToken.expired();
  if (alive && graphics == g) return;
  if (alive && graphics) graphics->RemoveOverlay(overlay);
  auto token = std::make_shared<int>(0);
  graphicsToken = token;
  graphics = g;
  overlay = g->AddOverlay(
      kOverlayOrder,
      [token](RenderContext& context) {
        ImmediateGui* gui = World().Find<ImmediateGui>();
        if (!gui || !gui->m_impl->drawn) return;
        ContextScope scope(gui->m_impl->context);
        if (const ImDrawData* data = ImGui::GetDrawData()) Draw(*data, context, gui->m_impl->font);
      },
      true);
}

ImmediateGui::ImmediateGui() : m_impl(std::make_unique<Impl>()) { m_impl->MakeContext(); }

ImmediateGui::~ImmediateGui() {
  if (m_impl->graphics && !m_impl->graphicsToken.expired()) m_impl->graphics->RemoveOverlay(m_impl->overlay);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::DestroyContext(m_impl->context);
  // DestroyContext already clears the current context if it was this one; setting it again would
  // leave a dangling pointer.
  if (previous != m_impl->context) ImGui::SetCurrentContext(previous);
}

ImmediateGui& ImmediateGui::Get() {
  ImmediateGui& gui = World().Get<ImmediateGui>();
  // The flag is set only once an App exists, so an earlier call leaves the hook to a later one and
  // it is never added twice.
  if (!gui.m_impl->hooked) {
    if (App* app = App::Current()) {
      gui.m_impl->hooked = true;
      // The hook finds the pass through the world, so it never outlives it.
      app->AddHook(FramePhase::LateUpdate, [] {
        if (ImmediateGui* g = World().Find<ImmediateGui>()) g->RunPass();
      });
    }
  }
  return gui;
}

Event<>& ImmediateGui::OnGUI() { return m_impl->onGui; }

// Answers from the windows of the last pass. On a screen 800 high, a point at y = 700 is tested at
// 100.
bool ImmediateGui::Covers(Vector2 screenPoint) const {
  float width = 0, height = 0;
  ScreenSize(width, height);
  const ImVec2 p(screenPoint.x, height - screenPoint.y);
  return std::any_of(m_impl->windows.begin(), m_impl->windows.end(), [&](const ImRect& r) { return r.Contains(p); });
}

bool ImmediateGui::Drawn() const { return m_impl->drawn; }

void ImmediateGui::RunPass() {
  Impl& s = *m_impl;
  const bool wasDrawn = s.drawn;
  // With no handlers the pass is skipped. The change is noted only when the GUI was visible
  // before, so an idle GUI reports nothing.
  if (s.onGui.Empty()) {
    s.drawn = false;
    s.windows.clear();
    if (wasDrawn) detail::NoteChange();
    return;
  }
  s.EnsureOverlay();
  ContextScope scope(s.context);
  ImGuiIO& io = ImGui::GetIO();
  float width = 0, height = 0;
  ScreenSize(width, height);
  io.DisplaySize = ImVec2(width, height);
  // ImGui requires a time step above zero, which a paused game would not give.
  io.DeltaTime = std::max(Time::deltaTime(), 1.0f / 1000.0f);
  const Vector2 mouse = Input::mousePosition();
  io.MousePos = ImVec2(mouse.x, height - mouse.y);
  for (int b = 0; b < 3; ++b) io.MouseDown[b] = Input::GetMouseButton(b);
  const Vector2 wheel = Input::mouseScrollDelta();
  io.MouseWheel = wheel.y;
  io.MouseWheelH = wheel.x;

  ImGui::NewFrame();
  try {
    s.onGui.Invoke();
  } catch (const std::exception& e) {
    Log::Exception(std::string("Immediate GUI: ") + e.what());
    // A handler that throws can leave windows and style pushes open. They are closed here so that
    // Render() still completes the frame begun by NewFrame().
    ImGui::ErrorCheckEndFrameRecover(nullptr);
  } catch (...) {
    Log::Exception("Immediate GUI: unknown exception");
    ImGui::ErrorCheckEndFrameRecover(nullptr);
  }
  ImGui::Render();

  s.windows.clear();
  // Child windows are left out as parts of their parents; hidden and inactive ones cover nothing.
  for (ImGuiWindow* w : s.context->Windows)
    if (w->Active && !w->Hidden && !(w->Flags & ImGuiWindowFlags_ChildWindow)) s.windows.push_back(w->Rect());
  const ImDrawData* data = ImGui::GetDrawData();
  s.drawn = data && data->TotalVtxCount > 0;
  // A pass that has just become empty counts too, so that the old picture gets replaced.
  if (s.drawn || wasDrawn) detail::NoteChange();
}

ImGuiContext* ImmediateGui::Context() const { return m_impl->context; }

const std::shared_ptr<Texture2D>& ImmediateGui::FontTexture() const { return m_impl->font; }

// Converts each ImGui draw list to vertices with y upwards and draws its commands one by one, each
// under its own clip. The caller's clip limits them all and is restored at the end.
void ImmediateGui::Draw(const ImDrawData& data, RenderContext& context, const std::shared_ptr<Texture2D>& font) {
  const raster::IntRect saved = context.clip();
  const float height = static_cast<float>(context.bounds().y1);
  // One shading serves all commands, as ImGui's plain shapes sample a white spot in the same font
  // atlas.
  ResolvedShading shading;
  shading.shader = ShaderKind::Textured;
  shading.texture = font;
  std::vector<raster::Vertex> vertices;
  std::vector<std::uint32_t> indices;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* list = data.CmdLists[n];
    vertices.resize(static_cast<std::size_t>(list->VtxBuffer.Size));
    for (int i = 0; i < list->VtxBuffer.Size; ++i) {
      const ImDrawVert& v = list->VtxBuffer[i];
      vertices[static_cast<std::size_t>(i)] = {v.pos.x, height - v.pos.y, v.uv.x, v.uv.y, FromImGui(v.col)};
    }
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // Callback commands are skipped without being called.
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      // ImGui's clip rectangle is top-down; the surface's rows go up.
      const raster::IntRect clip =
          raster::IntRect{static_cast<int>(std::floor(cmd.ClipRect.x)), static_cast<int>(height - std::ceil(cmd.ClipRect.w)),
                          static_cast<int>(std::ceil(cmd.ClipRect.z)), static_cast<int>(height - std::floor(cmd.ClipRect.y))}
              .Intersect(saved);
      if (clip.Empty()) continue;
      const std::size_t end = std::min<std::size_t>(cmd.IdxOffset + cmd.ElemCount, list->IdxBuffer.Size);
      indices.clear();
      for (std::size_t i = cmd.IdxOffset; i < end; ++i)
        indices.push_back(static_cast<std::uint32_t>(list->IdxBuffer[static_cast<int>(i)]) + cmd.VtxOffset);
      context.SetClip(clip);
      context.DrawPixels(vertices, indices, shading);
    }
  }
  context.SetClip(saved);
}

}  // namespace engine
