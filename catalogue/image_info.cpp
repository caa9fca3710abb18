/*
 * Turns catalogue reply records into ImageInfo objects and back, and answers questions about a
 * picture's dates, uv rectangle and number model. A parsed Json object is first copied or moved
 * into a ReplyRecord, the form a reply reader fills directly, so both ways end in the same Build
 * with the same type rules. In a ReplyValue only the field named by its kind counts; the others
 * may hold leftovers. Building moves most texts out of the record, so it must be cleared and
 * filled again before the next build.
 */
#include "catalogue/image_info.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "catalogue/data_manager.h"
#include "core/ddebug.h"
#include "engine/ui/raw_image.h"

namespace catalogue {
namespace {

// Trims white space and one leading plus, which from_chars does not accept, then requires the
// digits to use up the whole part: " 06 " and "+6" give 6, while "6x", an empty part and a number
// too large for int fail.
bool ParsePart(std::string_view part, int& out) {
  while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
  while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty()) return false;
  const auto* end = part.data() + part.size();
  const auto [p, ec] = std::from_chars(part.data(), end, out);
  return ec == std::errc() && p == end;
}

}  // namespace


// The three outputs are written only on success. "2020-6-24" gives 2020, 6, 24; "2020-2-30" and
// "2018-5-1" return false; "10000-1-1" throws.
bool ImageInfo::ParseDailyDate(const std::string& text, int& year, int& month, int& day) {
  std::string_view parts[3];
  std::size_t count = 0, start = 0;
  while (true) {
    const std::size_t dash = text.find('-', start);
    // Stops a fourth part, as in "2020-6-24-1", before it is written past the end of the array.
    if (count == 3) return false;
    parts[count++] = std::string_view(text).substr(start, dash == std::string::npos ? std::string::npos : dash - start);
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  if (count != 3) return false;
  int y = 0, m = 0, d = 0;
  if (!ParsePart(parts[0], y) || !ParsePart(parts[1], m) || !ParsePart(parts[2], d)) return false;
  if (y < 2000 || m < 1 || m > 12 || d < 1) return false;
  // Comes before DaysInMonth, which therefore sees only years 2000 to 9999. The exception makes
  // Build reject the whole record, while a false return only costs the picture its daily mark.
  if (y > 9999) throw std::runtime_error("\"dailydate\" beyond the calendar: " + text);
  if (d > core::DateTime::DaysInMonth(y, m)) return false;
  if (y < 2019) return false;
  year = y;
  month = m;
  day = d;
  return true;
}

// ---- reply records ----

std::string ReplyValue::Dump() const {
  switch (kind) {
    case Kind::Missing: return "(missing)";
    case Kind::Null: return "null";
    case Kind::Bool: return flag ? "true" : "false";
    case Kind::Integer: return std::to_string(integer);
    case Kind::Unsigned: return std::to_string(unsignedInteger);
    case Kind::Real: return Json(real).dump();
    // Going through Json quotes and escapes the text, so that a message shows the number 5 and the
    // text "5" differently.
    case Kind::Text: return Json(text).dump();
    case Kind::List: return "[...]";
    case Kind::Object: return "{...}";
  }
  return {};
}

// N counts the literal's closing zero, hence the N - 1. A name listed under the wrong length would
// match on a prefix or read beyond k, so a new member must go under its exact length.
ReplyValue* ReplyRecord::Find(std::string_view k) {
  // The length is known from the case: a fixed-size compare each.
  const auto is = [&k]<std::size_t N>(const char (&name)[N]) { return std::memcmp(k.data(), name, N - 1) == 0; };
  switch (k.size()) {
    case 2: return is("le") ? &le : is("p2") ? &p2 : is("fs") ? &fs : nullptr;
    case 3: return is("key") ? &key : is("ios") ? &ios : nullptr;
    case 4: return is("name") ? &name : is("date") ? &date : nullptr;
    case 5: return is("daily") ? &daily : is("bonus") ? &bonus : nullptr;
    case 7:
      return is("android") ? &android : is("preview") ? &preview : is("colored") ? &colored
             : is("publish") ? &publish : nullptr;
    case 9: return is("dailydate") ? &dailydate : nullptr;
    case 10: return is("categories") ? &categories : nullptr;
    case 11: return is("numbersfile") ? &numbersfile : nullptr;
    default: return nullptr;
  }
}

// Null counts as present, so a record with a null "key" passes here and is then refused by Build
// with an exception.
bool ReplyRecord::HasRequired() const {
  const auto present = [](const ReplyValue& v) { return v.kind != ReplyValue::Kind::Missing; };
  return present(key) && present(ios) && present(android) && present(preview) && present(numbersfile) && present(date);
}

// Resets only the kinds; old texts and list entries stay behind and are ignored because readers go
// by kind. A member added to the record must be listed here too, or a reused record carries its
// value into the next picture.
void ReplyRecord::Clear() {
  for (ReplyValue* v : {&key, &name, &date, &le, &ios, &android, &preview, &p2, &colored, &numbersfile, &daily,
                        &dailydate, &bonus, &publish, &fs, &categories})
    v->kind = ReplyValue::Kind::Missing;
}

namespace {

using Kind = ReplyValue::Kind;

bool Absent(const ReplyValue& v) { return v.kind == Kind::Missing || v.kind == Kind::Null; }

// Null is refused along with the other kinds: "le": null throws, whereas a null path simply
// becomes no value. The JSON library parses non-negative numbers as unsigned, so Unsigned is the
// usual case here.
std::int64_t ReadInteger(const ReplyValue& v, const char* key) {
  if (v.kind == Kind::Unsigned) {
    // 9223372036854775807 still passes; one more would turn negative in the cast below.
    if (v.unsignedInteger > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw std::runtime_error(std::string("\"") + key + "\" does not fit a 64-bit integer");
    return static_cast<std::int64_t>(v.unsignedInteger);
  }
  if (v.kind != Kind::Integer) throw std::runtime_error(std::string("\"") + key + "\" is not an integer: " + v.Dump());
  return v.integer;
}

// The value's text form, as the class library's ToString gives it.
std::string TextForm(const ReplyValue& v) {
  // Lets a key be something other than text: 42 gives "42" and true gives "True", where Dump would
  // give "true". Text is copied, not moved, because RecordsBuilder still reads the key from the
  // record after a failed build.
  switch (v.kind) {
    case Kind::Text: return v.text;
    case Kind::Bool: return v.flag ? "True" : "False";
    case Kind::Integer: return std::to_string(v.integer);
    case Kind::Unsigned: return std::to_string(v.unsignedInteger);
    default: return v.Dump();
  }
}

// A path or other text member; its text is taken.
std::optional<std::string> TakeText(ReplyValue& v, const char* key) {
  if (Absent(v)) return std::nullopt;
  if (v.kind != Kind::Text) throw std::runtime_error(std::string("\"") + key + "\" is not text: " + v.Dump());
  // The kind stays Text after the move, so a second build from the same record would read
  // unspecified text.
  return std::move(v.text);
}

// Does not throw on an odd kind, unlike the other readers: 2, 1.0, "True" and a list all read as
// false.
bool Flag(const ReplyValue& v) {
  switch (v.kind) {
    case Kind::Bool: return v.flag;
    case Kind::Integer: return v.integer == 1;
    case Kind::Unsigned: return v.unsignedInteger == 1;
    case Kind::Text: return v.text == "true" || v.text == "1";
    default: return false;
  }
}

// A parsed value as the rules see it; with `take` its text is moved out.
void FromJson(ReplyValue& out, const Json& v, bool take, bool withItems) {
  switch (v.type()) {
    case Json::value_t::null: out.kind = Kind::Null; return;
    case Json::value_t::boolean:
      out.kind = Kind::Bool;
      out.flag = v.get<bool>();
      return;
    case Json::value_t::number_integer:
      out.kind = Kind::Integer;
      out.integer = v.get<std::int64_t>();
      return;
    case Json::value_t::number_unsigned:
      out.kind = Kind::Unsigned;
      out.unsignedInteger = v.get<std::uint64_t>();
      return;
    case Json::value_t::number_float:
      out.kind = Kind::Real;
      out.real = v.get<double>();
      return;
    case Json::value_t::string:
      out.kind = Kind::Text;
      // The cast is valid only because take is true solely on the path from CreateNewFrom, whose
      // caller passes a non-const Json.
      if (take) out.text = std::move(const_cast<Json&>(v).get_ref<std::string&>());
      else out.text = v.get_ref<const std::string&>();
      return;
    case Json::value_t::array:
      out.kind = Kind::List;
      // Emptied first, so that no entry of an earlier list survives in a reused slot.
      out.items.clear();
      if (withItems) {
        out.items.resize(v.size());
        // Passing false for withItems limits the reading to one level: a list within the list
        // keeps its kind but not its entries.
        for (std::size_t i = 0; i < v.size(); ++i) FromJson(out.items[i], v[i], take, false);
      }
      return;
    default: out.kind = Kind::Object; return;
  }
}

// The members of an object the rules read; of a repeated name the first,
// as find() gives.
void FromJson(ReplyRecord& out, const Json& dict, bool take) {
  for (const auto& [k, v] : dict.get_ref<const Json::object_t&>()) {
    ReplyValue* slot = out.Find(k);
    // Null differs from Missing, so a first value of null also holds the slot against a later one.
    // This relies on the record starting out with every member Missing.
    if (slot && slot->kind == Kind::Missing) FromJson(*slot, v, take, slot == &out.categories);
  }
}

}  // namespace

// Reads one flag without filling a whole record. A dict that is not an object has no such key and
// gives false.
bool ImageInfo::ReadFlag(const Json& dict, const char* key) {
  const auto it = dict.find(key);
  if (it == dict.end()) return false;
  ReplyValue value;
  FromJson(value, *it, false, false);
  return Flag(value);
}

bool ImageInfo::IsValid(const Json* dict) {
  if (!dict || !dict->is_object()) return false;
  ReplyRecord record;  // only which members are there
  // Null stands in for any value, since HasRequired only looks for kinds other than Missing, and
  // no text is copied. Passing therefore does not promise that CreateNew will succeed.
  for (const auto& [k, v] : dict->get_ref<const Json::object_t&>())
    if (ReplyValue* slot = record.Find(k)) slot->kind = Kind::Null;
  return record.HasRequired();
}

// Does not check for the required members: of those, only a missing or null "key" fails, and a
// missing "date" becomes the smallest 64-bit value.
std::shared_ptr<ImageInfo> ImageInfo::CreateNew(const Json& dict) { return Build(dict, false); }

// The texts leave dict before any type is checked, so they are gone even when the build throws.
std::shared_ptr<ImageInfo> ImageInfo::CreateNewFrom(Json& dict) { return Build(dict, true); }

std::shared_ptr<ImageInfo> ImageInfo::Build(const Json& dict, bool take) {
  if (!dict.is_object()) throw std::runtime_error("a catalogue record that is not an object");
  ReplyRecord record;
  FromJson(record, dict, take);
  return Build(record);
}

// Null and an exception mean different things to RecordsBuilder: it passes over a null result
// without an error, but logs a malformed record and remembers its key in SkippedKeys, so that a
// merge does not treat the picture as removed.
std::shared_ptr<ImageInfo> ImageInfo::CreateIfValid(ReplyRecord& record) {
  if (!record.HasRequired()) return nullptr;
  return Build(record);
}

// Fills a new object that is returned only when every rule has passed, so a failure leaves no
// half-read picture, though texts already taken from the record are lost.
std::shared_ptr<ImageInfo> ImageInfo::Build(ReplyRecord& in) {
  auto info = std::make_shared<ImageInfo>();
  if (Absent(in.key)) throw std::runtime_error("\"key\" is missing or null");
  info->Key = TextForm(in.key);
  if (!Absent(in.name)) info->Name = TextForm(in.name);

  info->ModifyTime = in.date.kind != Kind::Missing ? ReadInteger(in.date, "date") : std::numeric_limits<std::int64_t>::min();
  info->Order = info->ModifyTime;
  // The smallest value marks "no edit time". It is below any other, so in ImagesInfo::Merge an
  // incoming record with an edit time counts as newer, and ToJson uses it to leave "le" out.
  info->LastEdited = in.le.kind != Kind::Missing ? ReadInteger(in.le, "le") : std::numeric_limits<std::int64_t>::min();

  info->m_bundleIos = TakeText(in.ios, "ios");
  info->m_bundleAndroid = TakeText(in.android, "android");
  info->m_previewUrl = TakeText(in.preview, "preview");
  info->m_previewUrlNew = TakeText(in.p2, "p2");
  info->m_coloredUrl = TakeText(in.colored, "colored");
  info->m_numbersFile = TakeText(in.numbersfile, "numbersfile");

  info->IsDaily = Flag(in.daily);
  info->IsBonus = Flag(in.bonus);
  // "dailydate" is looked at only for a daily picture; in other records even a wrong type there is
  // no error.
  if (info->IsDaily) {
    const auto dailyDate = TakeText(in.dailydate, "dailydate");
    int y = 0, m = 0, d = 0;
    if (dailyDate && ParseDailyDate(*dailyDate, y, m, d)) {
      info->Year = y;
      info->Month = m;
      info->Day = d;
    } else {
      // Without a usable date the picture is kept as an ordinary one, with Year, Month and Day
      // still 0.
      info->IsDaily = false;
    }
  }
  // Without a numbers file path "publish" is neither read nor type-checked, and the picture stays
  // unpublished. With one, only a real bool will do: 1 or "true", which Flag accepts, throws here.
  if (info->m_numbersFile && !info->m_numbersFile->empty() && in.publish.kind != Kind::Missing) {
    if (in.publish.kind != Kind::Bool) throw std::runtime_error("\"publish\" is not a bool: " + in.publish.Dump());
    info->IsPublished = in.publish.flag;
  }
  info->IsFullscreen = Flag(in.fs);
  // Any other kind is ignored and leaves the categories empty, but a single entry that is not text
  // rejects the whole record.
  if (in.categories.kind == Kind::List) {
    auto& list = info->GetCategories();
    list.reserve(in.categories.items.size());
    for (ReplyValue& c : in.categories.items) {
      if (c.kind != Kind::Text) throw std::runtime_error("a category that is not text: " + c.Dump());
      list.push_back(std::move(c.text));
    }
  }
  return info;
}

// The file paths follow from the key alone: "cat" gives the preview path
// "images.images.cat.preview.file".
std::shared_ptr<ImageInfo> ImageInfo::CreateNew(const std::string& key, std::int64_t modifyTime, bool isFullscreen,
                                                std::int64_t popularity) {
  auto info = std::make_shared<ImageInfo>();
  info->Name = key;
  info->Key = key;
  info->Order = modifyTime;
  info->ModifyTime = modifyTime;
  info->IsPublished = true;
  info->IsFullscreen = isFullscreen;
  info->Popularity = popularity;
  info->IsDaily = false;
  info->LastEdited = 0;
  const std::string prefix = "images.images." + key;
  info->m_coloredUrl = prefix + ".colored.file";
  info->m_previewUrl = prefix + ".preview.file";
  info->m_bundleIos = prefix + ".ios.file";
  info->m_bundleAndroid = prefix + ".android.file";
  info->m_numbersFile = prefix + ".numbersfile.file";
  info->m_previewUrlNew = std::string();
  return info;
}

// Order, Popularity and Tags have no member in the reply form. A record read back has its Order
// equal to ModifyTime, a Popularity of 0 and no tags.
Json ImageInfo::ToJson() const {
  Json j = Json::object();
  j["key"] = Key;
  if (Name) j["name"] = *Name;
  j["date"] = ModifyTime;
  if (LastEdited != std::numeric_limits<std::int64_t>::min()) j["le"] = LastEdited;
  const auto path = [&j](const char* key, const std::optional<std::string>& v) {
    if (v) j[key] = *v;
  };
  path("ios", m_bundleIos);
  path("android", m_bundleAndroid);
  path("preview", m_previewUrl);
  path("p2", m_previewUrlNew);
  path("colored", m_coloredUrl);
  path("numbersfile", m_numbersFile);
  if (IsDaily) {
    j["daily"] = true;
    // Written without padding, as in "2020-6-4", which ParseDailyDate accepts.
    j["dailydate"] = std::to_string(Year) + "-" + std::to_string(Month) + "-" + std::to_string(Day);
  }
  if (IsBonus) j["bonus"] = true;
  // Same condition as in Build, which reads "publish" only beside a numbers file path.
  if (m_numbersFile && !m_numbersFile->empty()) j["publish"] = IsPublished;
  if (IsFullscreen) j["fs"] = true;
  if (Categories) j["categories"] = static_cast<const std::vector<std::string>&>(*Categories);
  return j;
}

// Stores the replacement, so a ModifyTime changed later no longer moves the picture in
// ImagesInfo::Sort.
std::int64_t ImageInfo::GetOrder() {
  if (Order == -1) Order = ModifyTime;
  return Order;
}

// Without a GameConfig instance no key counts as built in, and ImagesInfo::Merge then handles such
// pictures by its rules for server ones.
bool ImageInfo::IsEmbeddedKey(const std::string& key) {
  const auto* config = core::GameConfig::Instance();
  if (!config) return false;
  for (const auto& e : config->EmbedIds)
    if (e.Key == key) return true;
  return false;
}

bool ImageInfo::IsEmbedded() const { return IsEmbeddedKey(Key); }

core::DateTime ImageInfo::GetRealDate() const {
  if (IsEmbedded()) return core::DateTime::Create(2020, 6, 24);
  return core::DateTimeUtils::UnixTimeStampMilisecondsToDateTime(static_cast<double>(ModifyTime));
}

core::DateTime ImageInfo::GetDailyDate() const {
  if (!IsDaily) return core::DateTime::MinValue();
  try {
    // The date fields are public and can be set without passing ParseDailyDate, so an impossible
    // date is caught here and becomes the minimum date.
    return core::DateTime::Create(Year, Month, Day);
  } catch (const std::exception&) {
    return core::DateTime::MinValue();
  }
}

// Creates the list when there is none. The reference points into this record and must not be kept
// past a reset of Categories.
Serialization::List<std::string>& ImageInfo::GetCategories() {
  if (!Categories) Categories.emplace();
  return *Categories;
}

core::ConfigRect ImageInfo::GetUVRect() const {
  const auto* config = core::GameConfig::Instance();
  if (!config) return {};
  return IsFullscreen ? config->FullscreenImageRect : config->NoFullscreenImageRect;
}

void ImageInfo::SetRawImageUV(engine::ui::RawImage* rawImage) const {
  if (!rawImage) return;
  const core::ConfigRect r = GetUVRect();
  rawImage->SetUVRect(engine::Rect(r.x, r.y, r.width, r.height));
}

engine::Task<std::shared_ptr<colouring::NumbersModel>> ImageInfo::GetNumbersModel() const {
  // Copied before the wait: the record may change or go meanwhile.
  std::string key = Key;
  std::string numbersFile = m_numbersFile.value_or("");
  DataManager* dataManager = DataManager::Instance();
  if (!dataManager) {
    core::DDebug::LogError("GetNumbersModel " + key + ": no data manager");
    co_return nullptr;
  }
  // Nothing after this wait may read the record's members, since the caller need not keep it alive
  // that long.
  std::shared_ptr<colouring::NumbersModel> model =
      co_await dataManager->GetNumberModel(std::move(key), std::move(numbersFile));
  co_return model;
}

std::string ImageInfo::ToString() const {
  return "[ImageInfo: Id=" + Key + ", Url=" + m_bundleAndroid.value_or("") + "]";
}

}  // namespace catalogue
