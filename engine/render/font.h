#pragma once
// Fonts and the glyph cache behind text drawing (SDL2_ttf).
//
// A Font names a family (the DejaVu families are installed with the game;
// "Arial" and unknown names fall back to DejaVu Sans). Glyphs are rendered
// once per face, style and pixel size into 1024 × 1024 Alpha8 atlas pages.
// Characters the face lacks come from the fallback faces (DejaVu Sans, then
// Noto Sans CJK when installed). Measuring reads metrics only; bitmaps are
// rendered when a glyph is first drawn. Pages start at 256 × 256 and grow to
// 1024 × 1024. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct _TTF_Font;

namespace engine {

class Texture2D;

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class Font {
 public:
  // A family by name ("DejaVuSans", "DejaVuSerif", "DejaVuSansMono", "Arial"),
  // or a font file by path. Unknown names log a warning and give DejaVu Sans.
  static std::shared_ptr<Font> Find(std::string_view nameOrPath);
  static std::shared_ptr<Font> Default();

  const std::string& name() const { return m_name; }
  // The file of a style (the regular file when the family lacks the style);
  // empty when no file exists.
  const std::string& FileFor(FontStyle style) const;

  Font(std::string name, std::array<std::string, 4> files);

 private:
  std::string m_name;
  std::array<std::string, 4> m_files;
};

class FontFace;

// One rendered glyph in an atlas page.
struct Glyph {
  int page = -1;           // -1: nothing to draw (space, missing)
  int pageSize = 0;        // side of that page, pixels
  int x = 0, y = 0;        // bottom-left of the bitmap in the page, pixels
  int width = 0, height = 0;
  int left = 0;            // bitmap offset from the pen, pixels, x right
  int bottom = 0;          // bitmap offset from the baseline, pixels, y up
  int advance = 0;         // pen advance, pixels
  const FontFace* face = nullptr;  // the face that drew it (kerning applies within a face)
};

// A face at one pixel size with its glyphs.
class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  int pixelSize() const { return m_size; }
  int ascent() const { return m_ascent; }    // pixels above the baseline
  int descent() const { return m_descent; }  // pixels below the baseline (positive)
  int lineHeight() const { return m_lineSkip; }

  // The glyph for a code point (rendered on first use).
  const Glyph& GetGlyph(char32_t codePoint);
  // Pen advance of a code point, pixels, without rendering it.
  int Advance(char32_t codePoint);
  // Extra advance between two code points when one face draws both, pixels.
  int Kerning(char32_t previous, char32_t next);
  // The same for glyphs already taken (0 unless the same face drew both).
  int Kerning(char32_t previous, char32_t next, const Glyph& prevGlyph, const Glyph& nextGlyph);

  // The atlas pages, applied (ready to draw).
  const std::shared_ptr<Texture2D>& Page(int index);
  std::size_t pageCount() const { return m_pages.size(); }

 private:
  friend class FontCache;
  FontFace() = default;
  bool Open(const std::string& file, int size, int synthStyle, std::vector<FontFace*> fallbacks);
  bool Place(int w, int h, int& page, int& x, int& y);
  // The face that draws a code point: this one or a fallback.
  FontFace* FaceFor(char32_t codePoint);
  struct Metric {
    int advance = 0;
    FontFace* face = nullptr;
  };
  const Metric& MetricOf(char32_t codePoint);

  _TTF_Font* m_font = nullptr;
  int m_size = 0;
  int m_ascent = 0;
  int m_descent = 0;
  int m_lineSkip = 0;
  std::vector<FontFace*> m_fallbacks;
  std::unordered_map<char32_t, Glyph> m_glyphs;
  std::unordered_map<char32_t, Metric> m_metrics;
  std::vector<std::shared_ptr<Texture2D>> m_pages;
  std::vector<bool> m_dirty;
  // Shelf packing of the current page.
  int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
};

// Faces by file and pixel size, shared for the whole run: one cache in each
// App's world, freed with it.
class FontCache {
 public:
  FontCache() = default;
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The cache of the App's world.
  static FontCache& Instance();
  // Null when the font has no file that opens.
  FontFace* Get(const Font& font, FontStyle style, int pixelSize);
  // Frees every face (their atlas pages go too).
  void Clear();

  static constexpr int kMinSize = 1;
  static constexpr int kMaxSize = 256;

 private:
  FontFace* GetFile(const std::string& file, int size, int synthStyle, bool withFallbacks);
  std::unordered_map<std::string, std::unique_ptr<FontFace>> m_faces;  // by file, size, style, fallbacks
  bool m_ttfStarted = false;
  bool m_reportedInit = false;
};

// Decodes UTF-8; invalid bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace engine
