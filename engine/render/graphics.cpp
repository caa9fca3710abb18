/*
 * Draws an App's cameras and overlays into one software surface and shows that surface in an SDL
 * window when one is attached. The constructor registers a Render hook that runs UpdateFrame,
 * which follows the window size, asks Still whether the last image can be kept, and then either
 * draws a new frame or only presents again. Screen, ScreenCapture and blits to the screen find
 * their Graphics through Current, which reads a slot filled by the constructor. Screenshots draw a
 * frame without presenting it, then encode the surface. Resizing the screen and adding or removing
 * overlays clear m_drawn, so the next frame is drawn afresh.
 */
#include "engine/render/graphics.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/image_codec.h"
#include "engine/render/material.h"
#include "engine/render/render_context.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/slots.h"
#include "engine/time.h"

namespace engine {
namespace {
// The Graphics of the App's world: the newest live one.
struct CurrentGraphics {
  Graphics* graphics = nullptr;
};
}  // namespace

namespace detail {
// The result points into the current Graphics, so it must not be kept beyond that object's life.
// Null means there is no screen.
raster::Surface* ScreenSurface() {
  Graphics* g = Graphics::Current();
  return g ? &g->screen() : nullptr;
}
}  // namespace detail

Graphics::Graphics(App& app, GraphicsOptions options) : m_app(app), m_dpi(options.dpi) {
  // Sizes below 1 are raised to 1, so the surface has at least one pixel even for options of 0 x
  // 0.
  m_screen.Resize(std::max(1, options.screenWidth), std::max(1, options.screenHeight));
  auto& current = m_app.Slots().Get<CurrentGraphics>();
  m_previous = current.graphics;
  current.graphics = this;
  // The hook captures this, so the object must stay at its address until the destructor removes
  // the hook.
  m_hook = m_app.AddHook(FramePhase::Render, [this] { UpdateFrame(); });
}

Graphics::~Graphics() {
  // The hook goes first, so no frame can be started on an object that is being torn down.
  m_app.RemoveHook(m_hook);
  AttachWindow(nullptr);
  if (auto* current = m_app.Slots().Find<CurrentGraphics>(); current && current->graphics == this)
    current->graphics = m_previous;
}

Graphics* Graphics::Current() {
  // The slot may be absent or hold null; both come back as null.
  const auto* current = World().Find<CurrentGraphics>();
  return current ? current->graphics : nullptr;
}

int Screen::width() {
  Graphics* g = Graphics::Current();
  // Without a Graphics the size and dpi come from a default GraphicsOptions, so layout code gets
  // 1080 x 1920 at 420 dpi instead of zeros.
  return g ? g->screenWidth() : GraphicsOptions{}.screenWidth;
}
int Screen::height() {
  Graphics* g = Graphics::Current();
  return g ? g->screenHeight() : GraphicsOptions{}.screenHeight;
}
float Screen::dpi() {
  Graphics* g = Graphics::Current();
  return g ? g->dpi() : GraphicsOptions{}.dpi;
}

bool ScreenCapture::CaptureScreenshot(const std::filesystem::path& path) {
  Graphics* g = Graphics::Current();
  if (!g) {
    Log::Error("CaptureScreenshot: there is no screen");
    return false;
  }
  std::filesystem::path target = path;
  // A relative path is placed under the application's persistent data folder; an absolute one is
  // used as given. With no App the path stays relative to the working directory.
  if (target.is_relative())
    if (App* app = App::Current()) target = app->Application().persistentDataPath() / target;
  return g->SaveScreenshot(target);
}

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
  Graphics* g = Graphics::Current();
  if (!g) {
    Log::Error("CaptureScreenshotAsTexture: there is no screen");
    return nullptr;
  }
  // Draws the present state into the surface first, since the last image may be out of date, and
  // leaves the window alone.
  g->RenderFrame(false);
  const raster::Surface& s = g->screen();
  auto tex = Texture2D::Create(s.width(), s.height(), TextureFormat::RGB24);
  std::vector<Color32> px(s.size());
  // Unpacks the surface's packed pixels one by one in the same order, so the rows keep their
  // bottom-up order.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = Color32::FromPacked(s.data()[i]);
  tex->SetPixels32(px);
  tex->Apply();
  return tex;
}

