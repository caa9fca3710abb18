#include "catalogue/image_info.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "catalogue/data_manager.h"
#include "core/ddebug.h"
#include "engine/ui/raw_image.h"

namespace catalogue {
namespace {

bool IsInteger(const Json& v) { return v.is_number_integer(); }

std::int64_t ReadInteger(const Json& v, const char* key) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw std::runtime_error(std::string("\"") + key + "\" does not fit a 64-bit integer");
    return static_cast<std::int64_t>(u);
  }
  if (!IsInteger(v)) throw std::runtime_error(std::string("\"") + key + "\" is not an integer: " + v.dump());
  return v.get<std::int64_t>();
}

// The value's text form, as the class library's ToString gives it.
std::string TextForm(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return v.dump();
}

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


bool ImageInfo::ReadFlag(const Json& dict, const char* key) {
  const auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number_unsigned()) return it->get<std::uint64_t>() == 1;
  if (it->is_number_integer()) return it->get<std::int64_t>() == 1;
  if (it->is_string()) {
    const auto& s = it->get_ref<const std::string&>();
    return s == "true" || s == "1";
  }
  return false;
}

bool ImageInfo::ParseDailyDate(const std::string& text, int& year, int& month, int& day) {
  std::string_view parts[3];
  std::size_t count = 0, start = 0;
  while (true) {
    const std::size_t dash = text.find('-', start);
    if (count == 3) return false;
    parts[count++] = std::string_view(text).substr(start, dash == std::string::npos ? std::string::npos : dash - start);
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  if (count != 3) return false;
  int y = 0, m = 0, d = 0;
  if (!ParsePart(parts[0], y) || !ParsePart(parts[1], m) || !ParsePart(parts[2], d)) return false;
  if (y < 2000 || m < 1 || m > 12 || d < 1) return false;
  if (y > 9999) throw std::runtime_error("\"dailydate\" beyond the calendar: " + text);
  if (d > core::DateTime::DaysInMonth(y, m)) return false;
  if (y < 2019) return false;
  year = y;
  month = m;
  day = d;
  return true;
}

namespace {

// The members a record reads, found in one pass over the object.
struct Slots {
  const Json* key = nullptr;
  const Json* name = nullptr;
  const Json* date = nullptr;
  const Json* le = nullptr;
  const Json* ios = nullptr;
  const Json* android = nullptr;
  const Json* preview = nullptr;
  const Json* p2 = nullptr;
  const Json* colored = nullptr;
  const Json* numbersfile = nullptr;
  const Json* daily = nullptr;
  const Json* dailydate = nullptr;
  const Json* bonus = nullptr;
  const Json* publish = nullptr;
  const Json* fs = nullptr;
  const Json* categories = nullptr;

  bool HasRequired() const { return key && ios && android && preview && numbersfile && date; }

  explicit Slots(const Json& dict) {
    for (const auto& [k, v] : dict.get_ref<const Json::object_t&>()) {
      const Json** slot = Find(k);
      if (slot && !*slot) *slot = &v;  // the first of a name, as find() gives
    }
  }
  const Json** Find(std::string_view k) {
    using namespace std::literals;
    switch (k.size()) {
      case 2: return k == "le"sv ? &le : k == "p2"sv ? &p2 : k == "fs"sv ? &fs : nullptr;
      case 3: return k == "key"sv ? &key : k == "ios"sv ? &ios : nullptr;
      case 4: return k == "name"sv ? &name : k == "date"sv ? &date : nullptr;
      case 5: return k == "daily"sv ? &daily : k == "bonus"sv ? &bonus : nullptr;
      case 7:
        return k == "android"sv ? &android : k == "preview"sv ? &preview : k == "colored"sv ? &colored : k == "publish"sv ? &publish : nullptr;
      case 9: return k == "dailydate"sv ? &dailydate : nullptr;
      case 10: return k == "categories"sv ? &categories : nullptr;
      case 11: return k == "numbersfile"sv ? &numbersfile : nullptr;
      default: return nullptr;
    }
  }
};

std::optional<std::string> SlotText(const Json* v, const char* key, bool take) {
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not text: " + v->dump());
  if (take) return std::move(const_cast<Json*>(v)->get_ref<std::string&>());
  return v->get<std::string>();
}

bool SlotFlag(const Json* v) {
  if (!v || v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_unsigned()) return v->get<std::uint64_t>() == 1;
  if (v->is_number_integer()) return v->get<std::int64_t>() == 1;
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    return s == "true" || s == "1";
  }
  return false;
}

}  // namespace

