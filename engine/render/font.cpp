/*
 * Resolves font names to files, opens them through SDL_ttf and packs rendered glyphs into atlas
 * textures. Font::Find or Font::Default gives a Font, FontCache::Get turns it with a style and
 * size into a FontFace, and that face measures, renders and caches single characters. The cache
 * owns all faces, while fallback lists and glyphs refer to them by raw pointer, so they are valid
 * only until the cache is cleared. Get the glyphs before asking for their page, since Page uploads
 * what was written up to then.
 */
#include "engine/render/font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "engine/log.h"
#include "engine/slots.h"
#include "engine/utf8.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

// Each new page doubles the last one up to the maximum: 256, 512, 1024, 1024. A face with few
// glyphs thus stays small.
constexpr int kFirstPageSize = 256;
constexpr int kMaxPageSize = 1024;

// Searched in this order; the first directory holding the file wins.
const char* const kFontDirs[] = {
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/dejavu",
    "/usr/share/fonts/TTF",
};

const char* const kCjkFiles[] = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJKsc-Regular.otf",
};

// Gives an empty string when no directory has the file. The error_code overload makes an
// unreadable path count as missing instead of throwing.
std::string FindFile(const std::string& fileName) {
  for (const char* dir : kFontDirs) {
    std::filesystem::path p = std::filesystem::path(dir) / fileName;
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

std::string FirstExisting(std::initializer_list<const char*> files) {
  for (const char* f : files) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(f, ec)) return f;
  }
  return {};
}

// Regular, bold, italic, bold italic file names of the families we know.
struct Family {
  const char* name;
  // FileFor indexes this by the numeric value of FontStyle, so the order must follow that enum.
  const char* files[4];
};
const Family kFamilies[] = {
    {"DejaVuSans",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"DejaVuSerif",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {"DejaVuSansMono",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
      "DejaVuSansMono-BoldOblique.ttf"}},
    {"DejaVuSansCondensed",
     {"DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed-Oblique.ttf",
      "DejaVuSansCondensed-BoldOblique.ttf"}},
};

// A style whose file is missing keeps an empty string, which FileFor later replaces with the
// regular file.
std::shared_ptr<Font> MakeFamily(const Family& f) {
  std::array<std::string, 4> files;
  for (int i = 0; i < 4; ++i) files[static_cast<std::size_t>(i)] = FindFile(f.files[i]);
  return std::make_shared<Font>(f.name, std::move(files));
}

// Fonts found by name in the App's world; Find may run on any thread.
struct KnownFonts {
  // Guards `byName`, and is held during the file checks too, so two threads asking for one name
  // get the same Font.
  std::mutex mutex;
  // Keyed by the text asked for, so an alias or an unknown name has its own entry pointing to the
  // shared default.
  std::unordered_map<std::string, std::shared_ptr<Font>> byName;
};

}  // namespace

// ---------------------------------------------------------------- Font

Font::Font(std::string name, std::array<std::string, 4> files) : m_name(std::move(name)), m_files(std::move(files)) {}

// The result refers into this Font and must not outlive it. It is empty if the regular file is
// missing as well.
const std::string& Font::FileFor(FontStyle style) const {
  const auto& f = m_files[static_cast<std::size_t>(style)];
  return f.empty() ? m_files[0] : f;
}

// One instance for the whole process, unlike the fonts in KnownFonts, which belong to a world. The
// language makes the first call thread-safe.
std::shared_ptr<Font> Font::Default() {
  static const std::shared_ptr<Font> font = MakeFamily(kFamilies[0]);
  return font;
}