void Graphics::SetScreenSize(int width, int height) {
  width = std::clamp(width, 1, kMaxTextureSize);
  height = std::clamp(height, 1, kMaxTextureSize);
  // FollowWindowSize calls this every frame, mostly with the same size. Without this test m_drawn
  // would be cleared each time and no frame could ever count as still.
  if (width != m_screen.width() || height != m_screen.height()) {
    m_screen.Resize(width, height);
    m_drawn = false;
  }
}

void Graphics::AttachWindow(SDL_Window* window, SDL_Renderer* renderer) {
  // The texture belongs to the renderer, so it is destroyed before it. A renderer passed in by the
  // caller is not destroyed, only one created here.
  if (m_windowTexture) SDL_DestroyTexture(m_windowTexture);
  if (m_windowRenderer && m_ownRenderer) SDL_DestroyRenderer(m_windowRenderer);
  m_windowTexture = nullptr;
  m_windowRenderer = nullptr;
  m_ownRenderer = false;
  m_textureWidth = m_textureHeight = 0;
  m_window = window;
  if (!window) return;
  m_windowRenderer = renderer;
  if (!m_windowRenderer) {
    // Vertical sync is preferred; if that renderer cannot be made, a second try lets SDL choose
    // without the flag.
    m_windowRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!m_windowRenderer) m_windowRenderer = SDL_CreateRenderer(window, -1, 0);
    m_ownRenderer = m_windowRenderer != nullptr;
  }
  if (!m_windowRenderer) {
    Log::Error(std::string("Graphics: cannot draw into the window: ") + SDL_GetError());
    // Falls back to the detached state, in which Present and FollowWindowSize return at once and
    // drawing goes on offscreen.
    m_window = nullptr;
    return;
  }
  FollowWindowSize();
}

