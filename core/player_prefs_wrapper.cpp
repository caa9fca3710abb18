/*
 * Encodes booleans, lists and dictionaries as plain strings in the engine's preference store and
 * decodes them again; the other calls pass straight through. Lists and dictionaries share one
 * line-based format, which the setters join and SplitDroppingEmpty takes apart.
 */
#include "core/player_prefs_wrapper.h"

#include <string_view>

#include "engine/player_prefs.h"

namespace core {
namespace {

// Without a further separator, `end` becomes the text's size, so the last piece is kept and the
// next `start` ends the loop. "a\n\nb\n" gives "a" and "b". The pieces are copies, so they outlive
// the viewed text.
std::vector<std::string> SplitDroppingEmpty(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool PlayerPrefsWrapper::Exists(const std::string& key) { return engine::PlayerPrefs::HasKey(key); }

std::string PlayerPrefsWrapper::GetString(const std::string& key, const std::string& defaultValue) {
  return engine::PlayerPrefs::GetString(key, defaultValue);
}

void PlayerPrefsWrapper::SetString(const std::string& key, const std::string& value) {
  engine::PlayerPrefs::SetString(key, value);
}

bool PlayerPrefsWrapper::GetBool(const std::string& key, bool defaultValue) {
  if (!engine::PlayerPrefs::HasKey(key)) return defaultValue;
  // Any other stored text, even "true", reads as false and not as the default.
  return engine::PlayerPrefs::GetString(key, std::string()) == "1";
}

void PlayerPrefsWrapper::SetBool(const std::string& key, bool value) {
  engine::PlayerPrefs::SetString(key, value ? "1" : "0");
}

int PlayerPrefsWrapper::GetInt(const std::string& key, int defaultValue) {
  return engine::PlayerPrefs::GetInt(key, defaultValue);
}

void PlayerPrefsWrapper::SetInt(const std::string& key, int value) { engine::PlayerPrefs::SetInt(key, value); }

std::vector<std::string> PlayerPrefsWrapper::GetStringList(const std::string& key) {
  return SplitDroppingEmpty(engine::PlayerPrefs::GetString(key, std::string()), '\n');
}

void PlayerPrefsWrapper::SetStringList(const std::string& key, const std::vector<std::string>& list) {
  std::string joined;
  // Items must not contain "\n", or they come back split. Empty items are lost on reading.
  for (const auto& item : list) {
    joined += item;
    joined += s_listSeparator;
  }
  engine::PlayerPrefs::SetString(key, joined);
}

void PlayerPrefsWrapper::SetStringList(const std::string& key, const std::vector<std::string>* list) {
  // With a null pointer, a list stored earlier under the key stays as it was.
  if (list) SetStringList(key, *list);
}

PlayerPrefsWrapper::StringDictionary PlayerPrefsWrapper::GetStringDictionary(const std::string& key) {
  StringDictionary result;
  for (const auto& piece : SplitDroppingEmpty(engine::PlayerPrefs::GetString(key, std::string()), '\n')) {
    auto parts = SplitDroppingEmpty(piece, '=');
    // "k=" yields one part and "a=b=c" three, so both are skipped; an entry with an empty value
    // therefore does not survive a round trip. A repeated key keeps its later value.
    if (parts.size() == 2) result.Set(parts[0], parts[1]);
  }
  return result;
}

void PlayerPrefsWrapper::SetStringDictionary(const std::string& key, const StringDictionary& dictionary) {
  std::string joined;
  for (const auto& [k, v] : dictionary) {
    joined += k;
    joined += '=';
    joined += v;
    joined += s_listSeparator;
  }
  engine::PlayerPrefs::SetString(key, joined);
}

void PlayerPrefsWrapper::SetStringDictionary(const std::string& key, const StringDictionary* dictionary) {
  // Null leaves the stored dictionary untouched, while an empty dictionary overwrites it with an
  // empty string.
  if (dictionary) SetStringDictionary(key, *dictionary);
}

void PlayerPrefsWrapper::Delete(const std::string& key) { engine::PlayerPrefs::DeleteKey(key); }
void PlayerPrefsWrapper::DeleteAll() { engine::PlayerPrefs::DeleteAll(); }
void PlayerPrefsWrapper::Save() { engine::PlayerPrefs::Save(); }

}  // namespace core
