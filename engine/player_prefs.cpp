/*
 * Keeps typed key-value preferences in memory and mirrors them to one JSON file. The constructor
 * loads the file, falling back to a complete temporary file, and later calls work on the map under
 * the mutex. Changes only set a dirty flag; Save writes the whole map when that flag is set. Each
 * write goes to a temporary file that is flushed and then renamed over the real one, in that
 * order. The static facade at the end looks up the running app's store for each call.
 */
#include "engine/player_prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine/app.h"
#include "engine/log.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;

fs::path WithSuffix(const fs::path& p, const char* suffix) { return fs::path(p.string() + suffix); }

// Load treats the two failures differently: a Missing file is normal on a first run, while a
// Corrupt one is moved aside and reported.
enum class ReadStatus { Missing, Ok, Corrupt };

struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  std::string problem;
  std::map<std::string, std::variant<std::int32_t, float, std::string>, std::less<>> values;
};

// Accepts any JSON number, whole ones included, and the three strings that FloatTo writes.
// Anything else gives nullopt, which makes ReadFile skip the entry.
std::optional<float> FloatFrom(const json& v) {
  if (v.is_number()) return static_cast<float>(v.get<double>());
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<float>::infinity();
    if (s == "-inf") return -std::numeric_limits<float>::infinity();
  }
  return std::nullopt;
}

// JSON has no literal for NaN or infinity, so these are stored as strings. Widening to double is
// exact, so a finite float comes back unchanged after a save and load.
json FloatTo(float f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  return static_cast<double>(f);
}

ReadResult ReadFile(const fs::path& path) {
  ReadResult r;
  std::error_code ec;
  // An error while checking also makes exists return false, so the file then counts as Missing.
  if (!fs::exists(path, ec)) return r;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.status = ReadStatus::Corrupt;
    r.problem = "cannot be opened";
    return r;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  // Set ahead of the checks so that each early return below reports Corrupt; only reaching the end
  // turns it into Ok.
  r.status = ReadStatus::Corrupt;
  if (text.empty()) {
    r.problem = "is empty";
    return r;
  }
  // The false argument turns exceptions off; a syntax error comes back as a discarded value
  // instead.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    r.problem = "is not valid JSON";
    return r;
  }
  // Each contains test must precede its lookup, because operator[] on a const json object requires
  // the key to exist.
  if (!doc.is_object() || !doc.contains("prefs") || !doc["prefs"].is_object() || !doc.contains("version") ||
      !doc["version"].is_number_integer()) {
    r.problem = "is not a preference file";
    return r;
  }
  // A malformed entry costs only itself: the others still load and the file counts as Ok. The
  // skipped entry disappears from disk at the next write, which saves only what is in the map.
  for (const auto& [key, entry] : doc["prefs"].items()) {
    const bool shaped = entry.is_object() && entry.contains("type") && entry["type"].is_string() &&
                        entry.contains("value");
    // A badly shaped entry gets an empty type, which matches no branch below, so its "value" is
    // never looked up.
    const std::string type = shaped ? entry["type"].get<std::string>() : std::string{};
    bool ok = false;
    if (type == "int" && entry["value"].is_number_integer()) {
      const auto v = entry["value"].get<std::int64_t>();
      // The number is read as 64 bits first so the range can be tested before narrowing:
      // 3000000000 is above 2147483647 and is skipped rather than wrapped.
      if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
        r.values[key] = static_cast<std::int32_t>(v);
        ok = true;
      }
    } else if (type == "float") {
      if (auto f = FloatFrom(entry["value"])) {
        r.values[key] = *f;
        ok = true;
      }
    } else if (type == "string" && entry["value"].is_string()) {
      r.values[key] = entry["value"].get<std::string>();
      ok = true;
    }
    if (!ok) Log::Warning("PlayerPrefs: skipped the malformed entry \"" + key + "\" in " + path.string());
  }
  r.status = ReadStatus::Ok;
  return r;
}

