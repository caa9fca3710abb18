/*
 * Writes one entry as a JSON file in the outbox folder, with any attachment copied beside it under
 * the same stem. The attachment is copied first and the JSON written last; failures leave as
 * exceptions.
 */
#include "native/desktop_modules.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <system_error>

#include "native/detail/files.h"

namespace native {

namespace fs = std::filesystem;

fs::path Outbox::Write(const Entry& entry) {
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  fs::create_directories(m_folder, ec);
  if (ec) throw std::runtime_error("cannot make the outbox " + m_folder.string() + ": " + ec.message());

  const std::string stem =
      entry.kind + "-" + detail::UtcText(std::chrono::system_clock::now(), "%Y%m%d-%H%M%S") + "-";
  fs::path text;
  // Takes the first free number: a second "share" entry within the same second ends in "-2.json".
  // The lock keeps two writers on this object from choosing the same one.
  for (int n = 1;; ++n) {
    text = m_folder / (stem + std::to_string(n) + ".json");
    if (!fs::exists(text, ec)) break;
  }

  nlohmann::ordered_json json;
  json["kind"] = entry.kind;
  for (const auto& [name, value] : entry.texts) json[name] = value;
  fs::path copy;
  if (!entry.attachment.empty()) {
    copy = fs::path(text).replace_extension(entry.attachment.extension());
    if (!fs::is_regular_file(entry.attachment, ec))
      throw std::runtime_error("no file to attach at " + entry.attachment.string());
    fs::copy_file(entry.attachment, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot copy " + entry.attachment.string() + ": " + ec.message());
    json["file"] = copy.filename().string();
  }
  try {
    detail::WriteWhole(text, json.dump(2) + "\n");
  } catch (...) {
    // Without its JSON the copied attachment would be an orphan, so it is removed before the error
    // goes on.
    if (!copy.empty()) fs::remove(copy, ec);
    throw;
  }
  return text;
}

}  // namespace native