bool ImageInfo::IsValid(const Json* dict) {
  if (!dict || !dict->is_object()) return false;
  return Slots(*dict).HasRequired();
}

std::shared_ptr<ImageInfo> ImageInfo::CreateNew(const Json& dict) { return Build(dict, false, false); }

std::shared_ptr<ImageInfo> ImageInfo::CreateNewFrom(Json& dict) { return Build(dict, true, false); }

std::shared_ptr<ImageInfo> ImageInfo::CreateIfValidFrom(Json& dict) { return Build(dict, true, true); }

std::shared_ptr<ImageInfo> ImageInfo::Build(const Json& dict, bool take, bool onlyValid) {
  if (!dict.is_object()) {
    if (onlyValid) return nullptr;
    throw std::runtime_error("a catalogue record that is not an object");
  }
  const Slots in(dict);
  if (onlyValid && !in.HasRequired()) return nullptr;
  auto info = std::make_shared<ImageInfo>();
  if (!in.key || in.key->is_null()) throw std::runtime_error("\"key\" is missing or null");
  info->Key = TextForm(*in.key);
  if (in.name && !in.name->is_null()) info->Name = TextForm(*in.name);

  info->ModifyTime = in.date ? ReadInteger(*in.date, "date") : std::numeric_limits<std::int64_t>::min();
  info->Order = info->ModifyTime;
  info->LastEdited = in.le ? ReadInteger(*in.le, "le") : std::numeric_limits<std::int64_t>::min();

  info->m_bundleIos = SlotText(in.ios, "ios", take);
  info->m_bundleAndroid = SlotText(in.android, "android", take);
  info->m_previewUrl = SlotText(in.preview, "preview", take);
  info->m_previewUrlNew = SlotText(in.p2, "p2", take);
  info->m_coloredUrl = SlotText(in.colored, "colored", take);
  info->m_numbersFile = SlotText(in.numbersfile, "numbersfile", take);

  info->IsDaily = SlotFlag(in.daily);
  info->IsBonus = SlotFlag(in.bonus);
  if (info->IsDaily) {
    const auto dailyDate = SlotText(in.dailydate, "dailydate", take);
    int y = 0, m = 0, d = 0;
    if (dailyDate && ParseDailyDate(*dailyDate, y, m, d)) {
      info->Year = y;
      info->Month = m;
      info->Day = d;
    } else {
      info->IsDaily = false;
    }
  }
  if (info->m_numbersFile && !info->m_numbersFile->empty() && in.publish) {
    if (!in.publish->is_boolean()) throw std::runtime_error("\"publish\" is not a bool: " + in.publish->dump());
    info->IsPublished = in.publish->get<bool>();
  }
  info->IsFullscreen = SlotFlag(in.fs);
  if (in.categories && in.categories->is_array()) {
    auto& list = info->GetCategories();
    list.reserve(in.categories->size());
    for (const auto& c : *in.categories) {
      if (!c.is_string()) throw std::runtime_error("a category that is not text: " + c.dump());
      if (take) list.push_back(std::move(const_cast<Json&>(c).get_ref<std::string&>()));
      else list.push_back(c.get<std::string>());
    }
  }
  return info;
}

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
    j["dailydate"] = std::to_string(Year) + "-" + std::to_string(Month) + "-" + std::to_string(Day);
  }
  if (IsBonus) j["bonus"] = true;
  if (m_numbersFile && !m_numbersFile->empty()) j["publish"] = IsPublished;
  if (IsFullscreen) j["fs"] = true;
  if (Categories) j["categories"] = static_cast<const std::vector<std::string>&>(*Categories);
  return j;
}

std::int64_t ImageInfo::GetOrder() {
  if (Order == -1) Order = ModifyTime;
  return Order;
}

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
    return core::DateTime::Create(Year, Month, Day);
  } catch (const std::exception&) {
    return core::DateTime::MinValue();
  }
}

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
  std::shared_ptr<colouring::NumbersModel> model =
      co_await dataManager->GetNumberModel(std::move(key), std::move(numbersFile));
  co_return model;
}

std::string ImageInfo::ToString() const {
  return "[ImageInfo: Id=" + Key + ", Url=" + m_bundleAndroid.value_or("") + "]";
}

}  // namespace catalogue