std::shared_ptr<Font> Font::Find(std::string_view nameOrPath) {
  KnownFonts& fonts = World().Get<KnownFonts>();
  std::lock_guard lock(fonts.mutex);
  auto& known = fonts.byName;
  const std::string key(nameOrPath);
  if (auto it = known.find(key); it != known.end()) return it->second;
  std::shared_ptr<Font> font;
  // These names share the default instance and never reach the family table or the disk check.
  if (key.empty() || key == "DejaVuSans" || key == "Arial" || key == "Arial.ttf" || key == "LegacyRuntime.ttf") {
    font = Default();
  } else {
    for (const Family& f : kFamilies)
      if (key == f.name) font = MakeFamily(f);
    if (!font) {
      std::error_code ec;
      if (std::filesystem::is_regular_file(key, ec)) {
        // Only the regular slot is filled, so other styles use the same file and FontCache::Get
        // asks for them to be synthesised.
        font = std::make_shared<Font>(std::filesystem::path(key).stem().string(),
                                      std::array<std::string, 4>{key, {}, {}, {}});
      } else {
        Log::Warning("Font '" + key + "' is not installed; using DejaVuSans");
        font = Default();
      }
    }
  }
  // Fallback results are stored as well, so an unknown name warns once, and a font installed later
  // under that name is not picked up while the entry exists.
  known.emplace(key, font);
  return font;
}

// ---------------------------------------------------------------- FontFace

FontFace::~FontFace() {
  // Has to run before TTF_Quit; the FontCache destructor sees to that.
  if (m_font) TTF_CloseFont(m_font);
}

// Must succeed before any other method is used, since they pass m_font to SDL_ttf unchecked.
// GetFile discards a face that fails here.
bool FontFace::Open(const std::string& file, int size, int synthStyle, std::vector<FontFace*> fallbacks) {
  m_font = TTF_OpenFont(file.c_str(), size);
  if (!m_font) return false;
  if (synthStyle) TTF_SetFontStyle(m_font, synthStyle);
  TTF_SetFontHinting(m_font, TTF_HINTING_LIGHT);
  m_size = size;
  m_ascent = TTF_FontAscent(m_font);
  // SDL_ttf reports the descent as a negative offset from the baseline; -5 is stored as 5.
  m_descent = -TTF_FontDescent(m_font);
  m_lineSkip = TTF_FontLineSkip(m_font);
  m_fallbacks = std::move(fallbacks);
  return true;
}

// Reserves a w × h spot in the newest page, filling shelves from left to right and stacking them
// upwards. The outputs are set only on success; a bitmap larger than the maximum page fails.
bool FontFace::Place(int w, int h, int& page, int& x, int& y) {
  if (w > kMaxPageSize || h > kMaxPageSize) return false;
  auto newPage = [&] {
    int size = m_pages.empty() ? kFirstPageSize : std::min(kMaxPageSize, m_pages.back()->width() * 2);
    while (size < kMaxPageSize && (size < w || size < h)) size *= 2;
    auto tex = std::make_shared<Texture2D>(size, size, TextureFormat::Alpha8);
    tex->SetName("FontAtlas");
    tex->SetWrapMode(TextureWrapMode::Clamp);
    m_pages.push_back(tex);
    m_dirty.push_back(true);
    // The shelf position describes only the last page, so earlier pages receive no more glyphs,
    // whatever space they have left.
    m_shelfX = m_shelfY = m_shelfHeight = 0;
  };
  if (m_pages.empty()) newPage();
  int size = m_pages.back()->width();
  // On a 256 page with m_shelfX = 250, a glyph 10 wide would end at 260, so it starts a new shelf
  // above the tallest glyph of this one.
  if (m_shelfX + w > size) {  // next shelf
    m_shelfY += m_shelfHeight + 1;
    m_shelfX = 0;
    m_shelfHeight = 0;
  }
  // A glyph wider or taller than a small page also lands here; newPage keeps doubling until it
  // fits, so 300 pixels get a 512 page.
  if (m_shelfY + h > size || w > size) {
    newPage();
    size = m_pages.back()->width();
  }
  page = static_cast<int>(m_pages.size()) - 1;
  x = m_shelfX;
  y = m_shelfY;
  // The extra pixel here and between shelves keeps neighbouring glyphs from touching.
  m_shelfX += w + 1;
  m_shelfHeight = std::max(m_shelfHeight, h);
  return true;
}

