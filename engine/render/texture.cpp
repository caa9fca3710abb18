/*
 * Stores and converts the pixels of CPU images and render targets, and hands them to the
 * rasterizer through samplers. A Texture2D holds two buffers: m_data, in the texture's own format,
 * which the pixel calls read and write, and m_gpu, decoded RGBA, which drawing reads. Edits
 * therefore travel from a Set, Load or Read call into m_data and reach the screen only when Apply
 * decodes them into m_gpu, while LoadImage fills both at once. A RenderTexture has a single
 * surface that serves both as target and as drawing source. The active target and the pool of
 * temporary targets live in one state object of the world, and the pool ages by the frame number
 * given to CollectTemporaries.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/log.h"
#include "engine/render/etc.h"
#include "engine/render/image_codec.h"
#include "engine/slots.h"

namespace engine {

namespace {
// Recorded draws may read the pixels about to change; the next frame shows them.
void PixelsChanging() {
  // Samplers carry raw pointers into the pixel buffers, so pending draws must finish before a
  // buffer is overwritten, reallocated or freed. Callers run this before they touch the memory.
  raster::FlushPendingDraws();
  detail::NoteChange();
}
}  // namespace
namespace {

// Compressed formats give 0 because they have no whole number of bytes per pixel. Code that
// multiplies by this value to find an offset must first have ruled them out, as CheckWritable
// does.
int BytesPerPixel(TextureFormat f) {
  switch (f) {
    case TextureFormat::Alpha8:
      return 1;
    case TextureFormat::RGB24:
      return 3;
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
      return 4;
    default:
      return 0;
  }
}

// Decides whether EncodeToPNG asks for an alpha channel. A new format with alpha has to be added
// here too.
bool HasAlpha(TextureFormat f) {
  return f == TextureFormat::Alpha8 || f == TextureFormat::RGBA32 || f == TextureFormat::ARGB32 ||
         f == TextureFormat::ETC2_RGBA8;
}

// Maps any coordinate into 0..n-1, and n must be at least 1. With n = 4, Repeat turns 5 into 1 and
// -1 into 3, while the other mode turns them into 3 and 0. The extra addition is needed because %
// keeps the sign of a negative v in C++.
int WrapCoord(int v, int n, TextureWrapMode mode) {
  if (mode == TextureWrapMode::Repeat) {
    v %= n;
    return v < 0 ? v + n : v;
  }
  return std::clamp(v, 0, n - 1);
}

// Converts `n` RGBA pixels into the bytes of an uncompressed format.
void StoreRow(TextureFormat f, std::uint8_t* dst, const Color32* src, std::size_t n) {
  // Alpha8 drops the colour and RGB24 drops the alpha, so storing and loading again does not give
  // back the same pixel in those formats. Compressed formats write nothing. The RGBA32 case copies
  // whole pixels and so relies on Color32 being four bytes in the order r, g, b, a.
  switch (f) {
    case TextureFormat::Alpha8:
      for (std::size_t i = 0; i < n; ++i) dst[i] = src[i].a;
      break;
    case TextureFormat::RGB24:
      for (std::size_t i = 0; i < n; ++i) {
        dst[i * 3] = src[i].r;
        dst[i * 3 + 1] = src[i].g;
        dst[i * 3 + 2] = src[i].b;
      }
      break;
    case TextureFormat::RGBA32:
      std::memcpy(dst, src, n * 4);
      break;
    case TextureFormat::ARGB32:
      for (std::size_t i = 0; i < n; ++i) {
        dst[i * 4] = src[i].a;
        dst[i * 4 + 1] = src[i].r;
        dst[i * 4 + 2] = src[i].g;
        dst[i * 4 + 3] = src[i].b;
      }
      break;
    default:
      break;
  }
}

// The reverse of StoreRow.
void LoadRow(TextureFormat f, Color32* dst, const std::uint8_t* src, std::size_t n) {
  // Channels the format lacks are filled in: white for Alpha8 and alpha 255 for RGB24. ReadTexel
  // must follow the same rules, or single reads and whole-image reads would disagree.
  switch (f) {
    case TextureFormat::Alpha8:
      for (std::size_t i = 0; i < n; ++i) dst[i] = {255, 255, 255, src[i]};
      break;
    case TextureFormat::RGB24:
      for (std::size_t i = 0; i < n; ++i) dst[i] = {src[i * 3], src[i * 3 + 1], src[i * 3 + 2], 255};
      break;
    case TextureFormat::RGBA32:
      std::memcpy(dst, src, n * 4);
      break;
    case TextureFormat::ARGB32:
      for (std::size_t i = 0; i < n; ++i) dst[i] = {src[i * 4 + 1], src[i * 4 + 2], src[i * 4 + 3], src[i * 4]};
      break;
    default:
      break;
  }
}

std::string Describe(const std::string& name) { return name.empty() ? std::string("Texture2D") : "'" + name + "'"; }

}  // namespace

const char* TextureFormatName(TextureFormat format) {
  switch (format) {
    case TextureFormat::Alpha8:
      return "Alpha8";
    case TextureFormat::RGB24:
      return "RGB24";
    case TextureFormat::RGBA32:
      return "RGBA32";
    case TextureFormat::ARGB32:
      return "ARGB32";
    case TextureFormat::ETC_RGB4:
      return "ETC_RGB4";
    case TextureFormat::ETC2_RGB:
      return "ETC2_RGB";
    case TextureFormat::ETC2_RGBA8:
      return "ETC2_RGBA8";
  }
  return "Unknown";
}

// The accepted numbers repeat the enum's values, so a new format must be added here as well.
// Allocate also uses this to catch enum values that were cast from a bad integer, and would
// replace an unlisted format with RGBA32.
std::optional<TextureFormat> TextureFormatFromValue(int value) {
  switch (value) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 34:
    case 45:
    case 47:
      return static_cast<TextureFormat>(value);
    default:
      return std::nullopt;
  }
}

bool IsCompressedFormat(TextureFormat format) {
  return format == TextureFormat::ETC_RGB4 || format == TextureFormat::ETC2_RGB ||
         format == TextureFormat::ETC2_RGBA8;
}

// An empty or negative size takes 0 bytes. Block formats are sized by the ETC code, since
// BytesPerPixel would make them 0.
std::size_t RawDataSize(TextureFormat format, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  if (IsCompressedFormat(format)) return etc::ImageSize(width, height, format == TextureFormat::ETC2_RGBA8);
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         static_cast<std::size_t>(BytesPerPixel(format));
}

// ---------------------------------------------------------------- Texture

Texture::Texture(int width, int height) : m_width(width), m_height(height) {}
Texture::~Texture() = default;

// Only sets the flag. The overrides call this and then release their own pixel memory.
void Texture::Destroy() { m_destroyed = true; }

// The sampler does not own its pixels: the pointer holds only until the texture is reallocated or
// destroyed. A destroyed texture gives a null pointer but still reports its last width and height.
raster::Sampler Texture::MakeSampler() const {
  raster::Sampler s;
  s.pixels = m_destroyed ? nullptr : DrawPixels();
  s.width = m_width;
  s.height = m_height;
  s.bilinear = m_filter != FilterMode::Point;
  s.repeatU = s.repeatV = m_wrap == TextureWrapMode::Repeat;
  return s;
}

// ---------------------------------------------------------------- Texture2D

Texture2D::Texture2D(int width, int height, TextureFormat format, bool /*mipChain*/)
    : Texture(0, 0), m_format(format) {
  // The base starts at 0 × 0 because the requested size may still be clamped; Allocate sets the
  // real size, the format and both buffers.
  Allocate(width, height, format);
}

