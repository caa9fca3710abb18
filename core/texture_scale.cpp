/*
 * Resizes and crops textures, on the graphics side or on the processor. ByGraphicBlit draws into a
 * temporary render texture and reads the result back. ApplyUV cuts out a region, and
 * ApplyUVAndScale passes that crop to Bilinear, which copies the pixels into a ScaleJob, runs it
 * on the pool and writes the result into the same texture. Only one Bilinear scale runs at a time,
 * guarded by m_executing; later calls wait for their turn.
 */
#include "core/texture_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ddebug.h"
#include "core/world_value.h"
#include "engine/render/graphics.h"
#include "engine/scheduler.h"

namespace core {

namespace {

// Class-wide working state of the processor scale, one per App.
WorldValue<struct TextureScaleExecutingTag, bool> m_executing{false};

// What the pool thread works on: handed over whole, so a waiter that goes
// away never leaves the pool writing into state somebody else uses.
struct ScaleJob {
  engine::TextureFormat format = engine::TextureFormat::RGBA32;
  std::vector<std::uint8_t> raw;  // the source pixels in their own format
  std::vector<engine::Color32> newColors;
  int m_w = 0, m_h = 0, m_w2 = 0, m_h2 = 0;
  float m_ratioX = 0, m_ratioY = 0;

  // Reads one pixel, assuming rows without padding: in an RGB24 image 4 wide, pixel (1, 2) has
  // index 9 and starts at byte 27. ARGB32 stores alpha first, hence the shifted indices. Formats
  // not listed give a clear colour.
  engine::Color Source(int x, int y) const {
    const std::size_t i = static_cast<std::size_t>(y) * m_w + x;
    const std::uint8_t* p = raw.data();
    switch (format) {
      case engine::TextureFormat::RGB24:
        p += i * 3;
        return engine::Color32(p[0], p[1], p[2], 255);
      case engine::TextureFormat::RGBA32:
        p += i * 4;
        return engine::Color32(p[0], p[1], p[2], p[3]);
      case engine::TextureFormat::ARGB32:
        p += i * 4;
        return engine::Color32(p[1], p[2], p[3], p[0]);
      case engine::TextureFormat::Alpha8:
        return engine::Color32(255, 255, 255, p[i]);
      default:
        return engine::Color::clear();
    }
  }

