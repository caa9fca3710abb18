#pragma once
// The app's only access to the engine's preference store, with its encodings:
// booleans as "1"/"0", integers and strings as the store's own kinds, string
// lists as items each followed by "\n", string dictionaries as "key=value\n"
// pieces. Dates take the text form of DateToPrefsText (core/date_time.h).

#include <string>
#include <vector>

#include "core/serializable_dictionary.h"

namespace core {

class PlayerPrefsWrapper {
 public:
  using StringDictionary = SerializableDictionary<std::string, std::string>;

  static constexpr const char* s_listSeparator = "\n";

  static bool Exists(const std::string& key);

  static std::string GetString(const std::string& key, const std::string& defaultValue);
  static void SetString(const std::string& key, const std::string& value);

  // True exactly when the stored text is "1"; a missing key gives the default.
  static bool GetBool(const std::string& key, bool defaultValue);
  static void SetBool(const std::string& key, bool value);

  static int GetInt(const std::string& key, int defaultValue);
  static void SetInt(const std::string& key, int value);

  // Split at "\n", empty pieces dropped; missing or empty gives an empty list.
  static std::vector<std::string> GetStringList(const std::string& key);
  static void SetStringList(const std::string& key, const std::vector<std::string>& list);
  // A null list stores nothing.
  static void SetStringList(const std::string& key, const std::vector<std::string>* list);

  // Pieces split at "\n" and then at "=" (empty parts dropped); only pieces of
  // exactly two parts become entries.
  static StringDictionary GetStringDictionary(const std::string& key);
  static void SetStringDictionary(const std::string& key, const StringDictionary& dictionary);
  // A null dictionary stores nothing.
  static void SetStringDictionary(const std::string& key, const StringDictionary* dictionary);

  static void Delete(const std::string& key);
  static void DeleteAll();
  static void Clear() { DeleteAll(); }
  // Forces the store to be written out.
  static void Save();
};

}  // namespace core
