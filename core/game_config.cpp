/*
 * Keeps one configuration findable per engine world and builds the defaults and scene assets it
 * carries. DefaultGameConfig fills in a value, Init publishes the object's address and applies the
 * build rules, and Instance hands that address to readers. The registered object is not copied, so
 * it must stay in place while it is read; its destructor withdraws it. LoadSceneAssets draws ten
 * digits into one texture and builds a mesh per number from their measurements, so texture and
 * meshes have to come from the same Digits.
 */
#include "core/game_config.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>

#include "engine/log.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "engine/slots.h"

namespace core {

namespace {
// The world's slot for the configuration: a bare pointer that owns nothing, atomic because
// Instance may be called from any thread.
struct Registered {
  std::atomic<GameConfig*> instance{nullptr};
};

// Numbers 1 to this have a mesh; past it they repeat.
constexpr int kNumberMeshCount = 300;
// The digits' size in the numbers texture: crisp at the deepest zoom.
constexpr int kDigitPixels = 96;
// Spare pixels on each side of a cell, so filtering at a digit's edge does not pick up its
// neighbour.
constexpr int kDigitPadding = 2;

// The digits 0 to 9 drawn with the game's font, one cell each, and how to
// lay them out.
struct Digits {
  std::shared_ptr<engine::Texture2D> texture;
  int cellWidth = 0, cellHeight = 0;
  int bottom = 0, top = 0;  // of every digit's ink, from the baseline, pixels
  int left[10] = {}, advance[10] = {};
};

// Measures the ten glyphs first, since the common cell size must be known before the texture can
// be laid out, then copies them. On failure it returns false with out untouched.
bool DrawDigits(Digits& out) {
  const auto font = engine::Font::Find("DejaVuSans");
  engine::FontFace* face = font ? engine::FontCache::Instance().Get(*font, engine::FontStyle::Bold, kDigitPixels) : nullptr;
  if (!face) {
    engine::Log::Error("GameConfig: no font for the numbers; pictures show no numbers");
    return false;
  }
  int width = 1, bottom = INT_MAX, top = INT_MIN;
  const engine::Glyph* glyphs[10];
  for (int d = 0; d < 10; ++d) {
    const engine::Glyph& g = face->GetGlyph(char32_t('0' + d));
    if (g.page < 0) {
      engine::Log::Error("GameConfig: the numbers' font has no digit " + std::to_string(d));
      return false;
    }
    glyphs[d] = &g;
    width = std::max(width, g.width);
    bottom = std::min(bottom, g.bottom);
    top = std::max(top, g.bottom + g.height);
  }
  out.cellWidth = width + 2 * kDigitPadding;
  out.cellHeight = (top - bottom) + 2 * kDigitPadding;
  out.bottom = bottom;
  out.top = top;
  const int atlasWidth = 10 * out.cellWidth;
  std::vector<engine::Color32> pixels(std::size_t(atlasWidth) * std::size_t(out.cellHeight));
  for (int d = 0; d < 10; ++d) {
    const engine::Glyph& g = *glyphs[d];
    const auto& page = face->Page(g.page);
    // Offsetting by the digit's own bottom keeps all ten on one baseline: with a lowest bottom of
    // -1, a digit whose bottom is 0 starts at row 3, not 2.
    const int x0 = d * out.cellWidth + kDigitPadding, y0 = kDigitPadding + (g.bottom - bottom);
    for (int j = 0; j < g.height; ++j)
      for (int i = 0; i < g.width; ++i) {
        const std::uint8_t a = engine::Color32(page->GetPixel(g.x + i, g.y + j)).a;
        pixels[std::size_t(y0 + j) * std::size_t(atlasWidth) + std::size_t(x0 + i)] = {255, 255, 255, a};
      }
    out.left[d] = g.left;
    out.advance[d] = g.advance;
  }
  out.texture = engine::Texture2D::Create(atlasWidth, out.cellHeight, engine::TextureFormat::Alpha8);
  out.texture->SetName("NormalNumbers");
  out.texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  out.texture->SetPixels32(pixels);
  out.texture->Apply(false);
  return true;
}

// The number's digits as quads, one unit = the digits' ink height, centred
// on the origin.
std::shared_ptr<engine::Mesh> NumberMesh(int number, const Digits& digits) {
  const std::string text = std::to_string(number);
  const float unit = 1.0f / float(std::max(1, digits.top - digits.bottom));
  int width = 0;
  // Indexing by c - '0' needs a number without a minus sign.
  for (char c : text) width += digits.advance[c - '0'];
  const float atlasWidth = float(10 * digits.cellWidth);
  std::vector<engine::Vector3> vertices;
  std::vector<engine::Vector2> uv;
  std::vector<int> triangles;
  int pen = -width / 2;
  // Centres the ink, not the baseline: for bottom -1 and top 69, y0 is -37 and y1 is 37, so after
  // scaling by 1/70 the ink spans -0.5 to 0.5 and the padding lies outside.
  const float y0 = float(digits.bottom - kDigitPadding) - float(digits.bottom + digits.top) * 0.5f;
  const float y1 = y0 + float(digits.cellHeight);
  for (char c : text) {
    const int d = c - '0';
    const float x0 = float(pen + digits.left[d] - kDigitPadding), x1 = x0 + float(digits.cellWidth);
    const float u0 = float(d * digits.cellWidth) / atlasWidth, u1 = float((d + 1) * digits.cellWidth) / atlasWidth;
    // Indices count from this digit's first vertex: the second digit gets 4, 5, 6 and 4, 6, 7.
    const int base = int(vertices.size());
    vertices.insert(vertices.end(), {{x0 * unit, y0 * unit, 0}, {x1 * unit, y0 * unit, 0}, {x1 * unit, y1 * unit, 0},
                                     {x0 * unit, y1 * unit, 0}});
    uv.insert(uv.end(), {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}});
    triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    // The quad is a whole cell wide but the pen moves by the advance, so spacing follows the font,
    // not the cell.
    pen += digits.advance[d];
  }
  auto mesh = engine::Mesh::Create("Number" + text);
  mesh->SetVertices(std::move(vertices));
  mesh->SetUV(std::move(uv));
  mesh->SetTriangles(std::move(triangles));
  return mesh;
}

}  // namespace