// write may take only part of the data, so the loop advances by what was accepted. With 100 bytes
// and a first result of 60, the next call offers the remaining 40. A call interrupted by a signal
// is repeated.
bool WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Flushes the directory entry, since syncing a file does not by itself make a rename durable. This
// is best effort: failures are ignored. An empty path stands for the current directory.
void SyncDir(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

fs::path PlayerPrefsStore::FileIn(const fs::path& dataDir) { return dataDir / "prefs.json"; }

PlayerPrefsStore::PlayerPrefsStore(fs::path file) : m_file(std::move(file)) { Load(); }

PlayerPrefsStore::~PlayerPrefsStore() = default;

// Runs only from the constructor, before the store can be shared, and so takes no lock. An empty
// path leaves the store in memory only.
void PlayerPrefsStore::Load() {
  if (m_file.empty()) return;
  const fs::path tmp = WithSuffix(m_file, ".tmp");
  ReadResult main = ReadFile(m_file);
  std::error_code ec;
  if (main.status == ReadStatus::Ok) {
    m_values = std::move(main.values);
    // A temporary file beside a readable main file comes from a save that never reached its
    // rename, so the main file wins.
    if (fs::exists(tmp, ec)) {
      Log::Info("PlayerPrefs: ignored the unfinished save " + tmp.string());
      fs::remove(tmp, ec);
    }
    return;
  }

  if (main.status == ReadStatus::Corrupt) {
    // Moved away before anything is written, because the rename in Write would otherwise replace
    // the damaged file.
    const fs::path aside = WithSuffix(m_file, ".corrupt");
    fs::rename(m_file, aside, ec);
    Log::Error("PlayerPrefs: " + m_file.string() + " " + main.problem + "; kept as " + aside.string() +
               " and replaced");
  }
  ReadResult saved = ReadFile(tmp);
  if (saved.status == ReadStatus::Ok) {
    // The last save was written out whole but not renamed into place.
    m_values = std::move(saved.values);
    Log::Warning("PlayerPrefs: restored the preferences from " + tmp.string());
  } else if (saved.status == ReadStatus::Corrupt) {
    Log::Info("PlayerPrefs: dropped the incomplete save " + tmp.string());
  }
  fs::remove(tmp, ec);
  // With neither file present nothing is written, so a first run creates no file until a save. The
  // dirty flag is set before Write, which clears it only on success; after a failure a later Save
  // tries again.
  if (main.status == ReadStatus::Corrupt || saved.status == ReadStatus::Ok) {
    m_dirty = true;
    Write();
  }
}

// Takes no lock itself: Save calls it with m_mutex held, and Load calls it during construction. On
// failure it returns false and leaves m_dirty as it was.
bool PlayerPrefsStore::Write() {
  json prefs = json::object();
  for (const auto& [key, value] : m_values) {
    json entry;
    if (auto* i = std::get_if<std::int32_t>(&value)) {
      entry = {{"type", "int"}, {"value", *i}};
    } else if (auto* f = std::get_if<float>(&value)) {
      entry = {{"type", "float"}, {"value", FloatTo(*f)}};
    } else {
      entry = {{"type", "string"}, {"value", std::get<std::string>(value)}};
    }
    prefs[key] = std::move(entry);
  }
  const json doc = {{"version", kFormatVersion}, {"prefs", std::move(prefs)}};
  std::string text;
  try {
    // dump throws type_error on invalid UTF-8. The second attempt substitutes the bad bytes in the
    // text only; the values in memory keep theirs.
    text = doc.dump(1, '\t');
  } catch (const json::type_error&) {
    Log::Warning("PlayerPrefs: a key or value is not valid UTF-8; its invalid bytes are saved as U+FFFD");
    text = doc.dump(1, '\t', false, json::error_handler_t::replace);
  }
  text += '\n';

  std::error_code ec;
  if (!m_file.parent_path().empty()) fs::create_directories(m_file.parent_path(), ec);
  const fs::path tmp = WithSuffix(m_file, ".tmp");
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("PlayerPrefs: cannot write " + tmp.string() + ": " + std::strerror(errno));
    return false;
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete contents.
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  // Saved at once, because close may overwrite errno before the message is built.
  const int err = errno;
  ::close(fd);
  if (!written) {
    Log::Error("PlayerPrefs: writing " + tmp.string() + " failed: " + std::strerror(err));
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, m_file, ec);
  if (ec) {
    Log::Error("PlayerPrefs: cannot replace " + m_file.string() + ": " + ec.message());
    fs::remove(tmp, ec);
    return false;
  }
  SyncDir(m_file.parent_path());
  m_dirty = false;
  return true;
}

bool PlayerPrefsStore::Save() {
  std::lock_guard lock(m_mutex);
  // Having nothing to write counts as success, as does a store without a file.
  if (!m_dirty || m_file.empty()) return true;
  return Write();
}

std::int32_t PlayerPrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
  std::lock_guard lock(m_mutex);
  // The map's std::less<> comparator lets find take the string_view directly, without building a
  // temporary string.
  auto it = m_values.find(key);
  if (it == m_values.end()) return defaultValue;
  auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : defaultValue;
}

