#pragma once
// ScreenshotSaver: small screenshots of the works coloured last, for the
// same-day reminder. The three newest (picture id, 256 × 256 PNG bytes),
// oldest first, are kept in memory and in the record file "screens.scr" of
// the saves folder; every change is written before its task ends.
//
// A missing or unreadable file starts an empty list, which the next change
// writes over. A write that fails makes the operation answer false; the
// list in memory keeps the change. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/serialization/record.h"
#include "core/textures_pools_controller.h"
#include "engine/task.h"

namespace core {
class ImageMap;
}

namespace platform {

class ScreenshotSaver {
 public:
  static constexpr int NUMBER_OF_SCREENSHOTS = 3;
  static constexpr int SIZE = 256;
  using Bytes = std::vector<std::uint8_t>;
  using Entries = Serialization::List<std::pair<std::string, Bytes>>;

  // Loads the store; saves and deletes do nothing until it has run.
  static engine::Task<void> Init();
  static void DeInit() {}

  // The texture as a 256 × 256 PNG (scaled when it is another size; the
  // source is left as it is), stored; fire and forget.
  static void Save(const std::string& id, const core::TexturePtr& texture);
  // The flattened tiled image, stored; fire and forget.
  static void Save(const std::string& id, const std::shared_ptr<core::ImageMap>& map);
  // Stores ready PNG bytes as the newest entry and writes the file: false
  // for an empty id or no bytes, before Init, or when the write fails.
  static engine::Task<bool> Save(std::string id, Bytes bytes);
  // The newest screenshot, or nothing.
  static std::optional<Bytes> GetScreenshot();
  // Removes the picture's entry and writes the file: false when there is
  // none, or when the write fails.
  static engine::Task<bool> DeleteScreenshot(std::string id);
  // Cuts the list to the three newest and writes the file.
  static engine::Task<bool> TrimScreenshotsToSize();

  // The entries, oldest first (empty before Init).
  static Entries Screenshots();
  static const std::string& screenshotsPath();
};

}  // namespace platform