// Sets size, format and both buffers together, so that m_data matches RawDataSize and m_gpu has
// one entry per pixel. Bad arguments are logged and corrected rather than refused; callers that
// want to refuse them check first, as Reinitialize does.
void Texture2D::Allocate(int width, int height, TextureFormat format) {
  PixelsChanging();
  if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize) {
    Log::Error("Texture2D: size " + std::to_string(width) + " x " + std::to_string(height) +
               " is out of range; clamped to 1.." + std::to_string(kMaxTextureSize));
    width = std::clamp(width, 1, kMaxTextureSize);
    height = std::clamp(height, 1, kMaxTextureSize);
  }
  if (!TextureFormatFromValue(static_cast<int>(format))) {
    Log::Error("Texture2D: unknown texture format " + std::to_string(static_cast<int>(format)) + "; using RGBA32");
    format = TextureFormat::RGBA32;
  }
  m_width = width;
  m_height = height;
  m_format = format;
  m_data.assign(RawDataSize(format, width, height), 0);
  m_gpu.assign(static_cast<std::size_t>(width) * height, 0u);
  // New buffers make the texture readable again, even if an earlier Apply or LoadImage had dropped
  // the CPU pixels. The destroyed flag is cleared too, so callers working on an existing texture
  // must test it beforehand.
  m_readable = true;
  m_destroyed = false;
}