FontFace* FontFace::FaceFor(char32_t c) {
  // The face itself has priority, then the fallbacks in list order. An entry is null when that
  // fallback's file failed to open.
  if (TTF_GlyphIsProvided32(m_font, c)) return this;
  for (FontFace* f : m_fallbacks)
    if (f && TTF_GlyphIsProvided32(f->m_font, c)) return f;
  return this;  // draws its missing-glyph box
}

// Records which face draws the character along with its advance, so the fallback search runs once
// per character. References into an unordered_map survive later insertions.
const FontFace::Metric& FontFace::MetricOf(char32_t c) {
  if (auto it = m_metrics.find(c); it != m_metrics.end()) return it->second;
  Metric m;
  m.face = FaceFor(c);
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  // If the metrics cannot be read the advance stays 0, and that result is cached too.
  if (TTF_GlyphMetrics32(m.face->m_font, c, &minx, &maxx, &miny, &maxy, &advance) == 0) m.advance = advance;
  return m_metrics.emplace(c, m).first->second;
}

int FontFace::Advance(char32_t c) { return MetricOf(c).advance; }

// Renders on the first request and caches the outcome, including empty and failed glyphs, which
// are not tried again. The reference stays valid as long as the face.
const Glyph& FontFace::GetGlyph(char32_t c) {
  if (auto it = m_glyphs.find(c); it != m_glyphs.end()) return it->second;

  // A face that has the character: this one, else a fallback, else this one's box.
  FontFace* face = MetricOf(c).face;
  if (face != this) {
    // Recurses one level at most: the fallback was chosen because it has the character, so it
    // picks itself.
    Glyph g = face->GetGlyph(c);
    // Its bitmap lives in the fallback's pages: copy it into ours.
    Glyph own = g;
    // The copy keeps the fallback's advance, offsets and `face`, the last being needed for
    // kerning. Page -1 stands if there is no bitmap or no room, so the glyph takes up space but
    // draws nothing.
    own.page = -1;
    if (g.page >= 0 && g.width > 0 && g.height > 0) {
      int page, x, y;
      if (Place(g.width, g.height, page, x, y)) {
        const auto& src = face->m_pages[static_cast<std::size_t>(g.page)];
        // Alpha8 data has one byte per pixel, so a row is srcSize bytes long.
        auto raw = src->GetRawTextureData();
        const auto srcSize = static_cast<std::size_t>(src->width());
        std::vector<Color32> px(static_cast<std::size_t>(g.width) * g.height);
        for (int yy = 0; yy < g.height; ++yy)
          for (int xx = 0; xx < g.width; ++xx)
            px[static_cast<std::size_t>(yy) * g.width + xx] = {
                255, 255, 255, raw[static_cast<std::size_t>(g.y + yy) * srcSize + static_cast<std::size_t>(g.x + xx)]};
        m_pages[static_cast<std::size_t>(page)]->SetPixels32(x, y, g.width, g.height, px);
        m_dirty[static_cast<std::size_t>(page)] = true;
        own.page = page;
        own.pageSize = m_pages[static_cast<std::size_t>(page)]->width();
        own.x = x;
        own.y = y;
      }
    }
    return m_glyphs.emplace(c, own).first->second;
  }

  Glyph g;
  g.face = this;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(m_font, c, &minx, &maxx, &miny, &maxy, &advance) == 0) g.advance = advance;
  SDL_Surface* surf = nullptr;
  // Whitespace gets no bitmap, just its advance.
  if (c != U' ' && c != U'\t' && c != U'\n' && c != U'\r') surf = TTF_RenderGlyph32_Blended(m_font, c, SDL_Color{255, 255, 255, 255});
  if (surf) {
    // In this format alpha is the top byte of each 32-bit pixel, which alphaAt extracts with the
    // shift by 24.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surf);
    if (argb && SDL_LockSurface(argb) == 0) {
      const int w = argb->w, h = argb->h;
      auto alphaAt = [&](int x, int y) -> std::uint8_t {
        const auto* row = static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::size_t>(y) * argb->pitch;
        return static_cast<std::uint8_t>(reinterpret_cast<const std::uint32_t*>(row)[x] >> 24);
      };
      // Starts as an inverted, empty box that grows around each pixel with some alpha. If none has
      // any, x1 stays below x0 and the glyph keeps page -1.
      int x0 = w, y0 = h, x1 = -1, y1 = -1;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (alphaAt(x, y)) {
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
          }
      if (x1 >= x0 && y1 >= y0) {
        // Both ends are inclusive: columns 3..9 make a width of 7. Only this inked area takes up
        // atlas space.
        const int gw = x1 - x0 + 1, gh = y1 - y0 + 1;
        int page, px, py;
        if (Place(gw, gh, page, px, py)) {
          std::vector<Color32> pixels(static_cast<std::size_t>(gw) * gh);
          // Atlas rows go up; surface rows go down.
          for (int yy = 0; yy < gh; ++yy)
            for (int xx = 0; xx < gw; ++xx)
              pixels[static_cast<std::size_t>(yy) * gw + xx] = {255, 255, 255, alphaAt(x0 + xx, y1 - yy)};
          m_pages[static_cast<std::size_t>(page)]->SetPixels32(px, py, gw, gh, pixels);
          m_dirty[static_cast<std::size_t>(page)] = true;
          g.page = page;
          g.pageSize = m_pages[static_cast<std::size_t>(page)]->width();
          g.x = px;
          g.y = py;
          g.width = gw;
          g.height = gh;
          // The surface starts at the pen, shifted right by a negative left bearing;
          // its top row is `ascent` above the baseline.
          g.left = x0 - std::max(0, -minx);
          // With an ascent of 20, lowest inked row 19 gives 0, resting on the baseline, and row 23
          // gives -4, a descender. For `left`, minx = -2 with ink from column 0 gives -2, so the
          // glyph starts before the pen.
          g.bottom = m_ascent - y1 - 1;
        }
      }
      SDL_UnlockSurface(argb);
    }
    if (argb) SDL_FreeSurface(argb);
  }
  return m_glyphs.emplace(c, g).first->second;
}

