#pragma once
// The immediate-mode GUI pass of an App, over Dear ImGui.
//
// Once a frame (after LateUpdate) the pass feeds ImGui the engine's input
// (the mouse, or the first finger, the wheel and the keys), raises OnGUI,
// in which handlers make their ImGui calls, and keeps ImGui's draw lists;
// the frame's rendering draws them over everything else through the
// software rasteriser: ImGui's triangles with their uv and colours, each
// command clipped to its rectangle, textured by the one font texture.
// Only frames with an OnGUI handler run a pass.
//
// A touch that comes down on a GUI window is the GUI's: the event system
// leaves it alone until it lifts (Covers).
//
// The pass lives in the App's world (Get makes it); its ImGui context is
// its own, made current only while it runs. Main thread only.

#include <memory>

#include "engine/event.h"
#include "engine/math.h"

struct ImDrawData;
struct ImGuiContext;

namespace engine {

class RenderContext;
class Texture2D;

class ImmediateGui {
 public:
  ImmediateGui();
  ~ImmediateGui();
  ImmediateGui(const ImmediateGui&) = delete;
  ImmediateGui& operator=(const ImmediateGui&) = delete;

  // The pass of the current App's world, made and hooked into its frames on
  // first use.
  static ImmediateGui& Get();

  // Raised inside each pass; handlers make ImGui calls.
  Event<>& OnGUI();

  // True when a window of the last pass covers the screen point (pixels,
  // origin bottom-left, y up).
  bool Covers(Vector2 screenPoint) const;
  // True when the last pass drew something.
  bool Drawn() const;

  // Runs one pass now, as the frame does.
  void RunPass();

  // The ImGui context (for tests that inspect windows).
  ImGuiContext* Context() const;
  // The font atlas as an RGBA32 texture.
  const std::shared_ptr<Texture2D>& FontTexture() const;

  // Draws ImGui draw data into the context: positions are ImGui's (top-left
  // origin, y down, in screen pixels), flipped to the surface's y up.
  static void Draw(const ImDrawData& data, RenderContext& context, const std::shared_ptr<Texture2D>& font);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