// Guards code that indexes m_data, which is empty once the texture is destroyed or made
// non-readable. The destroyed test comes first because Destroy also clears m_readable, and the log
// would otherwise give the wrong cause.
bool Texture2D::CheckReadable(const char* op) const {
  if (m_destroyed) {
    Log::Error(std::string(op) + ": the texture has been destroyed");
    return false;
  }
  if (!m_readable) {
    Log::Error(std::string(op) + ": texture " + Describe(m_name) + " is not readable");
    return false;
  }
  return true;
}

// Adds to CheckReadable the demand for an uncompressed format. StoreRow and WriteTexel silently
// skip compressed formats, so without this check a write would vanish with no error.
bool Texture2D::CheckWritable(const char* op) const {
  if (!CheckReadable(op)) return false;
  if (IsCompressedFormat(m_format)) {
    Log::Error(std::string(op) + ": unsupported texture format " + TextureFormatName(m_format) +
               " (compressed textures take raw data only)");
    return false;
  }
  return true;
}

// Coordinates must already be in range and m_data present; nothing is tested here.
Color32 Texture2D::ReadTexel(int x, int y) const {
  const std::size_t i = static_cast<std::size_t>(y) * m_width + x;
  const std::uint8_t* d = m_data.data();
  switch (m_format) {
    case TextureFormat::Alpha8:
      return {255, 255, 255, d[i]};
    case TextureFormat::RGB24:
      return {d[i * 3], d[i * 3 + 1], d[i * 3 + 2], 255};
    case TextureFormat::RGBA32:
      return {d[i * 4], d[i * 4 + 1], d[i * 4 + 2], d[i * 4 + 3]};
    case TextureFormat::ARGB32:
      return {d[i * 4 + 1], d[i * 4 + 2], d[i * 4 + 3], d[i * 4]};
    default: {
      // Decode the one block that holds the texel.
      const bool alpha = m_format == TextureFormat::ETC2_RGBA8;
      // With alpha, a block is 16 bytes: the first 8 hold alpha and the last 8 colour. For
      // example, texel (5, 6) of a 10-pixel-wide ETC2_RGBA8 image is in block column 1, row 1; a
      // row has (10 + 3) / 4 = 3 blocks, so the block is number 4 and starts at byte 64. Inside it
      // the texel is px[2 * 4 + 1], entry 9.
      const std::size_t blockBytes = alpha ? 16 : 8;
      const std::size_t bx = static_cast<std::size_t>(x) / 4, by = static_cast<std::size_t>(y) / 4;
      const std::size_t blocksPerRow = (static_cast<std::size_t>(m_width) + 3) / 4;
      const std::uint8_t* block = d + (by * blocksPerRow + bx) * blockBytes;
      Color32 px[16];
      if (alpha) {
        etc::DecodeRgbBlock(block + 8, px);
        etc::DecodeAlphaBlock(block, px);
      } else {
        etc::DecodeRgbBlock(block, px);
      }
      return px[(y % 4) * 4 + (x % 4)];
    }
  }
}

// Changes m_data only, so drawing keeps showing the old pixel until Apply. The caller checks range
// and format.
void Texture2D::WriteTexel(int x, int y, Color32 c) {
  const std::size_t i = static_cast<std::size_t>(y) * m_width + x;
  std::uint8_t* d = m_data.data();
  switch (m_format) {
    case TextureFormat::Alpha8:
      d[i] = c.a;
      break;
    case TextureFormat::RGB24:
      d[i * 3] = c.r;
      d[i * 3 + 1] = c.g;
      d[i * 3 + 2] = c.b;
      break;
    case TextureFormat::RGBA32:
      std::memcpy(d + i * 4, &c, 4);
      break;
    case TextureFormat::ARGB32:
      d[i * 4] = c.a;
      d[i * 4 + 1] = c.r;
      d[i * 4 + 2] = c.g;
      d[i * 4 + 3] = c.b;
      break;
    default:
      break;
  }
}