GameConfig::~GameConfig() {
  // The App it was registered in may be gone: no slot is made here.
  if (Registered* registered = engine::World().Find<Registered>()) {
    // A failed exchange overwrites its expected value, so a local holds it. The slot is cleared
    // only if it still names this object; destroying an unregistered copy leaves the registered
    // one in place.
    GameConfig* self = this;
    registered->instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  }
}

GameConfig* GameConfig::Instance() {
  const Registered* registered = engine::World().Find<Registered>();
  return registered ? registered->instance.load(std::memory_order_acquire) : nullptr;
}

void GameConfig::Init() {
  engine::World().Get<Registered>().instance.store(this, std::memory_order_release);
  if (IsRelease) {
    DisableAds = false;
    CheatHint = false;
    ForceNotificationSend = false;
    TestServer = false;
    SimpleDebug = false;
    IsLogInFile = false;
    TestEvents = false;
    ShowImagesId = false;
    IsTestImagesWithJira = false;
    IsStatusBarHideForce = false;
    IsEnableColoringAnimation = false;
    IsOnlyMainHost = false;
    IsSimulateANR = false;
    SimulateCrash = false;
    SimulateWebViewCrash = false;
    SimulateNonFatal = false;
    TestBrokenSaves = false;
    TestX3Boosts = false;
    TestLowImages = false;
    RegeneratePreviewToV2 = false;
    DisableCloud = false;
    TestNewsGoogleSheet = false;
    ServerEnable = true;
  } else {
    ShowImagesId = true;
  }
  // Set outside the branches, so a value given before Init does not survive in either build.
  CheatColoring = !IsRelease;
  ClearCashInMore = !IsRelease;
}

void GameConfig::LoadSceneAssets() {
  if (!ImageDefaultMaterial) ImageDefaultMaterial = engine::Material::Create(engine::ShaderKind::Tinted, "ImageDefault");
  if (!NumberMaterial) {
    NumberMaterial = engine::Material::Create(engine::ShaderKind::Text, "NumberMaterial");
    NumberMaterial->SetColor(engine::Color(0.35f, 0.35f, 0.35f, 1.0f));
    NumberMaterial->SetColor(engine::Shader::HoverColorId(), engine::Color(0.05f, 0.05f, 0.05f, 1.0f));
  }
  // Both are needed, so a half-filled pair is drawn anew. A failed DrawDigits leaves them as they
  // were, and a later call tries again.
  if (NormalNumbers && !NumberMeshes.empty()) return;
  Digits digits;
  if (!DrawDigits(digits)) return;
  NormalNumbers = digits.texture;
  NumberMeshes.clear();
  NumberMeshes.reserve(kNumberMeshCount);
  // Starting at 1 puts number n at index n - 1, up to 300 at index 299.
  for (int n = 1; n <= kNumberMeshCount; ++n) NumberMeshes.push_back(NumberMesh(n, digits));
  NumberMaterial->SetMainTexture(NormalNumbers);
}

bool IsReleaseBuild() {
#ifdef NDEBUG
  return true;
#else
  return false;
#endif
}

GameConfig DefaultGameConfig(bool releaseBuild) {
  GameConfig config;
  config.IsRelease = releaseBuild;
  // Init turns this off again should IsRelease be set in between.
  config.SimpleDebug = !releaseBuild;
  // The pictures shipped inside the app (assets/, built by the content kit).
  config.EmbedIds = {
      {"zv_balloons", false, 950},
      {"zv_rosette", true, 870},
      {"zv_daisies", false, 910},
      {"zv_cat", false, 990},
  };
  // The shipped previews frame the picture themselves: the whole texture.
  config.FullscreenImageRect = {0, 0, 1, 1};
  config.NoFullscreenImageRect = {0, 0, 1, 1};
  return config;
}

}  // namespace core
