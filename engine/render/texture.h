#pragma once
// Textures: CPU pixel images (Texture2D) and render targets (RenderTexture).
//
// Row 0 of every texture is its bottom row; pixels are listed row by row from
// the bottom-left corner. A Texture2D keeps its pixels in its own format (what
// GetRawTextureData returns) and, apart from them, the copy that drawing
// reads, which Apply() refreshes, as a GPU copy would be uploaded. Textures
// are main-thread objects, shared by std::shared_ptr; Destroy() frees their
// memory and makes Alive() false.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/color.h"
#include "engine/render/rect.h"
#include "engine/render/detail/raster.h"

namespace engine {

namespace detail {
void NoteChange();  // engine/object.h
}  // namespace detail

// Pixel formats, with the numeric values the record files store (the
// original engine's numbering):
//   Alpha8     = 1   one byte: alpha (drawn and read as white with that alpha)
//   RGB24      = 3   three bytes: r, g, b (alpha reads as 1)
//   RGBA32     = 4   four bytes: r, g, b, a
//   ARGB32     = 5   four bytes: a, r, g, b
//   ETC_RGB4   = 34  ETC1, 8 bytes per 4 × 4 block
//   ETC2_RGB   = 45  ETC2 RGB, 8 bytes per block
//   ETC2_RGBA8 = 47  ETC2 RGB with EAC alpha, 16 bytes per block
// Compressed formats are decoded in software; their pixels cannot be set.
enum class TextureFormat : int {
  Alpha8 = 1,
  RGB24 = 3,
  RGBA32 = 4,
  ARGB32 = 5,
  ETC_RGB4 = 34,
  ETC2_RGB = 45,
  ETC2_RGBA8 = 47,
};

// "RGB24" and so on: the format's name.
const char* TextureFormatName(TextureFormat format);
// The format stored under a numeric value, or nullopt for an unknown value.
std::optional<TextureFormat> TextureFormatFromValue(int value);
bool IsCompressedFormat(TextureFormat format);
// Bytes of raw data of a width × height image in that format.
std::size_t RawDataSize(TextureFormat format, int width, int height);

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };  // trilinear draws as bilinear
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };

// Largest texture side.
inline constexpr int kMaxTextureSize = 16384;

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return m_width; }
  int height() const { return m_height; }
  FilterMode filterMode() const { return m_filter; }
  void SetFilterMode(FilterMode mode) {
    if (m_filter != mode) detail::NoteChange();
    m_filter = mode;
  }
  TextureWrapMode wrapMode() const { return m_wrap; }
  void SetWrapMode(TextureWrapMode mode) {
    if (m_wrap != mode) detail::NoteChange();
    m_wrap = mode;
  }

  const std::string& name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }

  // Frees the pixels; the texture then draws as nothing and reads as empty.
  virtual void Destroy();
  bool IsDestroyed() const { return m_destroyed; }

  // What drawing reads (no pixels once destroyed).
  raster::Sampler MakeSampler() const;

 protected:
  Texture(int width, int height);
  virtual const std::uint32_t* DrawPixels() const = 0;

  int m_width = 0;
  int m_height = 0;
  FilterMode m_filter = FilterMode::Bilinear;
  TextureWrapMode m_wrap = TextureWrapMode::Repeat;
  std::string m_name;
  bool m_destroyed = false;
};

class RenderTexture;