// Gives the whole image as RGBA in the row order of m_data. The caller must have checked that the
// texture is readable.
void Texture2D::DecodeAll(std::vector<Color32>& out) const {
  out.resize(static_cast<std::size_t>(m_width) * m_height);
  if (IsCompressedFormat(m_format)) {
    etc::DecodeImage(m_data, m_width, m_height, m_format == TextureFormat::ETC2_RGBA8, out.data());
    return;
  }
  // Rows are packed without padding, so the whole image can be converted as one long row.
  LoadRow(m_format, out.data(), m_data.data(), out.size());
}

Color Texture2D::GetPixel(int x, int y) const {
  if (!CheckReadable("GetPixel")) return Color::clear();
  return ReadTexel(WrapCoord(x, m_width, m_wrap), WrapCoord(y, m_height, m_wrap));
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  if (!CheckReadable("GetPixelBilinear")) return Color::clear();
  // Texel centres lie at half positions, hence the 0.5. With a width of 4, u = 0.5 gives fx = 1.5,
  // an even mix of texels 1 and 2. At u = 0, fx = -0.5 mixes texels -1 and 0, which WrapCoord
  // turns into 3 and 0 under Repeat, or 0 and 0 under Clamp.
  const float fx = u * static_cast<float>(m_width) - 0.5f;
  const float fy = v * static_cast<float>(m_height) - 0.5f;
  // The clamp keeps a huge coordinate within the range of int, since converting a float outside it
  // is undefined.
  const float flx = std::floor(std::clamp(fx, -1.0e8f, 1.0e8f));
  const float fly = std::floor(std::clamp(fy, -1.0e8f, 1.0e8f));
  const int x0 = static_cast<int>(flx), y0 = static_cast<int>(fly);
  const float tx = fx - flx, ty = fy - fly;
  auto at = [&](int x, int y) { return Color(ReadTexel(WrapCoord(x, m_width, m_wrap), WrapCoord(y, m_height, m_wrap))); };
  const Color bottom = Color::LerpUnclamped(at(x0, y0), at(x0 + 1, y0), tx);
  const Color top = Color::LerpUnclamped(at(x0, y0 + 1), at(x0 + 1, y0 + 1), tx);
  return Color::LerpUnclamped(bottom, top, ty);
}

std::vector<Color> Texture2D::GetPixels() const { return GetPixels(0, 0, m_width, m_height); }

std::vector<Color> Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight) const {
  if (!CheckReadable("GetPixels")) return {};
  if (x < 0 || y < 0 || blockWidth < 0 || blockHeight < 0 || x + blockWidth > m_width ||
      y + blockHeight > m_height) {
    Log::Error("GetPixels: block (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
               std::to_string(blockWidth) + ", " + std::to_string(blockHeight) + ") is outside the texture");
    return {};
  }
  std::vector<Color32> all;
  // ReadTexel decodes a full block for each texel, so compressed images are decoded once up front.
  // For other formats the vector stays empty, which the loop takes as the sign to read texel by
  // texel.
  if (IsCompressedFormat(m_format)) DecodeAll(all);
  std::vector<Color> out;
  out.reserve(static_cast<std::size_t>(blockWidth) * blockHeight);
  for (int yy = y; yy < y + blockHeight; ++yy)
    for (int xx = x; xx < x + blockWidth; ++xx)
      out.emplace_back(all.empty() ? ReadTexel(xx, yy) : all[static_cast<std::size_t>(yy) * m_width + xx]);
  return out;
}

std::vector<Color32> Texture2D::GetPixels32() const {
  if (!CheckReadable("GetPixels32")) return {};
  std::vector<Color32> out;
  DecodeAll(out);
  return out;
}

// Unlike GetPixel, the wrap mode is not applied here. No pending draw needs flushing, because
// drawing reads m_gpu and this writes m_data.
void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (!CheckWritable("SetPixel")) return;
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;  // outside: ignored
  WriteTexel(x, y, Color32(color));
}

void Texture2D::SetPixels(std::span<const Color> colors) { SetPixels(0, 0, m_width, m_height, colors); }

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors) {
  if (!CheckWritable("SetPixels")) return;
  if (x < 0 || y < 0 || blockWidth < 0 || blockHeight < 0 || x + blockWidth > m_width ||
      y + blockHeight > m_height) {
    Log::Error("SetPixels: block (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
               std::to_string(blockWidth) + ", " + std::to_string(blockHeight) + ") is outside the texture");
    return;
  }
  // Every check comes before the first write, so a refused call leaves the pixels as they were.
  // Extra colours beyond the block are ignored.
  const std::size_t count = static_cast<std::size_t>(blockWidth) * blockHeight;
  if (colors.size() < count) {
    Log::Error("SetPixels: " + std::to_string(colors.size()) + " colours given for a block of " +
               std::to_string(count) + " pixels");
    return;
  }
  std::size_t i = 0;
  for (int yy = y; yy < y + blockHeight; ++yy)
    for (int xx = x; xx < x + blockWidth; ++xx) WriteTexel(xx, yy, Color32(colors[i++]));
}