// Works from cached metrics, so measuring text renders nothing. Characters drawn by different
// faces have no common kerning table and get 0.
int FontFace::Kerning(char32_t previous, char32_t next) {
  FontFace* a = MetricOf(previous).face;
  FontFace* b = MetricOf(next).face;
  if (a != b || !a) return 0;
  return TTF_GetFontKerningSizeGlyphs32(a->m_font, previous, next);
}

// Compares the faces stored in the glyphs and so skips the metric lookups. A default Glyph has a
// null face and gives 0, which suits the start of a line.
int FontFace::Kerning(char32_t previous, char32_t next, const Glyph& prevGlyph, const Glyph& nextGlyph) {
  if (prevGlyph.face != nextGlyph.face || !prevGlyph.face) return 0;
  return TTF_GetFontKerningSizeGlyphs32(prevGlyph.face->m_font, previous, next);
}

const std::shared_ptr<Texture2D>& FontFace::Page(int index) {
  const auto i = static_cast<std::size_t>(index);
  // Uploads only when glyphs were added since the last call, so many new glyphs cost one Apply.
  // `index` is not checked and must come from a glyph of this face.
  if (m_dirty[i]) {
    m_pages[i]->Apply(false);
    m_dirty[i] = false;
  }
  return m_pages[i];
}

// ---------------------------------------------------------------- FontCache

FontCache& FontCache::Instance() { return World().Get<FontCache>(); }

