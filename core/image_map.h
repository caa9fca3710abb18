#pragma once
// ImageMap: a square image cut into square cells, each stored as its own
// JPEG (the record) and, while shown, as its own pooled texture.
//
// Rows count from the bottom of the image, columns from the left: pixel
// (x, y) lies in cell [y / cell][x / cell]. Maps come from a texture
// (CreateNew, then InitializeTexture) or from a record file (LoadTextures).
// Main thread only; the coroutines keep a shared map alive while they run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/textures_pools_controller.h"
#include "engine/task.h"

namespace engine::ui {
class RawImage;
}

namespace core {

// The engine's texture-format value as record files store it.
enum class CellTextureFormat : std::int32_t {
  Alpha8 = 1,
  RGB24 = 3,
  RGBA32 = 4,
  ARGB32 = 5,
  ETC_RGB4 = 34,
  ETC2_RGB = 45,
  ETC2_RGBA8 = 47,
};
constexpr const char* RecordEnumName(CellTextureFormat) { return "CellTextureFormat"; }

class ImageMap : public std::enable_shared_from_this<ImageMap> {
 public:
  static constexpr auto RecordName = "ImageMap";
  static constexpr int SIZE = 256;
  static constexpr int TOTAL_SIZE = 768;
  static constexpr int kJpegQuality = 75;

  using TextureGrid = std::vector<std::vector<TexturePtr>>;

  // Stored members.
  std::vector<std::vector<std::vector<std::uint8_t>>> m_byteMap;
  std::uint8_t m_mapWidth = 0;
  std::uint8_t m_mapHeight = 0;
  std::int32_t m_cellSize = 0;
  std::int32_t m_totalSize = 0;
  CellTextureFormat m_compressionFormat = CellTextureFormat::RGB24;
  bool m_initializingTextureInner = false;

  template <class V>
  void Members(V& v) {
    v("m_byteMap", m_byteMap);
    v("m_mapWidth", m_mapWidth);
    v("m_mapHeight", m_mapHeight);
    v("m_cellSize", m_cellSize);
    v("m_totalSize", m_totalSize);
    v("m_compressionFormat", m_compressionFormat);
    v("m_initializingTextureInner", m_initializingTextureInner);
  }
  // Every stored map is decoded as JPEG cells.
  void OnDeserialized() { m_compressionFormat = CellTextureFormat::RGB24; }

  // Bounds of a stored map that is accepted at all.
  static constexpr int kMaxGrid = 8;
  static constexpr int kMaxCellSize = 1024;
  static constexpr std::size_t kMaxCellBytes = 4u << 20;

  // Checks a stored map before anything of it is allocated or decoded: a
  // square grid of 1..kMaxGrid cells a side that the byte map holds exactly,
  // a cell size of 1..kMaxCellSize that tiles the total size (0 = not set),
  // and, for JPEG cells, a JPEG header in every cell that names the cell
  // size. False, with `error` set, at the first fault.
  bool Validate(std::string* error) const;
  // The width and height a JPEG's frame header names, read without decoding;
  // false when no frame header comes before the scan.
  static bool ReadJpegSize(const std::vector<std::uint8_t>& bytes, int& width, int& height);

  ImageMap() = default;

  // A map whose source is `texture` (by reference); nothing is split yet.
  static std::shared_ptr<ImageMap> CreateNew(TexturePtr texture, engine::TextureFormat format);

  // Splits the source into cellWidth cells of a totalWidth square (rescaling
  // it first when it is not that square). With destroySource the source goes
  // back to the pools afterwards. A second call while one runs takes its
  // outcome.
  engine::Task<bool> InitializeTexture(int cellWidth, int totalWidth, bool destroySource);
  // Rebuilds the cell textures from the encoded cells, one per frame with
  // withWaitFrame.
  engine::Task<bool> LoadTextures(bool withWaitFrame);

  // The cell textures, by row then column; none unless initialised.
  const std::optional<TextureGrid>& TextureMap() const { return m_textureMap; }
  bool Initialized() const { return m_initialized; }

  // The whole image as one pooled texture (rescaled when both sizes are
  // above 0). Null, with an error logged, when the map is not initialised.
  TexturePtr GetFlatTexture(int outputWidth = 0, int outputHeight = 0);
  // Gives the cell textures back; the encoded cells stay.
  void Unload();
  // Control row × m_mapHeight + column gets that cell's texture; false (and
  // nothing changes) when the count does not match.
  bool SetRawImagesMap(const std::vector<engine::ui::RawImage*>& rawImages);

  engine::TextureFormat format() const;
  const TexturePtr& source() const { return _textureCash; }

 private:
  engine::Task<bool> InitializeTextureInner(int cellWidth, int totalWidth, bool destroySource);
  // Gives every cell texture back and drops the grid.
  void ReleaseCells();

  TexturePtr _textureCash;
  bool m_singleInitFlag = false;
  bool m_singleLoadFlag = false;
  std::optional<TextureGrid> m_textureMap;
  bool m_initialized = false;
};

}  // namespace core