void Texture2D::SetPixels32(std::span<const Color32> colors) { SetPixels32(0, 0, m_width, m_height, colors); }

void Texture2D::SetPixels32(int x, int y, int blockWidth, int blockHeight, std::span<const Color32> colors) {
  if (!CheckWritable("SetPixels32")) return;
  if (x < 0 || y < 0 || blockWidth < 0 || blockHeight < 0 || x + blockWidth > m_width ||
      y + blockHeight > m_height) {
    Log::Error("SetPixels32: block (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
               std::to_string(blockWidth) + ", " + std::to_string(blockHeight) + ") is outside the texture");
    return;
  }
  const std::size_t count = static_cast<std::size_t>(blockWidth) * blockHeight;
  if (colors.size() < count) {
    Log::Error("SetPixels32: " + std::to_string(colors.size()) + " colours given for a block of " +
               std::to_string(count) + " pixels");
    return;
  }
  // Each row is converted in one call, starting at the byte offset of its first pixel. In an RGB24
  // texture 8 wide, a block at (2, 1) starts at (1 * 8 + 2) * 3 = byte 30.
  const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(m_format));
  for (int row = 0; row < blockHeight; ++row)
    StoreRow(m_format, m_data.data() + (static_cast<std::size_t>(y + row) * m_width + x) * bpp,
             colors.data() + static_cast<std::size_t>(row) * blockWidth, static_cast<std::size_t>(blockWidth));
}

bool Texture2D::LoadRawTextureData(std::span<const std::uint8_t> data) {
  PixelsChanging();
  if (!CheckReadable("LoadRawTextureData")) return false;
  // The exact size matters because the copy below writes into m_data without resizing it.
  // Compressed textures can be filled this way too, as only CheckReadable is asked for. Drawing
  // sees the data after Apply.
  const std::size_t expected = RawDataSize(m_format, m_width, m_height);
  if (data.size() != expected) {
    Log::Error("LoadRawTextureData: " + std::to_string(data.size()) + " bytes given, a " +
               std::to_string(m_width) + " x " + std::to_string(m_height) + " " + TextureFormatName(m_format) +
               " texture takes " + std::to_string(expected));
    return false;
  }
  std::copy(data.begin(), data.end(), m_data.begin());
  return true;
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
  PixelsChanging();
  if (!CheckReadable("Apply")) return;
  std::vector<Color32> px;
  // Decoding needs m_data, so a texture that has given up its CPU pixels cannot be applied again
  // and stops at the check above.
  DecodeAll(px);
  m_gpu.resize(px.size());
  std::memcpy(m_gpu.data(), px.data(), px.size() * 4);
  if (makeNoLongerReadable) {
    m_readable = false;
    // Swapping with an empty vector releases the memory, where clear() would keep the capacity.
    // Drawing goes on from m_gpu.
    std::vector<std::uint8_t>().swap(m_data);
  }
}

bool Texture2D::Reinitialize(int width, int height) { return Reinitialize(width, height, m_format, false); }

