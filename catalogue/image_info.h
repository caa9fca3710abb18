#pragma once
// One picture of the catalogue: its key, dates, daily date, marks and the
// server paths of its files. Records are made from the server's catalogue
// replies ("images", "bonusimages") or for the pictures built into the app,
// live in the catalogue (ImagesInfo) and are shared by reference.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/date_time.h"
#include "core/game_config.h"
#include "core/serialization/record.h"

#include "engine/task.h"

namespace engine::ui {
class RawImage;
}

namespace colouring {
class NumbersModel;
}

namespace catalogue {

// The JSON the catalogue code reads and writes: member order kept.
using Json = nlohmann::ordered_json;

// A member value of a reply record as read, for the record's reading rules.
struct ReplyValue {
  enum class Kind : std::uint8_t { Missing, Null, Bool, Integer, Unsigned, Real, Text, List, Object };
  Kind kind = Kind::Missing;
  bool flag = false;
  std::int64_t integer = 0;
  std::uint64_t unsignedInteger = 0;
  double real = 0;
  std::string text;
  std::vector<ReplyValue> items;  // a list's entries, when the rules read them
  // The value as JSON, for messages.
  std::string Dump() const;
};

// The members of a reply record that the reading rules read; the others are
// not kept. A reader may reuse one for every record.
struct ReplyRecord {
  ReplyValue key, name, date, le, ios, android, preview, p2, colored, numbersfile, daily, dailydate, bonus, publish,
      fs, categories;
  // The slot of a member name; null for a name the rules do not read.
  ReplyValue* Find(std::string_view memberName);
  // The six required members are there (any value).
  bool HasRequired() const;
  // Every member missing again.
  void Clear();
};

class ImageInfo {
 public:
  static constexpr auto RecordName = "ImageInfo";

  std::optional<std::string> Name;
  bool IsPublished = false;
  std::string Key;
  bool IsFullscreen = false;
  std::int64_t ModifyTime = 0;
  std::int64_t LastEdited = 0;
  std::int64_t Order = -1;
  bool IsDaily = false;
  bool IsBonus = false;
  std::int32_t Day = 0;
  std::int32_t Month = 0;
  std::int32_t Year = 0;
  std::int64_t Popularity = 0;
  std::optional<Serialization::List<std::string>> Categories = Serialization::List<std::string>{};
  std::optional<Serialization::List<std::string>> Tags = Serialization::List<std::string>{};
  std::optional<std::string> m_bundleIos = std::string();
  std::optional<std::string> m_bundleAndroid = std::string();
  std::optional<std::string> m_previewUrl = std::string();
  std::optional<std::string> m_previewUrlNew = std::string();
  std::optional<std::string> m_numbersFile = std::string();
  std::optional<std::string> m_coloredUrl = std::string();

  template <class V>
  void Members(V& v) {
    v("Name", Name);
    v("IsPublished", IsPublished);
    v("Key", Key);
    v("IsFullscreen", IsFullscreen);
    v("ModifyTime", ModifyTime);
    v("LastEdited", LastEdited);
    v("Order", Order);
    v("IsDaily", IsDaily);
    v("IsBonus", IsBonus);
    v("Day", Day);
    v("Month", Month);
    v("Year", Year);
    v("Popularity", Popularity);
    v("Categories", Categories);
    v("Tags", Tags);
    v("m_bundleIos", m_bundleIos);
    v("m_bundleAndroid", m_bundleAndroid);
    v("m_previewUrl", m_previewUrl);
    v("m_previewUrlNew", m_previewUrlNew);
    v("m_numbersFile", m_numbersFile);
    v("m_coloredUrl", m_coloredUrl);
  }

  // ---- reading a reply record ----

  // True when `dict` is an object holding the six required keys ("key",
  // "ios", "android", "preview", "numbersfile", "date"), whatever their values.
  static bool IsValid(const Json* dict);
  static bool IsValid(const Json& dict) { return IsValid(&dict); }
  // A record from a reply object. Throws std::runtime_error when a value has
  // the wrong JSON type ("date" not an integer, a path that is not text, ...).
  static std::shared_ptr<ImageInfo> CreateNew(const Json& dict);
  // The same, taking the texts out of `dict` (left in an unspecified state).
  static std::shared_ptr<ImageInfo> CreateNewFrom(Json& dict);
  // A record from a candidate's members as read, taking their texts (the
  // key's stays); null when IsValid would fail.
  static std::shared_ptr<ImageInfo> CreateIfValid(ReplyRecord& record);
  // A record for a picture built into the app.
  static std::shared_ptr<ImageInfo> CreateNew(const std::string& key, std::int64_t modifyTime, bool isFullscreen,
                                              std::int64_t popularity);
  // The reply object of this record (what CreateNew reads back to an equal
  // record); absent members are left out.
  Json ToJson() const;

  // The flag rule: missing/null false, a bool itself, integer 1, text "true"/"1".
  static bool ReadFlag(const Json& dict, const char* key);
  // The daily date rule ("yyyy-m-d", 2019-01-01 or later); false when it does not parse.
  static bool ParseDailyDate(const std::string& text, int& year, int& month, int& day);

  // ---- operations ----

  const std::optional<std::string>& Url() const { return m_bundleAndroid; }
  const std::optional<std::string>& PreviewUrl() const { return m_previewUrl; }
  const std::optional<std::string>& PreviewUrlNew() const { return m_previewUrlNew; }
  void PreviewUrlNew(std::optional<std::string> value) { m_previewUrlNew = std::move(value); }
  const std::optional<std::string>& ColoredUrl() const { return m_coloredUrl; }
  void ColoredUrl(std::optional<std::string> value) { m_coloredUrl = std::move(value); }

  // Order; -1 is replaced by ModifyTime first.
  std::int64_t GetOrder();
  // Built-in pictures: 2020-06-24; otherwise ModifyTime as local time.
  core::DateTime GetRealDate() const;
  // Year-Month-Day for a daily picture, else the minimum date.
  core::DateTime GetDailyDate() const;
  Serialization::List<std::string>& GetCategories();
  core::ConfigRect GetUVRect() const;
  // Gives the control GetUVRect as its uv rectangle; nothing for no control.
  void SetRawImageUV(engine::ui::RawImage* rawImage) const;
  // The picture's number model from the data manager (Key, m_numbersFile);
  // null when there is none or no data manager.
  engine::Task<std::shared_ptr<colouring::NumbersModel>> GetNumbersModel() const;
  // True when the key is that of an entry of GameConfig::EmbedIds.
  bool IsEmbedded() const;
  static bool IsEmbeddedKey(const std::string& key);

  bool Equals(const ImageInfo& other) const { return Key == other.Key; }
  friend bool operator==(const ImageInfo& a, const ImageInfo& b) { return a.Key == b.Key; }
  std::size_t GetHashCode() const { return std::hash<std::string>{}(Key); }
  std::string ToString() const;

  // Not stored. A record of a merge's working copy points at its original
  // and, once the merge matched it, at the server record whose texts and
  // categories the original takes on commit.
  std::shared_ptr<ImageInfo> m_workingOrigin;
  std::shared_ptr<const ImageInfo> m_mergeSource;

 private:
  static std::shared_ptr<ImageInfo> Build(const Json& dict, bool take);
  static std::shared_ptr<ImageInfo> Build(ReplyRecord& record);
};

using ImageInfoPtr = std::shared_ptr<ImageInfo>;

}  // namespace catalogue