FontCache::~FontCache() {
  // Faces must be closed while SDL_ttf is still running; left to member destruction, they would be
  // closed after TTF_Quit.
  m_faces.clear();
  if (m_ttfStarted) TTF_Quit();
}

// Finds or opens one face. Fallback faces are requested with withFallbacks false, which ends the
// recursion and gives them cache entries of their own.
FontFace* FontCache::GetFile(const std::string& file, int size, int synthStyle, bool withFallbacks) {
  if (file.empty()) return nullptr;
  // For example "/a.ttf|16|0|f" with fallbacks and "/a.ttf|16|0|" without.
  const std::string key =
      file + "|" + std::to_string(size) + "|" + std::to_string(synthStyle) + (withFallbacks ? "|f" : "|");
  if (auto it = m_faces.find(key); it != m_faces.end()) return it->second.get();
  std::vector<FontFace*> fallbacks;
  if (withFallbacks) {
    const std::string sans = Font::Default()->FileFor(FontStyle::Normal);
    // A face is not made its own fallback. The pushed pointer may be null, which FaceFor skips.
    if (!sans.empty() && sans != file) fallbacks.push_back(GetFile(sans, size, 0, false));
    const std::string cjk = FirstExisting({kCjkFiles[0], kCjkFiles[1], kCjkFiles[2]});
    if (!cjk.empty()) fallbacks.push_back(GetFile(cjk, size, 0, false));
  }
  // The constructor is private to FontFace and its friends, so make_unique cannot call it.
  std::unique_ptr<FontFace> face(new FontFace());
  if (!face->Open(file, size, synthStyle, std::move(fallbacks))) {
    Log::Error("Font: cannot open " + file + ": " + TTF_GetError());
    // The null entry makes later requests fail at once, without opening the file or logging again
    // until Clear.
    m_faces.emplace(key, nullptr);
    return nullptr;
  }
  return m_faces.emplace(key, std::move(face)).first->second.get();
}

FontFace* FontCache::Get(const Font& font, FontStyle style, int pixelSize) {
  // SDL_ttf starts on first use. A failed start is tried again on each call, while the flag keeps
  // the log from filling up.
  if (!m_ttfStarted) {
    if (TTF_Init() != 0) {
      if (!m_reportedInit) Log::Error(std::string("Font: cannot start the font renderer: ") + TTF_GetError());
      m_reportedInit = true;
      return nullptr;
    }
    m_ttfStarted = true;
  }
  // Bounds the size before it becomes part of the key: 0 becomes 1 and 500 becomes 256.
  pixelSize = std::clamp(pixelSize, kMinSize, kMaxSize);
  const std::string& file = font.FileFor(style);
  if (file.empty()) {
    if (!m_reportedInit) Log::Error("Font: no file for font '" + font.name() + "' (is fonts-dejavu-core installed?)");
    m_reportedInit = true;
    return nullptr;
  }
  // A family without the style's own file gets it synthesised.
  int synth = 0;
  // An equal path means FileFor fell back to the regular file. A real bold or italic file differs
  // and gets no added style, which would otherwise apply twice.
  if (style != FontStyle::Normal && file == font.FileFor(FontStyle::Normal)) {
    if (style == FontStyle::Bold || style == FontStyle::BoldAndItalic) synth |= TTF_STYLE_BOLD;
    if (style == FontStyle::Italic || style == FontStyle::BoldAndItalic) synth |= TTF_STYLE_ITALIC;
  }
  return GetFile(file, pixelSize, synth, true);
}

// Every FontFace pointer handed out before dangles afterwards, as does Glyph::face, so callers
// must call Get again. SDL_ttf itself keeps running.
void FontCache::Clear() { m_faces.clear(); }

// ---------------------------------------------------------------- UTF-8

std::u32string DecodeUtf8(std::string_view s) { return utf8::Decode(s); }

}  // namespace engine