bool Texture2D::Reinitialize(int width, int height, TextureFormat format, bool /*hasMipMap*/) {
  if (m_destroyed) {
    Log::Error("Reinitialize: the texture has been destroyed");
    return false;
  }
  if (!m_readable) {
    Log::Error("Reinitialize: texture " + Describe(m_name) + " is not readable");
    return false;
  }
  // Refused here, before Allocate could clamp the size and wipe the pixels, so a failed call
  // changes nothing. An unknown format is not refused: Allocate logs it and uses RGBA32.
  if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize) {
    Log::Error("Reinitialize: size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range");
    return false;
  }
  Allocate(width, height, format);
  return true;
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool /*recalculateMipMaps*/) {
  PixelsChanging();
  if (!CheckWritable("ReadPixels")) return;
  // Holding the shared pointer keeps the target alive while its surface is read.
  const auto activeTarget = RenderTexture::active();
  const raster::Surface* src = activeTarget ? &activeTarget->surface() : detail::ScreenSurface();
  if (!src || src->width() == 0 || src->height() == 0) {
    Log::Error("ReadPixels: there is no render target to read from");
    return;
  }
  const int sx0 = static_cast<int>(std::lround(source.x));
  const int sy0 = static_cast<int>(std::lround(source.y));
  const int sw = static_cast<int>(std::lround(source.width));
  const int sh = static_cast<int>(std::lround(source.height));
  // Only logs; the copy goes on with the part that overlaps.
  if (sx0 < 0 || sy0 < 0 || sx0 + sw > src->width() || sy0 + sh > src->height())
    Log::Error("ReadPixels: reading pixels out of bounds of the render target");
  // The part of the rectangle inside both the source and this texture.
  const int colBegin = std::max({0, -sx0, -destX});
  // Columns are counted from the left edge of the requested rectangle. Reading x = -2, width 10
  // from a 100-pixel-wide target into an 8-pixel-wide texture at destX 0 gives colBegin = 2 and
  // colEnd = min(10, 102, 8) = 8, so source columns 0..5 land in columns 2..7. The column bounds
  // hold for every row, while rows are tested one by one in the loop.
  const int colEnd = std::min({sw, src->width() - sx0, m_width - destX});
  if (colEnd <= colBegin) return;
  const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(m_format));
  for (int row = 0; row < sh; ++row) {
    const int sy = sy0 + row, dy = destY + row;
    if (sy < 0 || sy >= src->height() || dy < 0 || dy >= m_height) continue;
    // colBegin is at least -sx0, so the start never falls left of the row even when sx0 is
    // negative.
    const auto* from = reinterpret_cast<const Color32*>(src->Row(sy)) + sx0 + colBegin;
    StoreRow(m_format, m_data.data() + (static_cast<std::size_t>(dy) * m_width + destX + colBegin) * bpp, from,
             static_cast<std::size_t>(colEnd - colBegin));
  }
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable) {
  PixelsChanging();
  if (m_destroyed) {
    Log::Error("LoadImage: the texture has been destroyed");
    return false;
  }
  std::string error;
  // Decoding finishes before anything is changed, which is what lets bad data leave the texture
  // intact.
  auto decoded = image::Decode(bytes, &error);
  if (!decoded) {
    Log::Error("LoadImage: " + error);
    return false;
  }
  TextureFormat format = TextureFormat::RGB24;
  // The old m_format has to be read here, before Allocate overwrites it.
  if (decoded->kind == image::FileKind::Png)
    format = m_format == TextureFormat::RGBA32 ? TextureFormat::RGBA32 : TextureFormat::ARGB32;
  Allocate(decoded->width, decoded->height, format);
  const std::size_t n = decoded->pixels.size();
  StoreRow(format, m_data.data(), decoded->pixels.data(), n);
  // The decoded pixels are already RGBA, so they go straight to the drawing copy and no Apply is
  // needed.
  std::memcpy(m_gpu.data(), decoded->pixels.data(), n * 4);
  if (markNonReadable) {
    m_readable = false;
    std::vector<std::uint8_t>().swap(m_data);
  }
  return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
  if (!CheckReadable("EncodeToPNG")) return {};
  std::vector<Color32> px;
  // Encodes from m_data, so edits not yet applied are included in the file.
  DecodeAll(px);
  std::string error;
  auto out = image::EncodePng(px.data(), m_width, m_height, HasAlpha(m_format), &error);
  if (out.empty()) Log::Error("EncodeToPNG: " + error);
  return out;
}

std::vector<std::uint8_t> Texture2D::EncodeToJPG(int quality) const {
  if (!CheckReadable("EncodeToJPG")) return {};
  std::string error;
  std::vector<std::uint8_t> out;
  if (m_format == TextureFormat::RGB24) {
    // RGB24 data is already packed r, g, b, so it goes to the encoder without a detour through
    // RGBA.
    out = image::EncodeJpegRgb(m_data.data(), m_width, m_height, quality, &error);
  } else {
    std::vector<Color32> px;
    DecodeAll(px);
    out = image::EncodeJpeg(px.data(), m_width, m_height, quality, &error);
  }
  if (out.empty()) Log::Error("EncodeToJPG: " + error);
  return out;
}

