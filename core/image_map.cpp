/*
 * Cuts a square texture into a grid of pooled cell textures and keeps an encoded byte copy of each
 * cell, from which the textures can be rebuilt later. InitializeTexture fills both grid and bytes
 * from a source texture, while LoadTextures fills the grid from bytes already present. Either one
 * sets m_initialized at its end, which GetFlatTexture requires and Unload takes back. Both are
 * coroutines, so other calls can run at each co_await; flags make a second caller wait, and the
 * loops look at the grid again after resuming.
 */
#include "core/image_map.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/ddebug.h"
#include "core/texture_scale.h"
#include "engine/render/image_codec.h"
#include "engine/scheduler.h"
#include "engine/ui/raw_image.h"

namespace core {

std::shared_ptr<ImageMap> ImageMap::CreateNew(TexturePtr texture, engine::TextureFormat format) {
  auto map = std::make_shared<ImageMap>();
  map->_textureCash = std::move(texture);
  // The stored enum uses the engine's numeric values, so the cast goes through int. The value
  // holds only until a split starts, because InitializeTextureInner sets RGB24.
  map->m_compressionFormat = static_cast<CellTextureFormat>(static_cast<int>(format));
  return map;
}

engine::TextureFormat ImageMap::format() const {
  // A stored number the engine does not know reads as RGB24, so Validate and LoadTextures then
  // treat the cells as JPEG.
  return engine::TextureFormatFromValue(static_cast<int>(m_compressionFormat)).value_or(engine::TextureFormat::RGB24);
}

// Also clears up after a split or load that stopped half way, when later cells of the grid are
// still null.
void ImageMap::ReleaseCells() {
  if (!m_textureMap) return;
  for (auto& row : *m_textureMap)
    for (auto& cell : row) {
      TexturesPoolsController::ReleaseTexture(cell);
      cell.reset();
    }
  // The optional itself is emptied, not just its cells: a suspended split or load takes an empty
  // optional as the sign that its grid was dropped.
  m_textureMap.reset();
}

engine::Task<bool> ImageMap::InitializeTexture(int cellWidth, int totalWidth, bool destroySource) {
  // Holds a share of the map across the suspensions below. For a map that no shared_ptr owns,
  // lock() gives null instead of throwing, and the owner must then keep the map alive.
  auto keep = weak_from_this().lock();
  if (m_initialized) co_return true;
  // A caller arriving during a split has its own sizes and destroySource ignored; it waits and
  // reports how the running split ended.
  if (m_singleInitFlag) {
    auto done = [this] { return !m_singleInitFlag; };
    co_await engine::Until(done);
    co_return m_initialized;
  }
  m_singleInitFlag = true;
  const bool ok = co_await InitializeTextureInner(cellWidth, totalWidth, destroySource);
  // The sizes are recorded only after success. A split of 768 into cells of 256 stores m_cellSize
  // 256 and m_totalSize 768.
  if (ok) {
    m_cellSize = cellWidth;
    m_initialized = true;
    m_totalSize = totalWidth;
  } else {
    // The split may have encoded some rows before failing. Clearing the bytes makes LoadTextures
    // stop at its empty check instead of working on half a map.
    m_byteMap.clear();
    ReleaseCells();
  }
  // Cleared after m_initialized is settled, since waiting callers read that as soon as they see
  // the flag drop.
  m_singleInitFlag = false;
  co_return ok;
}

engine::Task<bool> ImageMap::InitializeTextureInner(int cellWidth, int totalWidth, bool destroySource) {
  auto keep = weak_from_this().lock();
  // The test is repeated after the extra frame because another waiter may have taken the flag in
  // the meantime.
  while (m_initializingTextureInner) {
    auto free = [this] { return !m_initializingTextureInner; };
    co_await engine::Until(free);
    co_await engine::NextFrame();
  }
  m_initializingTextureInner = true;
  // The cells are encoded as JPEG below, and RGB24 is the format value that marks JPEG cells, so
  // the format given to CreateNew is replaced here.
  m_compressionFormat = CellTextureFormat::RGB24;

  bool ok = false;
  bool rescaled = false;
  try {
    if (!engine::Alive(_textureCash)) throw std::runtime_error("ImageMap: the source texture is missing");
    if (cellWidth < 1 || totalWidth < 1) throw std::invalid_argument("ImageMap: bad cell or image size");
    int w = _textureCash->width(), h = _textureCash->height();
    // Passes only when both sides equal totalWidth. A 1024 x 768 source with totalWidth 768 is
    // therefore scaled to 768 x 768, without keeping its proportions.
    if (w != totalWidth || w != h) {
      _textureCash = TextureScale::ByGraphicBlit(_textureCash, totalWidth, totalWidth, nullptr, true);
      rescaled = true;
      w = h = totalWidth;
    }
    // Cells must tile the image exactly: 768 / 256 gives 3 across, while 700 leaves a remainder of
    // 188, is logged and ends with ok still false.
    if (w % cellWidth != 0 || h % cellWidth != 0) {
      DDebug::LogError(FormatComposite("Texture not devided by {0}! Aborted.", {cellWidth}));
    } else {
      const int across = w / cellWidth;
      // m_mapWidth and m_mapHeight are single bytes, so 256 cells would be stored as 0.
      if (across > 255) throw std::invalid_argument("ImageMap: more than 255 cells across");
      m_mapWidth = static_cast<std::uint8_t>(across);
      m_mapHeight = static_cast<std::uint8_t>(h / cellWidth);
      // The loops below index the grid by `across`, so a grid with another number of rows is given
      // back and built anew.
      if (m_textureMap && m_textureMap->size() != static_cast<std::size_t>(across)) ReleaseCells();
      if (!m_textureMap) m_textureMap.emplace(across, std::vector<TexturePtr>(across));

      // Cell buffers, filled on the pool from the source pixels read here.
      auto buffers = std::make_shared<std::vector<std::vector<engine::Color32>>>(
          static_cast<std::size_t>(across) * across,
          std::vector<engine::Color32>(static_cast<std::size_t>(cellWidth) * cellWidth));
      auto pixels = std::make_shared<std::vector<engine::Color32>>(_textureCash->GetPixels32());
      // The pool job reads w * h pixels through a raw pointer, so a short buffer must be caught
      // before it starts.
      if (pixels->size() != static_cast<std::size_t>(w) * h)
        throw std::runtime_error("ImageMap: the source pixels cannot be read");
      // The job captures shared buffers and plain numbers but not the map, so it touches no member
      // from the pool thread.
      auto distribute = [buffers, pixels, w, h, cellWidth, across] {
        for (int y = 0; y < h; ++y) {
          const int row = y / cellWidth, inY = y - row * cellWidth;
          for (int col = 0; col < across; ++col) {
            // Each image row is cut into `across` runs. With w 768 and cellWidth 256, y = 300
            // gives row 1 and inY 44; for col 2 the run starts at pixel 300 * 768 + 512 and lands
            // in buffer 1 * 3 + 2 = 5 at offset 44 * 256.
            const engine::Color32* from = pixels->data() + static_cast<std::size_t>(y) * w + col * cellWidth;
            auto& cell = (*buffers)[static_cast<std::size_t>(row) * across + col];
            std::copy(from, from + cellWidth, cell.begin() + static_cast<std::ptrdiff_t>(inY) * cellWidth);
          }
        }
      };
      co_await engine::RunOnPool(std::move(distribute));
      // Gives up this coroutine's hold on the full image before the encoding loop, which lasts at
      // least one frame per row.
      pixels.reset();

      // The grid can have been released while the pool worked; ok then stays false.
      if (m_textureMap) {
        m_byteMap.assign(across, std::vector<std::vector<std::uint8_t>>(across));
        bool dropped = false;
        for (int row = 0; row < across && !dropped; ++row) {
          for (int col = 0; col < across; ++col) {
            TexturePtr cell = TexturesPoolsController::GetTexture2D(cellWidth, cellWidth, engine::TextureFormat::RGB24);
            (*m_textureMap)[row][col] = cell;
            // The texture is already in the grid at this point, so ReleaseCells can give it back
            // if a later step throws.
            cell->SetPixels32((*buffers)[static_cast<std::size_t>(row) * across + col]);
            cell->Apply();
            auto bytes = format() == engine::TextureFormat::RGB24
                             ? cell->EncodeToJPG(kJpegQuality)
                             : std::vector<std::uint8_t>(cell->GetRawTextureData().begin(),
                                                         cell->GetRawTextureData().end());
            // One cell without bytes fails the whole split, as Validate would refuse such a map
            // anyway.
            if (bytes.empty()) throw std::runtime_error("ImageMap: a cell could not be encoded");
            m_byteMap[row][col] = std::move(bytes);
          }
          co_await engine::NextFrame();
          // Work is spread at one row per frame, and the grid may vanish during the wait. This
          // must be tested before the grid is dereferenced again; the finished rows are then
          // checked for textures destroyed meanwhile.
          dropped = !m_textureMap;
          if (!dropped)
            for (int r = 0; r <= row; ++r)
              for (const auto& done : (*m_textureMap)[r])
                if (!engine::Alive(done)) throw std::runtime_error("ImageMap: a cell texture was destroyed during the split");
        }
        ok = !dropped;
      }
    }
  } catch (const std::exception& e) {
    // The exception ends here so that the flag is still cleared and the source still handed back
    // below.
    DDebug::LogError(e);
    ok = false;
  }

  m_initializingTextureInner = false;
  // The rescaled copy is the split's own; the caller's source went back already.
  if (destroySource || rescaled) {
    TexturesPoolsController::ReleaseTexture(_textureCash);
    _textureCash.reset();
  }
  co_return ok;
}

// Walks the marker segments from the start and stops at the first frame header. An FF E0 segment
// of length 16 at offset 2, for instance, has its length at 4 and moves the walk on to 20.
bool ImageMap::ReadJpegSize(const std::vector<std::uint8_t>& bytes, int& width, int& height) {
  const std::size_t n = bytes.size();
  if (n < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  std::size_t i = 2;
  while (i + 1 < n) {
    if (bytes[i] != 0xFF) return false;
    std::uint8_t marker = bytes[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    i += 2;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return false;                    // end or scan before a frame
    if (i + 2 > n) return false;
    // The big-endian length counts its own two bytes, so less than 2 is malformed. Requiring the
    // whole segment to lie in the data also covers the reads of the size fields below.
    const std::size_t length = (std::size_t(bytes[i]) << 8) | bytes[i + 1];
    if (length < 2 || i + length > n) return false;
    // C4, C8 and CC fall inside the frame range but carry Huffman tables, a reserved extension and
    // arithmetic coding conditions, not a size.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7) return false;
      // After length and one precision byte come height, then width, high byte first: 01 00 reads
      // as 256.
      height = (int(bytes[i + 3]) << 8) | bytes[i + 4];
      width = (int(bytes[i + 5]) << 8) | bytes[i + 6];
      return true;
    }
    i += length;
  }
  return false;
}

bool ImageMap::Validate(std::string* error) const {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  // The width field counts rows here; the test that both are equal makes the two interchangeable.
  const int rows = m_mapWidth, cols = m_mapHeight;
  if (rows < 1 || rows > kMaxGrid || cols != rows)
    return fail("grid " + std::to_string(rows) + " x " + std::to_string(cols) + " is not a square of 1.." +
                std::to_string(kMaxGrid));
  // Row and column counts are matched first because the loop below indexes m_byteMap without
  // further checks.
  if (m_byteMap.size() != static_cast<std::size_t>(rows)) return fail("the map holds another number of rows than it names");
  for (const auto& row : m_byteMap)
    if (row.size() != static_cast<std::size_t>(cols)) return fail("the map holds another number of cells than it names");
  if (m_cellSize < 1 || m_cellSize > kMaxCellSize)
    return fail("cell size " + std::to_string(m_cellSize) + " is out of range");
  // The earlier limits keep this product at 8 * 1024 or less. Three cells of 256 need a total of
  // 768.
  if (m_totalSize != 0 && m_totalSize != m_cellSize * cols)
    return fail("total size " + std::to_string(m_totalSize) + " is not " + std::to_string(cols) + " cells of " +
                std::to_string(m_cellSize));
  const bool jpeg = format() == engine::TextureFormat::RGB24;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const auto& bytes = m_byteMap[r][c];
      const std::string where = "cell " + std::to_string(r) + "," + std::to_string(c);
      if (bytes.empty() || bytes.size() > kMaxCellBytes) return fail(where + " holds " + std::to_string(bytes.size()) + " bytes");
      // Cells in other formats have no header to read; LoadTextures compares their exact byte
      // count instead.
      if (!jpeg) continue;
      int w = 0, h = 0;
      if (!ReadJpegSize(bytes, w, h)) return fail(where + " is not a JPEG");
      if (w != m_cellSize || h != m_cellSize)
        return fail(where + " is " + std::to_string(w) + " x " + std::to_string(h) + ", not " + std::to_string(m_cellSize));
    }
  return true;
}

engine::Task<bool> ImageMap::LoadTextures(bool withWaitFrame) {
  auto keep = weak_from_this().lock();
  if (m_initialized) co_return true;
  if (m_singleLoadFlag) {
    auto done = [this] { return !m_singleLoadFlag; };
    co_await engine::Until(done);
    co_return m_initialized;
  }
  // Nothing to load from is an ordinary false, without a log entry.
  if (m_byteMap.empty() || m_cellSize == 0) co_return false;

  m_singleLoadFlag = true;
  bool ok = false;
  try {
    const int cell = m_cellSize;
    const int rows = m_mapWidth, cols = m_mapHeight;
    // Runs before the grid is allocated, so the counts from the record are bounded by then.
    if (std::string error; !Validate(&error)) throw std::runtime_error("ImageMap: " + error);
    auto makeGrid = [rows, cols] { return TextureGrid(rows, std::vector<TexturePtr>(cols)); };
    TextureGrid grid = co_await engine::RunOnPool(std::move(makeGrid));
    m_textureMap = std::move(grid);

    const engine::TextureFormat fmt = format();
    bool dropped = false;
    for (int r = 0; r < rows && !dropped; ++r) {
      for (int c = 0; c < cols; ++c) {
        const auto& bytes = m_byteMap[r][c];
        TexturePtr texture;
        if (fmt == engine::TextureFormat::RGB24) {
          std::string error;
          auto decoded = engine::image::Decode(bytes, &error);
          if (!decoded) throw std::runtime_error("ImageMap: cell " + std::to_string(r) + "," + std::to_string(c) + ": " + error);
          // The decoded size is compared again because the texture is created as cell x cell and
          // takes these pixels as they are.
          if (decoded->width != cell || decoded->height != cell)
            throw std::runtime_error("ImageMap: cell " + std::to_string(r) + "," + std::to_string(c) + " is " +
                                     std::to_string(decoded->width) + " x " + std::to_string(decoded->height) +
                                     ", not " + std::to_string(cell));
          texture = TexturesPoolsController::GetTexture2D(cell, cell, fmt);
          (*m_textureMap)[r][c] = texture;
          texture->SetPixels32(decoded->pixels);
        } else {
          // Raw data is uploaded unchanged, so its length must be exactly what the format needs
          // for one cell.
          if (bytes.size() != engine::RawDataSize(fmt, cell, cell))
            throw std::runtime_error("ImageMap: cell " + std::to_string(r) + "," + std::to_string(c) +
                                     " holds the wrong amount of data");
          texture = TexturesPoolsController::GetTexture2D(cell, cell, fmt);
          (*m_textureMap)[r][c] = texture;
          texture->LoadRawTextureData(bytes);
        }
        texture->Apply();
        if (withWaitFrame) co_await engine::NextFrame();
        // Tested after each cell, the last included, so a grid dropped in the final wait is not
        // reported as loaded.
        if (!m_textureMap) {
          dropped = true;
          break;
        }
      }
    }
    ok = !dropped;
  } catch (const std::exception& e) {
    DDebug::LogError(e);
    ok = false;
  }
  // Unlike a failed split, a failed load keeps m_byteMap; only the textures go back.
  if (ok) m_initialized = true;
  else ReleaseCells();
  m_singleLoadFlag = false;
  co_return ok;
}

TexturePtr ImageMap::GetFlatTexture(int outputWidth, int outputHeight) {
  // Only the first cell is tested here, as it supplies the cell size; other dead cells are passed
  // over in the loop.
  if (!m_initialized || !m_textureMap || m_textureMap->empty() || m_textureMap->front().empty() ||
      !engine::Alive(m_textureMap->front().front())) {
    DDebug::LogError("ImageMap: GetFlatTexture on a map that is not initialised");
    return nullptr;
  }
  // A record without a total size is taken to be TOTAL_SIZE, 768, and the map keeps that value.
  if (m_totalSize == 0) m_totalSize = TOTAL_SIZE;
  TexturePtr flat = TexturesPoolsController::GetTexture2D(m_totalSize, m_totalSize, engine::TextureFormat::RGB24);
  const int cw = m_textureMap->front().front()->width();
  const int ch = m_textureMap->front().front()->height();
  for (std::size_t r = 0; r < m_textureMap->size(); ++r) {
    const auto& row = (*m_textureMap)[r];
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!engine::Alive(row[c])) continue;
      // Row 0 is the bottom row, so with cells of 256 the cell at row 2, column 1 goes to x 256, y
      // 512.
      flat->SetPixels32(static_cast<int>(c) * cw, static_cast<int>(r) * ch, row[c]->width(), row[c]->height(),
                        row[c]->GetPixels32());
    }
  }
  flat->Apply(false);
  if (outputWidth > 0 && outputHeight > 0) return TextureScale::ByGraphicBlit(flat, outputWidth, outputHeight, nullptr, true);
  return flat;
}

void ImageMap::Unload() {
  // Also makes this a no-op during a first split or load, since m_initialized is set only when
  // they finish.
  if (!m_initialized) return;
  ReleaseCells();
  m_initialized = false;
}

bool ImageMap::SetRawImagesMap(const std::vector<engine::ui::RawImage*>& rawImages) {
  if (rawImages.size() != static_cast<std::size_t>(m_mapWidth) * m_mapHeight) return false;
  if (!m_textureMap) return false;
  for (int r = 0; r < m_mapWidth; ++r)
    for (int c = 0; c < m_mapHeight; ++c) {
      // The list runs row by row: in a 3 x 3 map, row 1, column 2 is entry 5. Null entries are
      // skipped.
      engine::ui::RawImage* image = rawImages[static_cast<std::size_t>(r) * m_mapHeight + c];
      if (!image) continue;
      TexturePtr cell;
      if (static_cast<std::size_t>(r) < m_textureMap->size() && static_cast<std::size_t>(c) < (*m_textureMap)[r].size())
        cell = (*m_textureMap)[r][c];
      // A position the grid does not cover passes a null texture, so the control does not keep its
      // former cell.
      image->SetTexture(cell);
    }
  return true;
}

}  // namespace core
