#pragma once
// The localisation table: locale code ("en-US", "jp", "pt-BR") to the texts
// of that locale, key to text. Stored as the record file "lockit.bin"; the
// content server sends it as JSON, whole or one locale at a time. News posts
// carry tables of their own.
//
// The localisation (shell/) reads it, the catalogue (catalogue/) fetches and
// stores it, so it lives here, below both.
//
// Only the main thread reads a table; UpdateLocal holds the table's lock
// while it rewrites a locale.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/ordered_map.h"
#include "engine/task.h"

namespace core {

class LockitInfo {
 public:
  static constexpr auto RecordName = "LockitInfo";
  // The locale every lookup falls back to.
  static constexpr const char* DefaultLocale = "en-US";
  // A text read as null from a record, or given as anything but a string by
  // the server, is absent.
  using Texts = core::OrderedMap<std::string, std::optional<std::string>>;
  using Table = core::OrderedMap<std::string, Texts>;

  Table m_dict;
  std::optional<std::string> Version;  // never set

  template <class V>
  void Members(V& v) {
    v("m_dict", m_dict);
    v("Version", Version);
  }

  // The text of a key for the player's locale (CoreHooks::currentLocale),
  // else for "en-US", post-processed for its locale; the key itself when
  // neither has a text.
  std::string operator[](const std::string& key) const;
  // The same for a given current locale.
  std::string Get(const std::string& key, const std::string& currentLocale) const;

  // The best locale code of the table with a non-empty text for the key:
  // "_" read as "-", "ja-" as "jp-", then the locale with its trailing parts
  // dropped one by one ("zh-Hant-TW", "zh-Hant", "zh"). Nothing when none has it.
  std::optional<std::string> GetSupportedLocalForKey(const std::string& locale, const std::string& key) const;
  // GetSupportedLocalForKey judged by the key "yes".
  std::optional<std::string> GetSupportedLocal(const std::string& locale) const;

  // Display form of a text for its locale: Arabic ("ar"...) is shaped and
  // put in display order with its markup restored; any other text is
  // returned unchanged.
  static std::string PostProcessTranslate(std::string text, const std::string& locale);

  // The whole table from the server's file: {"localization": {locale: {key: text}}}.
  // Parsed on the pool; fails (throws) when the text is not JSON or the
  // root has no "localization" object.
  static engine::Task<std::shared_ptr<LockitInfo>> CreateNew(std::string json);
  // The same, on the calling thread.
  static std::shared_ptr<LockitInfo> Parse(std::string_view json);
  // A table from a parsed object {locale: {key: text}}: locales whose value
  // is not an object are skipped; texts that are not strings are absent.
  static std::shared_ptr<LockitInfo> CreateNew(const nlohmann::ordered_json& object);
  static std::shared_ptr<LockitInfo> CreateNew(const nlohmann::json& object);

  // Replaces the texts of a locale the table has with the non-empty string
  // members of `object` ({key: text}). False, and nothing changes, when the
  // table has no such locale or `object` is not an object.
  bool UpdateLocal(const std::string& locale, const nlohmann::ordered_json& object);
  bool UpdateLocal(const std::string& locale, const nlohmann::json& object);

  // The text stored for a locale and key, if any.
  const std::optional<std::string>* Find(const std::string& locale, const std::string& key) const;

 private:
  // Copies of a table get a lock of their own.
  struct Lock {
    Lock() = default;
    Lock(const Lock&) {}
    Lock& operator=(const Lock&) { return *this; }
    std::mutex mutex;
  };
  template <class Json>
  static std::shared_ptr<LockitInfo> Build(const Json& object);
  template <class Json>
  bool Update(const std::string& locale, const Json& object);

  mutable Lock m_lock;
};

}  // namespace core