// The flush has to come first, as recorded draws may still point into m_gpu. Width, height and
// format keep their last values.
void Texture2D::Destroy() {
  PixelsChanging();
  Texture::Destroy();
  std::vector<std::uint8_t>().swap(m_data);
  std::vector<std::uint32_t>().swap(m_gpu);
  m_readable = false;
}

const std::uint32_t* Texture2D::DrawPixels() const { return m_gpu.empty() ? nullptr : m_gpu.data(); }

// ---------------------------------------------------------------- RenderTexture

namespace {

// A pooled target. lastUsed is the frame in which it was last handed out or released, and counts
// only while inUse is false.
struct TemporaryEntry {
  std::shared_ptr<RenderTexture> texture;
  bool inUse = false;
  std::int64_t lastUsed = 0;
};

// The active target and the pool of temporaries of the App's world.
struct RenderTextureState {
  std::shared_ptr<RenderTexture> active;
  std::vector<TemporaryEntry> temporaries;
  std::int64_t frame = 0;
};

RenderTextureState& State() { return World().Get<RenderTextureState>(); }

// A target released in frame 100 is kept through frame 130 and dropped by the collection of frame
// 131.
constexpr std::int64_t kTemporaryIdleFrames = 30;

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(0, 0), m_format(format), m_depth(depth) {
  if (width < 1 || height < 1 || width > kMaxTextureSize || height > kMaxTextureSize) {
    Log::Error("RenderTexture: size " + std::to_string(width) + " x " + std::to_string(height) +
               " is out of range; clamped");
    width = std::clamp(width, 1, kMaxTextureSize);
    height = std::clamp(height, 1, kMaxTextureSize);
  }
  m_width = width;
  m_height = height;
  // Replaces the Repeat default of the base, so that filtering at one edge does not mix in pixels
  // from the opposite edge.
  m_wrap = TextureWrapMode::Clamp;
  m_surface.Resize(width, height);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
  auto& s = State();
  for (auto& e : s.temporaries) {
    // Size, depth and format must all match exactly. The surface is not cleared on reuse, so the
    // caller finds whatever was drawn last.
    if (!e.inUse && e.texture->width() == width && e.texture->height() == height && e.texture->m_depth == depth &&
        e.texture->m_format == format) {
      e.inUse = true;
      e.lastUsed = s.frame;
      return e.texture;
    }
  }
  auto t = std::make_shared<RenderTexture>(width, height, depth, format);
  t->SetName("TempBuffer");
  // The pool shares ownership and never collects an entry in use, so a temporary that is not
  // released stays in memory even after the caller drops its pointer.
  s.temporaries.push_back({t, true, s.frame});
  return t;
}

// Only marks the entry as free; its pixels stay until reuse or collection. Null and targets that
// are not in the pool are ignored.
void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return;
  auto& s = State();
  for (auto& e : s.temporaries)
    if (e.texture == texture) {
      e.inUse = false;
      e.lastUsed = s.frame;
      return;
    }
}

void RenderTexture::CollectTemporaries(std::int64_t frame) {
  auto& s = State();
  // This is the pool's clock: GetTemporary and ReleaseTemporary stamp entries with the last frame
  // number stored here.
  s.frame = frame;
  std::erase_if(s.temporaries, [&](TemporaryEntry& e) {
    if (e.inUse || frame - e.lastUsed <= kTemporaryIdleFrames) return false;
    // Destroy frees the pixels even if someone still holds the pointer. The active target is
    // spared: it leaves the pool but lives on through s.active.
    if (s.active != e.texture) e.texture->Destroy();
    return true;
  });
}

std::shared_ptr<RenderTexture> RenderTexture::active() {
  auto& s = State();
  // A target destroyed while active is let go at the next query, so callers get null and fall back
  // to the screen.
  if (s.active && s.active->IsDestroyed()) s.active.reset();
  return s.active;
}

void RenderTexture::SetActive(std::shared_ptr<RenderTexture> texture) { State().active = std::move(texture); }

void RenderTexture::Destroy() {
  PixelsChanging();
  Texture::Destroy();
  // Shrinking to 0 × 0 gives up the pixels, after which DrawPixels returns null.
  m_surface.Resize(0, 0);
}

// Drawing reads the surface itself, so a render target needs no Apply step.
const std::uint32_t* RenderTexture::DrawPixels() const { return m_surface.size() ? m_surface.data() : nullptr; }

}  // namespace engine
