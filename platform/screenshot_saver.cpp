/*
 * Keeps a short list of PNG screenshots in a per-World slot and mirrors it to one file. The
 * texture and image-map overloads of Save encode to PNG and hand the bytes to the coroutine Save,
 * which puts them at the back of the list; trimming cuts from the front, and Write saves the whole
 * list. Init must finish first, because a null list is what marks the store as not loaded.
 */
#include "platform/screenshot_saver.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app_paths_config.h"
#include "core/ddebug.h"
#include "core/image_map.h"
#include "core/serialization/serializer.h"
#include "core/texture_scale.h"
#include "engine/slots.h"

namespace platform {
namespace {

struct StoreState {
  std::string path;
  std::shared_ptr<ScreenshotSaver::Entries> screenshots;  // null until Init
};

StoreState& State() { return engine::World().Get<StoreState>(); }

// Callers check that the list is not null. The file gets its own copy, so a change made to the
// list while the write is suspended cannot alter what is being saved.
engine::Task<bool> Write() {
  const std::string path = State().path;
  auto copy = std::make_shared<ScreenshotSaver::Entries>(*State().screenshots);
  const bool written = co_await Serialization::Serializer::SaveToFileAsync(path, std::move(copy));
  if (!written) core::DDebug::LogError("ScreenshotSaver: cannot write " + path);
  co_return written;
}

// Five entries give an excess of 2 and lose the two oldest. The subtraction is signed, so two
// entries give -1 instead of wrapping to a huge number.
void Trim(ScreenshotSaver::Entries& list) {
  const auto excess = static_cast<std::ptrdiff_t>(list.size()) - ScreenshotSaver::NUMBER_OF_SCREENSHOTS;
  if (excess > 0) list.erase(list.begin(), list.begin() + excess);
}

void StorePng(const std::string& id, const core::TexturePtr& texture, bool giveBack) {
  if (!texture) return;
  // Encoding comes before the release, because a texture given back to the pool may be reused.
  ScreenshotSaver::Bytes png = texture->EncodeToPNG();
  if (giveBack) core::TexturesPoolsController::ReleaseTexture(texture);
  engine::Forget(ScreenshotSaver::Save(id, std::move(png)));
}

}  // namespace

engine::Task<void> ScreenshotSaver::Init() {
  const std::string path = core::AppPathsConfig::SavesPath() + "screens.scr";
  State().path = path;
  // With an error code, exists answers false instead of throwing, so a path that cannot be checked
  // also starts an empty list.
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::shared_ptr<Entries> loaded = co_await Serialization::Serializer::LoadFromFileAsync<Entries>(path);
    if (!loaded) core::DDebug::LogWarning("ScreenshotSaver: " + path + " is unreadable; starting an empty list");
    State().screenshots = loaded ? std::move(loaded) : std::make_shared<Entries>();
    co_return;
  }
  State().screenshots = std::make_shared<Entries>();
}

void ScreenshotSaver::Save(const std::string& id, const core::TexturePtr& texture) {
  if (!texture) return;
  if (texture->width() == SIZE && texture->height() == SIZE) return StorePng(id, texture, false);
  StorePng(id, core::TextureScale::ByGraphicBlit(texture, SIZE, SIZE, nullptr, false), true);
}

void ScreenshotSaver::Save(const std::string& id, const std::shared_ptr<core::ImageMap>& map) {
  if (!map) return;
  StorePng(id, map->GetFlatTexture(SIZE, SIZE), true);
}

// id and bytes are taken by value so that they live in the coroutine frame; StorePng does not wait
// for this task, and its own arguments may be gone before it ends.
engine::Task<bool> ScreenshotSaver::Save(std::string id, Bytes bytes) {
  auto& list = State().screenshots;
  if (id.empty() || bytes.empty() || !list) co_return false;
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& e) { return e.first == id; });
  // The newest entry is replaced in place; an older one is moved to the back. From a, b, c, saving
  // a gives b, c, a, and saving d gives b, c, d after the trim.
  if (it != list->end() && std::next(it) == list->end()) {
    it->second = std::move(bytes);
  } else {
    if (it != list->end()) list->erase(it);
    list->emplace_back(std::move(id), std::move(bytes));
  }
  const bool written = co_await TrimScreenshotsToSize();
  co_return written;
}

std::optional<ScreenshotSaver::Bytes> ScreenshotSaver::GetScreenshot() {
  const auto& list = State().screenshots;
  if (!list || list->empty() || list->back().second.empty()) return std::nullopt;
  return list->back().second;
}

engine::Task<bool> ScreenshotSaver::DeleteScreenshot(std::string id) {
  auto& list = State().screenshots;
  if (!list) co_return false;
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& e) { return e.first == id; });
  if (it == list->end()) co_return false;
  list->erase(it);
  const bool written = co_await Write();
  co_return written;
}

// Writes even when nothing is cut, which Save relies on to store its change.
engine::Task<bool> ScreenshotSaver::TrimScreenshotsToSize() {
  auto& list = State().screenshots;
  if (!list) co_return false;
  Trim(*list);
  const bool written = co_await Write();
  co_return written;
}

ScreenshotSaver::Entries ScreenshotSaver::Screenshots() {
  const auto& list = State().screenshots;
  return list ? *list : Entries{};
}

const std::string& ScreenshotSaver::screenshotsPath() { return State().path; }

}  // namespace platform