class Texture2D : public Texture {
 public:
  // A width × height texture (each side 1..16384; out-of-range sides are
  // logged and clamped) of transparent black. Mipmaps are not kept.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);
  static std::shared_ptr<Texture2D> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32,
                                           bool mipChain = false) {
    return std::make_shared<Texture2D>(width, height, format, mipChain);
  }

  TextureFormat format() const { return m_format; }
  bool isReadable() const { return m_readable; }
  int mipmapCount() const { return 1; }

  // Pixel reads apply the wrap mode to coordinates outside the texture.
  Color GetPixel(int x, int y) const;
  // Bilinear read at texture coordinates (u, v in 0..1).
  Color GetPixelBilinear(float u, float v) const;
  std::vector<Color> GetPixels() const;
  std::vector<Color> GetPixels(int x, int y, int blockWidth, int blockHeight) const;
  std::vector<Color32> GetPixels32() const;

  void SetPixel(int x, int y, const Color& color);
  // Whole texture: `colors` must hold width × height entries.
  void SetPixels(std::span<const Color> colors);
  // A block: it must lie inside the texture and `colors` hold its pixel count.
  void SetPixels(int x, int y, int blockWidth, int blockHeight, std::span<const Color> colors);
  void SetPixels32(std::span<const Color32> colors);
  void SetPixels32(int x, int y, int blockWidth, int blockHeight, std::span<const Color32> colors);

  // The pixels in the texture's format, bottom row first.
  std::span<const std::uint8_t> GetRawTextureData() const { return m_data; }
  // Replaces the pixels with raw data in the texture's format. The size must
  // be exactly RawDataSize(format, width, height): otherwise an error is
  // logged, nothing changes and the result is false.
  bool LoadRawTextureData(std::span<const std::uint8_t> data);

  // Makes the pixels the ones drawing reads. With makeNoLongerReadable the
  // CPU pixels are dropped and later reads and writes are refused.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);

  // New size (and format); the pixels become transparent black.
  bool Reinitialize(int width, int height);
  bool Reinitialize(int width, int height, TextureFormat format, bool hasMipMap = false);
  bool Resize(int width, int height) { return Reinitialize(width, height); }

  // Reads a rectangle of the active render target (the screen when none is
  // active) into this texture at (destX, destY), converting to its format.
  // The part of the rectangle outside the source or this texture is skipped.
  void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = true);

  // Replaces size, format and pixels with a PNG or JPEG image (JPEG gives
  // RGB24; PNG gives RGBA32 on an RGBA32 texture and ARGB32 otherwise) and
  // applies it. Bad data logs an error, leaves the texture as it was and
  // returns false.
  bool LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable = false);

  std::vector<std::uint8_t> EncodeToPNG() const;
  // quality 1..100.
  std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;

  void Destroy() override;

 protected:
  const std::uint32_t* DrawPixels() const override;

 private:
  friend class RenderTexture;
  bool CheckWritable(const char* op) const;
  bool CheckReadable(const char* op) const;
  Color32 ReadTexel(int x, int y) const;  // in range
  void WriteTexel(int x, int y, Color32 c);
  void DecodeAll(std::vector<Color32>& out) const;
  void Allocate(int width, int height, TextureFormat format);

  TextureFormat m_format;
  bool m_readable = true;
  std::vector<std::uint8_t> m_data;
  std::vector<std::uint32_t> m_gpu;
};

enum class RenderTextureFormat { ARGB32 = 0, Default = 7 };

// A render target: RGBA pixels with row 0 at the bottom.
class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depth = 0, RenderTextureFormat format = RenderTextureFormat::ARGB32);
  static std::shared_ptr<RenderTexture> Create(int width, int height, int depth = 0,
                                               RenderTextureFormat format = RenderTextureFormat::ARGB32) {
    return std::make_shared<RenderTexture>(width, height, depth, format);
  }

  RenderTextureFormat format() const { return m_format; }
  int depth() const { return m_depth; }

  raster::Surface& surface() { return m_surface; }
  const raster::Surface& surface() const { return m_surface; }

  // A target of that size and format, kept for reuse in the App's world;
  // give it back with ReleaseTemporary. Its contents are undefined.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                     RenderTextureFormat format = RenderTextureFormat::ARGB32);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
  // Frees temporaries unused for a while (the renderer calls this each frame).
  static void CollectTemporaries(std::int64_t frame);

  // The target ReadPixels reads from and Graphics::Blit's default source;
  // null means the screen.
  static std::shared_ptr<RenderTexture> active();
  static void SetActive(std::shared_ptr<RenderTexture> texture);

  void Destroy() override;

 protected:
  const std::uint32_t* DrawPixels() const override;

 private:
  RenderTextureFormat m_format;
  int m_depth;
  raster::Surface m_surface;
};

// Textures are alive until destroyed.
inline bool Alive(const std::shared_ptr<Texture>& t) { return t && !t->IsDestroyed(); }
inline bool Alive(const std::shared_ptr<Texture2D>& t) { return t && !t->IsDestroyed(); }
inline bool Alive(const std::shared_ptr<RenderTexture>& t) { return t && !t->IsDestroyed(); }
inline void Destroy(Texture* texture) {
  if (texture) texture->Destroy();
}
inline void Destroy(const std::shared_ptr<Texture>& texture) { Destroy(texture.get()); }

namespace detail {
// The surface that ReadPixels reads when no render texture is active.
raster::Surface* ScreenSurface();
}  // namespace detail

}  // namespace engine
