#pragma once
// The frame renderer of an App: draws every enabled camera and the screen
// overlays into the screen surface once per frame (FramePhase::Render), then
// shows it in the window when there is one. Windowed and headless runs draw
// through the same software rasteriser; the window only shows the result,
// flipped once there (the screen surface keeps row 0 at the bottom).
//
// Construct one after the App and destroy it before (main does; tests that
// render whole frames do).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "engine/app.h"
#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/render/detail/raster.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Material;
class RenderContext;
class RenderTexture;
class Texture;

struct GraphicsOptions {
  int screenWidth = 1080;  // headless screen size; a window gives its own
  int screenHeight = 1920;
  float dpi = 420.0f;      // what Screen::dpi() reports
};

class Graphics {
 public:
  explicit Graphics(App& app, GraphicsOptions options = {});
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // The most recently constructed live Graphics of the App's world, or null.
  static Graphics* Current();

  int screenWidth() const { return m_screen.width(); }
  int screenHeight() const { return m_screen.height(); }
  void SetScreenSize(int width, int height);
  float dpi() const { return m_dpi; }
  void SetDpi(float dpi) { m_dpi = dpi; }
  raster::Surface& screen() { return m_screen; }
  const raster::Surface& screen() const { return m_screen; }

  // Shows frames in this window through its renderer (one is created when
  // `renderer` is null); the drawable size becomes the screen size, followed
  // on every frame. Null detaches. The window's own clear-and-present must be
  // off (Window::SetAutoPresent(false)), and the Graphics must detach (or be
  // destroyed) before the window's renderer goes.
  void AttachWindow(SDL_Window* window, SDL_Renderer* renderer = nullptr);
  SDL_Window* window() const { return m_window; }

  // Draws one frame into the screen surface: every enabled camera, then the
  // overlays; clears to black when there is no camera. Presents to the
  // window when one is attached and `present` is set.
  void RenderFrame(bool present = true);
  // The frame's drawing (the Render phase): a frame in which nothing it
  // shows changed presents the previous image without drawing.
  void UpdateFrame();
  // Frames UpdateFrame() did not draw.
  std::uint64_t stillFrames() const { return m_stillFrames; }

  // Renders the current frame offscreen and writes it as a PNG (through a
  // temporary file). Logs and returns false on failure.
  bool SaveScreenshot(const std::filesystem::path& path);
  // Writes the frame drawn last (also after the App has shut down) as a PNG.
  bool WriteScreenPNG(const std::filesystem::path& path) const;
  // The same as JPEG for a .jpg or .jpeg file (any case), PNG otherwise.
  bool WriteScreenImage(const std::filesystem::path& path) const;
  // The screen as it was last drawn, as a PNG.
  std::vector<std::uint8_t> EncodeScreenPNG() const;
  std::vector<std::uint8_t> EncodeScreenJPEG(int quality) const;

  // Screen-space drawing after the cameras (user-interface overlays), in
  // increasing order; equal orders in the order they were added. The context
  // maps world units to screen pixels one to one. An overlay is drawn every
  // frame unless `tracksChanges` says that what it draws counts its changes
  // (see detail::NoteChange).
  using OverlayId = std::uint64_t;
  OverlayId AddOverlay(int order, std::function<void(RenderContext&)> draw, bool tracksChanges = false);
  void RemoveOverlay(OverlayId id);

  // Copies `source` into `target` (the screen when null) over the whole
  // target, bilinear or point as the source's filter mode says, through
  // `material` when given (its shading: tint, textured kinds). Nothing is
  // blended. Afterwards `target` is the active render texture.
  static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
                   const Material* material = nullptr);
  // Reads the source rectangle offset .. offset + scale (texture coordinates).
  static void Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
                   Vector2 scale, Vector2 offset);

 private:
  void Present(bool upload = true);
  void FollowWindowSize();
  bool Still() const;

  App& m_app;
  App::HookId m_hook = 0;
  raster::Surface m_screen;
  float m_dpi = 420.0f;
  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_windowRenderer = nullptr;
  bool m_ownRenderer = false;
  SDL_Texture* m_windowTexture = nullptr;
  int m_textureWidth = 0;
  int m_textureHeight = 0;
  struct Overlay {
    OverlayId id;
    int order;
    std::function<void(RenderContext&)> draw;
    bool tracksChanges;
  };
  std::vector<Overlay> m_overlays;
  OverlayId m_nextOverlay = 0;
  Graphics* m_previous = nullptr;
  // What the last drawn frame showed: the change count after it, its size.
  bool m_drawn = false;
  std::uint64_t m_drawnChanges = 0;
  int m_drawnWidth = 0, m_drawnHeight = 0;
  std::uint64_t m_stillFrames = 0;
};

}  // namespace engine
