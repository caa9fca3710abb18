#pragma once
// The key-value preference store: ints, floats and strings by key, kept in
// one JSON file in the data folder ("prefs.json"):
//
//   {"version": 1, "prefs": {"Sound": {"type": "int", "value": 1},
//                            "Name": {"type": "string", "value": "Ann"}}}
//
// Saving writes the whole store to "prefs.json.tmp", flushes it and renames
// it over the file, so the file always holds the last complete save. On
// load, a stale temporary file is removed; a missing or corrupt main file is
// replaced by a complete temporary file when there is one, else the store
// starts empty (a corrupt main file is kept aside as "prefs.json.corrupt"
// and logged as an error).
//
// PlayerPrefsStore belongs to the App; engine::PlayerPrefs is the static
// facade over App::Current() that game code uses. Main thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class PlayerPrefsStore {
 public:
  // The store's file in a data folder.
  static std::filesystem::path FileIn(const std::filesystem::path& dataDir);

  explicit PlayerPrefsStore(std::filesystem::path file);
  ~PlayerPrefsStore();
  PlayerPrefsStore(const PlayerPrefsStore&) = delete;
  PlayerPrefsStore& operator=(const PlayerPrefsStore&) = delete;

  // A value of another kind under the key reads as the default.
  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  // Setting a key replaces its value, whatever its kind.
  void SetInt(std::string_view key, std::int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the store when it changed since the last save. Returns false
  // (logged) when the write failed; the values stay in memory.
  bool Save();

  const std::filesystem::path& file() const { return m_file; }

 private:
  using Value = std::variant<std::int32_t, float, std::string>;
  void Load();
  bool Write();

  std::filesystem::path m_file;
  mutable std::mutex m_mutex;
  std::map<std::string, Value, std::less<>> m_values;
  bool m_dirty = false;
};

// The current App's store. Without an App reads give the default and
// writes are dropped (both logged as errors).
class PlayerPrefs {
 public:
  static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetInt(std::string_view key, std::int32_t value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  static void Save();
};

}  // namespace engine