float PlayerPrefsStore::GetFloat(std::string_view key, float defaultValue) const {
  std::lock_guard lock(m_mutex);
  auto it = m_values.find(key);
  if (it == m_values.end()) return defaultValue;
  auto* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string PlayerPrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(m_mutex);
  auto it = m_values.find(key);
  if (it == m_values.end()) return std::string(defaultValue);
  auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(defaultValue);
}

void PlayerPrefsStore::SetInt(std::string_view key, std::int32_t value) {
  std::lock_guard lock(m_mutex);
  auto it = m_values.find(key);
  if (it == m_values.end()) {
    m_values.emplace(std::string(key), value);
  } else if (auto* v = std::get_if<std::int32_t>(&it->second); v && *v == value) {
    return;
  } else {
    it->second = value;
  }
  m_dirty = true;
}

// Marks the store dirty on each call, even when the value is the same as before.
void PlayerPrefsStore::SetFloat(std::string_view key, float value) {
  std::lock_guard lock(m_mutex);
  auto it = m_values.find(key);
  if (it == m_values.end()) m_values.emplace(std::string(key), value);
  else it->second = value;
  m_dirty = true;
}

void PlayerPrefsStore::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(m_mutex);
  auto it = m_values.find(key);
  if (it == m_values.end()) {
    m_values.emplace(std::string(key), std::string(value));
  } else if (auto* v = std::get_if<std::string>(&it->second); v && *v == value) {
    return;
  } else {
    it->second = std::string(value);
  }
  m_dirty = true;
}

bool PlayerPrefsStore::HasKey(std::string_view key) const {
  std::lock_guard lock(m_mutex);
  return m_values.find(key) != m_values.end();
}

void PlayerPrefsStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(m_mutex);
  auto it = m_values.find(key);
  if (it == m_values.end()) return;
  m_values.erase(it);
  m_dirty = true;
}

void PlayerPrefsStore::DeleteAll() {
  std::lock_guard lock(m_mutex);
  if (m_values.empty()) return;
  m_values.clear();
  m_dirty = true;
}

// ---- facade ----

namespace {
// Returns null after logging when no app is running, so callers must test the result. The key and
// op serve only the message.
PlayerPrefsStore* Store(std::string_view key, const char* op) {
  if (App* app = App::Current()) return &app->Prefs();
  Log::Error(std::string("PlayerPrefs.") + op + "(\"" + std::string(key) + "\"): no app is running");
  return nullptr;
}
}  // namespace

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
  auto* s = Store(key, "GetInt");
  return s ? s->GetInt(key, defaultValue) : defaultValue;
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  auto* s = Store(key, "GetFloat");
  return s ? s->GetFloat(key, defaultValue) : defaultValue;
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  auto* s = Store(key, "GetString");
  return s ? s->GetString(key, defaultValue) : std::string(defaultValue);
}
void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
  if (auto* s = Store(key, "SetInt")) s->SetInt(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
  if (auto* s = Store(key, "SetFloat")) s->SetFloat(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  if (auto* s = Store(key, "SetString")) s->SetString(key, value);
}
bool PlayerPrefs::HasKey(std::string_view key) {
  auto* s = Store(key, "HasKey");
  return s && s->HasKey(key);
}
void PlayerPrefs::DeleteKey(std::string_view key) {
  if (auto* s = Store(key, "DeleteKey")) s->DeleteKey(key);
}
void PlayerPrefs::DeleteAll() {
  if (auto* s = Store("", "DeleteAll")) s->DeleteAll();
}
// The store's result is dropped here, so game code sees a failed save only in the log.
void PlayerPrefs::Save() {
  if (auto* s = Store("", "Save")) s->Save();
}

}  // namespace engine