  void Run() {
    newColors.resize(static_cast<std::size_t>(m_w2) * m_h2);
    // Dividing by the target size keeps each sample position below the last source column: from
    // 101 to 40 columns the ratio is 2.5, so target column 3 samples 7.5, an even mix of columns 7
    // and 8.
    m_ratioX = static_cast<float>(m_w - 1) / static_cast<float>(m_w2);
    m_ratioY = static_cast<float>(m_h - 1) / static_cast<float>(m_h2);
    // Columns and their weights are the same on every row.
    std::vector<int> x0(m_w2), x1(m_w2);
    std::vector<float> txs(m_w2);
    for (int x = 0; x < m_w2; ++x) {
      const float fx = static_cast<float>(x) * m_ratioX;
      x0[x] = static_cast<int>(std::floor(fx));
      txs[x] = fx - static_cast<float>(x0[x]);
      // The clamp matters for a source one pixel wide, where the right neighbour would lie outside
      // the image.
      x1[x] = std::min(x0[x] + 1, m_w - 1);
    }
    for (int y = 0; y < m_h2; ++y) {
      const float fy = static_cast<float>(y) * m_ratioY;
      const int yf = static_cast<int>(std::floor(fy));
      const float ty = fy - static_cast<float>(yf);
      const int y1 = std::min(yf + 1, m_h - 1);
      engine::Color32* out = newColors.data() + static_cast<std::size_t>(y) * m_w2;
      for (int x = 0; x < m_w2; ++x) {
        const float tx = txs[x];
        // Blends along x on the two neighbouring source rows first, then between those rows by ty.
        const engine::Color bottom = engine::Color::LerpUnclamped(Source(x0[x], yf), Source(x1[x], yf), tx);
        const engine::Color top = engine::Color::LerpUnclamped(Source(x0[x], y1), Source(x1[x], y1), tx);
        out[x] = engine::Color32(engine::Color::LerpUnclamped(bottom, top, ty));
      }
    }
  }
};

// Clears the busy mark however the scale ends.
struct ExecutingMark {
  ExecutingMark() { m_executing = true; }
  ~ExecutingMark() { m_executing = false; }
  ExecutingMark(const ExecutingMark&) = delete;
  ExecutingMark& operator=(const ExecutingMark&) = delete;
};

// Tells ByGraphicBlit which formats can take ReadPixels directly; the others go through an RGBA32
// texture.
bool ReadableFormat(engine::TextureFormat f) {
  return f == engine::TextureFormat::RGB24 || f == engine::TextureFormat::RGBA32 ||
         f == engine::TextureFormat::ARGB32;
}

}  // namespace

bool TextureScale::IsExecuting() { return m_executing; }

TexturePtr TextureScale::ByGraphicBlit(const TexturePtr& tex, int newWidth, int newHeight, const engine::Material* mat,
                                       bool destroySource, std::optional<engine::TextureFormat> outputTextureFormat) {
  auto rt = engine::RenderTexture::GetTemporary(newWidth, newHeight, 0, engine::RenderTextureFormat::ARGB32);
  engine::Graphics::Blit(tex, rt, mat);
  // The format is read before the source may be released below.
  const engine::TextureFormat sourceFormat = tex ? tex->format() : engine::TextureFormat::RGBA32;
  if (destroySource) TexturesPoolsController::ReleaseTexture(tex);
  const engine::TextureFormat format = outputTextureFormat.value_or(sourceFormat);

  engine::RenderTexture::SetActive(rt);
  TexturePtr output = TexturesPoolsController::GetTexture2D(newWidth, newHeight, format);
  const engine::Rect rect(0, 0, static_cast<float>(newWidth), static_cast<float>(newHeight));
  if (ReadableFormat(format)) {
    output->ReadPixels(rect, 0, 0);
    output->Apply(false);
  } else {
    // The pixels are read into a pooled RGBA32 texture, copied into the output by SetPixels32, and
    // the helper goes back to the pool.
    TexturePtr rgba = TexturesPoolsController::GetTexture2D(newWidth, newHeight, engine::TextureFormat::RGBA32);
    rgba->ReadPixels(rect, 0, 0);
    output->SetPixels32(rgba->GetPixels32());
    output->Apply(false);
    TexturesPoolsController::ReleaseTexture(rgba);
  }
  // The render texture is deactivated before it goes back to the temporary pool.
  engine::RenderTexture::SetActive(nullptr);
  engine::RenderTexture::ReleaseTemporary(rt);
  return output;
}

// Takes over the source: a live texture is released whether or not the crop succeeds, so the
// caller must not use it afterwards.
TexturePtr TextureScale::ApplyUV(const TexturePtr& texture2D, const engine::Rect& uv) {
  if (!engine::Alive(texture2D)) return nullptr;
  const int w = texture2D->width(), h = texture2D->height();
  // The fractions become whole pixels by truncation: a width of 0.5 on 101 pixels gives 50.
  const int x = static_cast<int>(uv.x * static_cast<float>(w));
  const int y = static_cast<int>(uv.y * static_cast<float>(h));
  const int cw = static_cast<int>(uv.width * static_cast<float>(w));
  const int ch = static_cast<int>(uv.height * static_cast<float>(h));
  // Rejects empty crops and those reaching past an edge before GetPixels sees them.
  if (cw < 1 || ch < 1 || x < 0 || y < 0 || x + cw > w || y + ch > h) {
    DDebug::LogError(FormatComposite("ApplyUV: crop ({0}, {1}, {2}, {3}) does not fit a ", {uv.x, uv.y, uv.width, uv.height}) + std::to_string(w) + " x " +
                     std::to_string(h) + " texture");
    TexturesPoolsController::ReleaseTexture(texture2D);
    return nullptr;
  }
  TexturePtr crop = TexturesPoolsController::GetTexture2D(cw, ch, engine::TextureFormat::RGB24);
  crop->SetPixels(texture2D->GetPixels(x, y, cw, ch));
  TexturesPoolsController::ReleaseTexture(texture2D);
  return crop;
}

engine::Task<TexturePtr> TextureScale::ApplyUVAndScale(TexturePtr texture2D, engine::Rect uv) {
  TexturePtr crop = ApplyUV(texture2D, uv);
  // A failed crop is null, and Bilinear returns at once for it, so the result is null. A crop
  // smaller than kScaledSide on either side comes back unscaled.
  co_await Bilinear(crop, kScaledSide, kScaledSide);
  co_return crop;
}

engine::Task<void> TextureScale::Bilinear(TexturePtr tex, int newWidth, int newHeight) {
  // This only shrinks: a texture narrower or lower than the target is left untouched, without an
  // error.
  if (!engine::Alive(tex) || tex->width() < newWidth || tex->height() < newHeight) co_return;
  // Several waiters may be released together, so the mark is tested again after the extra frame;
  // whoever finds it clear goes on.
  while (m_executing) {
    co_await engine::Until([] { return !m_executing; });
    co_await engine::NextFrame();
  }
  // The texture may have been destroyed during the wait.
  if (!engine::Alive(tex)) co_return;

  ExecutingMark mark;
  if (newWidth < 1 || newHeight < 1)
    throw std::invalid_argument("Bilinear: bad size " + std::to_string(newWidth) + " x " + std::to_string(newHeight));
  const engine::TextureFormat format = tex->format();
  // Checked before the pool work, since the result could not be written back into such a texture.
  if (engine::IsCompressedFormat(format) || !tex->isReadable())
    throw std::runtime_error(std::string("Bilinear: cannot set the pixels of a ") + engine::TextureFormatName(format) +
                             " texture");

  // Shared with the pool lambda, so the job outlives this coroutine if the coroutine is dropped
  // midway.
  auto job = std::make_shared<ScaleJob>();
  job->format = format;
  job->m_w = tex->width();
  job->m_h = tex->height();
  job->m_w2 = newWidth;
  job->m_h2 = newHeight;
  // The pixels are copied here, so the pool thread never touches the texture itself.
  const auto raw = tex->GetRawTextureData();
  job->raw.assign(raw.begin(), raw.end());
  auto work = [job] { job->Run(); };
  co_await engine::RunOnPool(std::move(work));

  // The texture can also die while the pool works; the finished pixels are then discarded.
  if (!engine::Alive(tex)) co_return;
  // Saved before Reinitialize changes them, because OnTextureChanged is told the old size.
  const int oldWidth = tex->width(), oldHeight = tex->height();
  if (!tex->Reinitialize(newWidth, newHeight, format, false))
    throw std::runtime_error("Bilinear: the texture could not be resized");
  tex->SetPixels32(job->newColors);
  tex->Apply();
  TexturesPoolsController::OnTextureChanged(tex, oldWidth, oldHeight, format);
}

}  // namespace core