void Graphics::FollowWindowSize() {
  if (!m_window || !m_windowRenderer) return;
  int w = 0, h = 0;
  // A failed query or an empty output keeps the last good size rather than shrinking the screen to
  // 1 x 1.
  if (SDL_GetRendererOutputSize(m_windowRenderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
  SetScreenSize(w, h);
}

void Graphics::RenderFrame(bool present) {
  FollowWindowSize();
  // A local copy of the list, so changes to the set of cameras during drawing do not disturb the
  // loop.
  const std::vector<Camera*> cameras = Camera::allCameras();
  const bool screenCamera =
      std::any_of(cameras.begin(), cameras.end(), [](const Camera* c) { return c->targetTexture() == nullptr; });
  // With no camera aimed at the screen nothing else would cover the previous image, and overlays
  // would be drawn over their own old pixels. Cameras that draw into textures do not count here.
  if (!screenCamera) m_screen.Fill(Color32(0, 0, 0, 255));
  for (Camera* camera : cameras) {
    const auto& target = camera->targetTexture();
    if (target) {
      if (!target->IsDestroyed()) RenderCameraInto(*camera, target->surface());
    } else {
      RenderCameraInto(*camera, m_screen);
    }
  }
  if (!m_overlays.empty()) {
    RenderContext context(m_screen, m_screen.Bounds(), Matrix4x4::identity(), nullptr);
    context.Defer(&m_app.Pool());
    // Overlays may add or remove overlays while drawing: iterate over a copy.
    const auto overlays = m_overlays;
    for (const Overlay& o : overlays) {
      // An overlay may narrow the clip while it draws, so the full screen is restored before each
      // one.
      context.SetClip(m_screen.Bounds());
      o.draw(context);
    }
  }
  RenderTexture::CollectTemporaries(Time::frameCount());
  // Changes made while drawing (a glyph texture's filter) are in this image.
  m_drawn = true;
  m_drawnChanges = detail::ChangeCount();
  m_drawnWidth = m_screen.width();
  m_drawnHeight = m_screen.height();
  if (present) Present();
}

// The image can be kept only if a frame was drawn, the global change count and the size are the
// same as after it, every overlay reports its changes, and no renderer is untracked. One overlay
// added with tracksChanges false is enough to have every frame drawn.
bool Graphics::Still() const {
  if (!m_drawn || m_drawnChanges != detail::ChangeCount()) return false;
  if (m_drawnWidth != m_screen.width() || m_drawnHeight != m_screen.height()) return false;
  if (std::any_of(m_overlays.begin(), m_overlays.end(), [](const Overlay& o) { return !o.tracksChanges; }))
    return false;
  return !detail::AnyUntrackedRenderer();
}

void Graphics::UpdateFrame() {
  FollowWindowSize();
  if (!Still()) {
    RenderFrame(true);
    return;
  }
  ++m_stillFrames;
  // RenderFrame does this for drawn frames; a still frame skips it, so temporaries have to be
  // collected here or they would pile up while nothing changes.
  RenderTexture::CollectTemporaries(Time::frameCount());
  Present(false);
}

void Graphics::Present(bool upload) {
  if (!m_window || !m_windowRenderer) return;
  const int w = m_screen.width(), h = m_screen.height();
  if (!m_windowTexture || m_textureWidth != w || m_textureHeight != h) {
    // A new texture has no picture yet, so the pixels are uploaded even if the caller asked for
    // none.
    upload = true;
    if (m_windowTexture) SDL_DestroyTexture(m_windowTexture);
    // ABGR8888 is r, g, b, a in memory on a little-endian machine: our layout.
    m_windowTexture = SDL_CreateTexture(m_windowRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!m_windowTexture) {
      Log::Error(std::string("Graphics: cannot create the window texture: ") + SDL_GetError());
      return;
    }
    m_textureWidth = w;
    m_textureHeight = h;
  }
  // The last argument is the row length in bytes at 4 bytes per pixel, so a 1080 pixel wide screen
  // gives 4320.
  if (upload) SDL_UpdateTexture(m_windowTexture, nullptr, m_screen.data(), w * 4);
  SDL_RenderClear(m_windowRenderer);
  // The one flip: row 0 is the bottom of the screen surface, the top of the window.
  SDL_RenderCopyEx(m_windowRenderer, m_windowTexture, nullptr, nullptr, 0.0, nullptr, SDL_FLIP_VERTICAL);
  SDL_RenderPresent(m_windowRenderer);
}

namespace {

std::vector<Color32> ScreenPixels(const raster::Surface& screen) {
  std::vector<Color32> px(screen.size());
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = Color32::FromPacked(screen.data()[i]);
  return px;
}

// Through a temporary file and a rename, so a reader never sees half an image.
bool WriteWhole(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Empty bytes mean that encoding failed, which the encoders have already logged; an existing
  // file at the path stays untouched.
  if (bytes.empty()) return false;
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    // The inner block ends the stream's life, and so closes the file, before the rename below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      Log::Error("Screenshot: cannot write " + tmp.string());
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    Log::Error("Screenshot: cannot move " + tmp.string() + " to " + path.string() + ": " + ec.message());
    // This call overwrites ec, so the message above has to be built first.
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> Graphics::EncodeScreenPNG() const {
  const auto px = ScreenPixels(m_screen);
  std::string error;
  // Passing false for alpha writes an RGB file, so the surface's alpha values do not show up as
  // transparency in the screenshot.
  auto out = image::EncodePng(px.data(), m_screen.width(), m_screen.height(), false, &error);
  if (out.empty()) Log::Error("Screenshot: " + error);
  return out;
}

std::vector<std::uint8_t> Graphics::EncodeScreenJPEG(int quality) const {
  const auto px = ScreenPixels(m_screen);
  std::string error;
  auto out = image::EncodeJpeg(px.data(), m_screen.width(), m_screen.height(), quality, &error);
  if (out.empty()) Log::Error("Screenshot: " + error);
  return out;
}

bool Graphics::SaveScreenshot(const std::filesystem::path& path) {
  RenderFrame(false);
  return WriteScreenPNG(path);
}

bool Graphics::WriteScreenPNG(const std::filesystem::path& path) const { return WriteWhole(path, EncodeScreenPNG()); }

bool Graphics::WriteScreenImage(const std::filesystem::path& path) const {
  if (image::FileFormatOf(path) == image::FileFormat::Jpeg) return WriteWhole(path, EncodeScreenJPEG(95));
  return WriteScreenPNG(path);
}

Graphics::OverlayId Graphics::AddOverlay(int order, std::function<void(RenderContext&)> draw, bool tracksChanges) {
  m_drawn = false;
  const OverlayId id = ++m_nextOverlay;
  // Finds the first overlay with a greater order, which keeps the list sorted and equal orders in
  // order of adding. With orders 0, 5, 5, 10 a new 5 goes in just before the 10.
  auto it = std::upper_bound(m_overlays.begin(), m_overlays.end(), order,
                             [](int o, const Overlay& e) { return o < e.order; });
  m_overlays.insert(it, Overlay{id, order, std::move(draw), tracksChanges});
  return id;
}

void Graphics::RemoveOverlay(OverlayId id) {
  // The overlay's pixels are still in the last image, so it must be drawn again. An unknown id
  // removes nothing but also costs one redraw.
  m_drawn = false;
  std::erase_if(m_overlays, [id](const Overlay& o) { return o.id == id; });
}

namespace {

// The surface a blit draws into (logged when there is none), with the
// recorded draws drawn first, and the sampler reading the source.
raster::Surface* BlitSetup(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
                           raster::Sampler& sampler) {
  // Draws recorded earlier may write to the source or the target, so they have to land before the
  // blit reads or overwrites those pixels.
  raster::FlushPendingDraws();
  raster::Surface* dst = target ? (target->IsDestroyed() ? nullptr : &target->surface()) : detail::ScreenSurface();
  if (!dst) {
    Log::Error("Graphics.Blit: no target to draw into");
    return nullptr;
  }
  // With a null or destroyed source the sampler keeps its default state and the blit still goes
  // ahead.
  if (source && !source->IsDestroyed()) sampler = source->MakeSampler();
  return dst;
}

}  // namespace

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
                    const Material* material) {
  raster::Sampler sampler;
  raster::Surface* dst = BlitSetup(source, target, sampler);
  if (!dst) return;
  // Counts as a change, so Still does not take the frame for unchanged after the blit wrote to a
  // surface.
  detail::NoteChange();
  if (!material) {
    raster::BlitRect(*dst, dst->Bounds(), sampler, 0, 0, 1, 1);
  } else {
    // Only the tint and the shader kind are used from the material; the texture is the blit's
    // source, not the material's own.
    const ResolvedShading shading = ResolveShading(material, nullptr);
    sampler.alphaOnly = shading.shader == ShaderKind::Text;
    const float w = static_cast<float>(dst->width()), h = static_cast<float>(dst->height());
    // Two triangles, 0 1 2 and 0 2 3, cover the whole target, with texture coordinates 0 to 1 from
    // corner to corner. A 256 x 128 target has corners at (0, 0), (256, 0), (256, 128) and (0,
    // 128).
    const raster::Vertex quad[4] = {
        {0, 0, 0, 0, shading.tint}, {w, 0, 1, 0, shading.tint}, {w, h, 1, 1, shading.tint}, {0, h, 0, 1, shading.tint}};
    const std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    raster::DrawParams params;
    params.clip = dst->Bounds();
    params.texture = &sampler;
    params.blend = raster::Blend::Replace;
    raster::DrawTriangles(*dst, quad, indices, params);
  }
  RenderTexture::SetActive(target);
}

void Graphics::Blit(const std::shared_ptr<Texture>& source, const std::shared_ptr<RenderTexture>& target,
                    Vector2 scale, Vector2 offset) {
  raster::Sampler sampler;
  raster::Surface* dst = BlitSetup(source, target, sampler);
  if (!dst) return;
  detail::NoteChange();
  // Offset is one corner of the source rectangle and offset plus scale the other: offset (0.5, 0)
  // with scale (0.5, 1) reads the right half, u from 0.5 to 1 and v from 0 to 1.
  raster::BlitRect(*dst, dst->Bounds(), sampler, offset.x, offset.y, offset.x + scale.x, offset.y + scale.y);
  RenderTexture::SetActive(target);
}

}  // namespace engine
