/*
 * Gives tests fixed sample data: builder functions fill record objects with set values, and file
 * helpers load stored messages and their text dumps. Each sample class has a RecordName and a
 * Members template that hands a visitor the stored name and a mutable reference for each field, so
 * one list can serve both writing and reading. Small builders feed the larger ones, as History()
 * does BegunWork() and Work() the lists. No builder uses a clock or random values, and each call
 * makes new objects, so a test may change its graph without touching another's. Sharing inside a
 * graph is made only by copying a shared_ptr.
 */
#pragma once
// Object graphs of the reference messages in tests/fixtures/nrbf: the values
// the class library's serializer wrote them from, held by the app's record
// classes (works::WorkData and works::SavedWorkInfo included), and by the
// sample classes below for the pure format samples.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/bonus_images_info.h"
#include "catalogue/versions_info.h"
#include "colouring/numbers_model.h"
#include "core/date_time.h"
#include "core/image_map.h"
#include "core/ordered_map.h"
#include "core/serialization/record.h"
#include "core/lockit_info.h"
#include "works/cloud_records.h"
#include "works/saved_work_info.h"
#include "works/work_data.h"

namespace records_test {

using core::DateTime;
using core::DateTimeKind;
using core::OrderedMap;
using Serialization::List;
using Serialization::Object;
using Bytes = std::vector<std::uint8_t>;

using catalogue::BonusImageInfo;
using catalogue::BonusImagesInfo;
using catalogue::VersionsInfo;
using colouring::NumbersModel;
using core::CellTextureFormat;
using core::ImageMap;
using core::LockitInfo;
using works::CloudInfoContainer;
using works::CloudWork;
using works::CloudWorkInfo;
using works::SavedWorkInfo;
using works::WorkData;
using WorkDataPtr = std::shared_ptr<WorkData>;

// The app's ImageMap, counting how often its after-reading step runs.
struct CountedImageMap : ImageMap {
  int afterReadCalls = 0;
  // Still runs the app's own step after counting, so a map read through this type ends up as
  // ImageMap would.
  void OnDeserialized() {
    ++afterReadCalls;
    ImageMap::OnDeserialized();
  }
};

inline std::filesystem::path FixtureDir() { return std::filesystem::path(ZELVO_SOURCE_DIR) / "tests/fixtures/nrbf"; }

// A file that cannot be opened gives an empty result and no error, so a wrong path shows up only
// where the bytes are used.
inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
// Binary mode keeps line ends as they are stored, which matters when the text is compared with a
// dump.
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline Bytes Fixture(const std::string& stem) { return ReadFile(FixtureDir() / (stem + ".nrbf")); }

// ---- sample shapes ----

enum class SampleKind : std::uint8_t { None = 0, Filled = 1, Locked = 250 };
// The argument is unnamed because only its type matters: it selects the overload for this enum.
constexpr const char* RecordEnumName(SampleKind) { return "SampleKind"; }

struct PrimitiveSample {
  static constexpr auto RecordName = "PrimitiveSample";
  bool Flag = false;
  std::uint8_t Small = 0;
  std::int32_t Count = 0;
  std::int64_t Big = 0;
  float Ratio = 0;
  double Precise = 0;
  // Optional, so that a null string stays distinct from an empty one; Missing below is the same.
  std::optional<std::string> Text;
  DateTime WhenUtc, WhenLocal, Zero;
  SampleKind Kind = SampleKind::None;
  std::optional<std::string> Missing;
  template <class V>
  void Members(V& v) {
    // The string is the name used in the message and is independent of the C++ field name, so
    // renaming a field must leave it alone.
    v("Flag", Flag);
    v("Small", Small);
    v("Count", Count);
    v("Big", Big);
    v("Ratio", Ratio);
    v("Precise", Precise);
    v("Text", Text);
    v("WhenUtc", WhenUtc);
    v("WhenLocal", WhenLocal);
    v("Zero", Zero);
    v("Kind", Kind);
    v("Missing", Missing);
  }
};

struct AutoPropertySample {
  static constexpr auto RecordName = "AutoPropertySample";
  std::int32_t Before = 0;
  std::string Name;
  std::int32_t After = 0;
  std::int64_t Size = 0;
  template <class V>
  void Members(V& v) {
    v("Before", Before);
    // The C# compiler gives an auto-property's hidden field this form of name, which no C++
    // identifier could match.
    v("<Name>k__BackingField", Name);
    v("After", After);
    v("<Size>k__BackingField", Size);
  }
};

struct ListsSample {
  static constexpr auto RecordName = "ListsSample";
  List<std::string> Names;
  List<std::int32_t> Numbers;
  List<std::shared_ptr<CloudWorkInfo>> Works;
  List<std::string> Empty, EmptyToo, Reserved;
  template <class V>
  void Members(V& v) {
    v("Names", Names);
    v("Numbers", Numbers);
    v("Works", Works);
    v("Empty", Empty);
    v("EmptyToo", EmptyToo);
    v("Reserved", Reserved);
  }
};

struct ArraysSample {
  static constexpr auto RecordName = "ArraysSample";
  // The trailing underscore keeps the member from hiding the Bytes alias that the next fields use;
  // Members still passes the plain name "Bytes".
  Bytes Bytes_;
  // A row can be null as well as empty, and the two are different values.
  std::vector<std::optional<Bytes>> Rows;
  std::vector<std::vector<Bytes>> Cells;
  std::vector<std::vector<std::shared_ptr<NumbersModel::NumberModel>>> Grid;
  std::vector<Object> Objects;
  template <class V>
  void Members(V& v) {
    v("Bytes", Bytes_);
    v("Rows", Rows);
    v("Cells", Cells);
    v("Grid", Grid);
    v("Objects", Objects);
  }
};

struct SharedSample {
  static constexpr auto RecordName = "SharedSample";
  // Pointers, not values, so that two fields can name one object and a test can see whether that
  // identity is kept.
  std::shared_ptr<CloudWorkInfo> First, Second;
  List<std::shared_ptr<CloudWorkInfo>> All;
  std::shared_ptr<std::vector<float>> PositionA, PositionB;
  template <class V>
  void Members(V& v) {
    v("First", First);
    v("Second", Second);
    v("All", All);
    v("PositionA", PositionA);
    v("PositionB", PositionB);
  }
};

// The app's CloudWork with CountedImageMap, to count the map's after-reading step.
struct CountedCloudWork {
  // Bears the app class's record name instead of its own, so a message that holds a CloudWork can
  // be read into this type.
  static constexpr auto RecordName = "CloudWork";
  std::string Id;
  std::shared_ptr<CountedImageMap> ImageMap;
  OrderedMap<std::int32_t, std::vector<float>> History;
  template <class V>
  void Members(V& v) {
    v("Id", Id);
    v("ImageMap", ImageMap);
    v("History", History);
  }
};

using SavedWorksIndex = OrderedMap<std::string, std::shared_ptr<SavedWorkInfo>>;
using ScreenshotStore = List<std::pair<std::string, Bytes>>;

// ---- the sample graphs ----

constexpr std::int64_t kTicksPerMinute = 600'000'000;
// 60 * 600,000,000 is 36,000,000,000, already too large for 32 bits, hence the 64-bit constants.
constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;
// 2024-05-17 18:42:07.1234567, local.
constexpr std::int64_t kSavedAt = 638515681271234567;

// A negative offset gives an earlier time: -3 * kTicksPerDay is 18:42:07 on 14 May.
inline DateTime SavedAt(std::int64_t offsetTicks = 0) { return DateTime{kSavedAt + offsetTicks, DateTimeKind::Local}; }

// The id must start with a decimal number, since std::stoll throws otherwise. It also sets the
// date, one minute back for each unit: "1042" is 17 h 22 min before SavedAt(), so 01:20:07 on the
// same day. Two calls with the same id give equal but separate objects; copy the pointer to share
// one.
inline std::shared_ptr<CloudWorkInfo> Work(const std::string& id, bool completed) {
  auto w = std::make_shared<CloudWorkInfo>();
  w->Id = id;
  w->DateTime = SavedAt(-std::stoll(id) * kTicksPerMinute);
  w->Completed = completed;
  return w;
}

inline std::shared_ptr<NumbersModel::NumberModel> Number(float x, float y, float scale, std::int32_t n) {
  auto m = std::make_shared<NumbersModel::NumberModel>();
  m->PositionX = x;
  m->PositionY = y;
  m->Scale = scale;
  m->Number = n;
  return m;
}

// Entries added out of key order: the stored order is the order of filling.
inline OrderedMap<std::int32_t, std::vector<float>> History() {
  OrderedMap<std::int32_t, std::vector<float>> h;
  h.Add(12, {1.25f, -0.5f, 0.0f});
  h.Add(3, {-2.75f, 3.5f, 0.0f});
  h.Add(7, {0.1f, 0.2f, -10.0f});
  h.Add(0, {0.0f, 0.0f, 0.0f});
  h.Add(25, {4.5f, -4.5f, 0.0f});
  return h;
}

inline Bytes Png(std::uint8_t tag) {
  // Only the last of the 17 bytes depends on the tag, so two pictures have the same length and
  // differ in one byte.
  return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 0x49, 0x48, 0x44, 0x52, tag};
}

inline std::shared_ptr<ImageMap> Map() {
  auto m = std::make_shared<ImageMap>();
  m->m_byteMap.resize(3);
  // Each cell holds its own row and column, so cells that are swapped or transposed on the way
  // cannot pass as equal.
  for (std::uint8_t row = 0; row < 3; ++row)
    for (std::uint8_t col = 0; col < 3; ++col)
      m->m_byteMap[row].push_back({0xFF, 0xD8, 0xFF, 0xE0, row, col, 0xFF, 0xD9});
  m->m_mapWidth = 3;
  m->m_mapHeight = 3;
  m->m_cellSize = 256;
  // Three cells of 256 along a side; change it together with the map width and cell size.
  m->m_totalSize = 768;
  m->m_compressionFormat = CellTextureFormat::RGB24;
  return m;
}

inline PrimitiveSample Primitives() {
  PrimitiveSample p;
  p.Flag = true;
  p.Small = 200;
  p.Count = -123456;
  // This is 2^53 + 1, the first positive integer a double cannot hold, so a detour through
  // floating point would change it.
  p.Big = 9007199254740993LL;
  p.Ratio = 0.1f;
  p.Precise = 1.0 / 3.0;
  p.Text = "Gr\u00fc\u00dfe \"quoted\" \u65e5\u672c\n";
  p.WhenUtc = DateTime{638515503301234567, DateTimeKind::Utc};
  p.WhenLocal = DateTime{638515575300000000, DateTimeKind::Local};
  // Zero and Missing are left alone on purpose of the sample's shape: they carry the default date
  // and a null string.
  p.Kind = SampleKind::Locked;
  return p;
}

inline AutoPropertySample AutoProperties() {
  AutoPropertySample a;
  a.Before = 1;
  a.Name = "brush";
  a.After = 2;
  // Needs more than 32 bits; the LL matters, as shifting a plain int by 40 is undefined.
  a.Size = 1LL << 40;
  return a;
}

inline NumbersModel Numbers() {
  NumbersModel m;
  // Keys go in as 0, 4, 1, so sorting them would change the stored order.
  m.Numbers.Add(0, Number(0.25f, -1.5f, 1, 1));
  m.Numbers.Add(4, Number(-3.75f, 2, 0.5f, 2));
  m.Numbers.Add(1, Number(0, 0, 1.25f, 1));
  return m;
}

inline ListsSample Lists() {
  ListsSample l;
  // "red" comes twice, which gives the message a repeated string.
  l.Names = {"red", "green", "red"};
  l.Numbers = {3, 1, 4, 1, 5};
  l.Works = {Work("1042", true), Work("993", false)};
  // Capacity and count differ here: room for 300 is reserved and one name is added. Empty and
  // EmptyToo stay without elements.
  l.Reserved.reservedCapacity = 300;
  l.Reserved.push_back("only");
  return l;
}

inline SavedWorksIndex Index() {
  SavedWorksIndex index;
  auto a = std::make_shared<SavedWorkInfo>();
  a->Id = "0b6f1d7e-8a43-4c52-9f0e-2d1c7a9b5e31";
  a->DateTime = SavedAt();
  a->Completed = true;
  a->m_totalCountElements = 412;
  a->m_isBegined = true;
  // The map key is not the record's Id, and the keys are added in neither numeric nor date order.
  index.Add("1042", a);
  auto b = std::make_shared<SavedWorkInfo>();
  b->Id = "5d2e9c40-1f3b-4a7d-8e65-c0b9a4f21d88";
  b->DateTime = SavedAt(-3 * kTicksPerDay);
  index.Add("1107", b);
  auto c = std::make_shared<SavedWorkInfo>();
  c->Id = "9a7c3e12-64d0-4b8f-a1e5-7f2b0c6d4e93";
  // Thirty hours back is 12:42:07 on 16 May.
  c->DateTime = SavedAt(-30 * kTicksPerHour);
  c->m_totalCountElements = 188;
  c->m_isBegined = false;
  index.Add("993", c);
  return index;
}

inline ArraysSample Arrays() {
  ArraysSample a;
  a.Bytes_ = {0, 1, 2, 127, 128, 254, 255};
  // A filled, a null and an empty row, in that order.
  a.Rows = {Bytes{1, 2, 3}, std::nullopt, Bytes{}};
  a.Cells = {{{0xFF, 0xD8, 0x01}, {0xFF, 0xD8, 0x02}}, {{0xFF, 0xD8, 0x03}, {0xFF, 0xD8, 0x04}}};
  // Rows of unequal length, the first with a null in its second place.
  a.Grid = {{Number(1, 2, 1, 7), nullptr}, {Number(-1, 0.5f, 2, 8)}};
  a.Objects = {Object{std::int32_t{7}}, Object{std::string("seven")}, Object{}, Object{7.5f}, Object{Bytes{7}}};
  return a;
}

inline SharedSample Shared() {
  SharedSample s;
  // One work is reached three times, through First, Second and the first element of All; calling
  // Work() again instead would make equal copies and lose the sharing.
  s.First = s.Second = Work("1042", true);
  s.All = {s.First, Work("993", false)};
  s.PositionA = s.PositionB = std::make_shared<std::vector<float>>(std::vector<float>{1.5f, -2.0f, 0.0f});
  return s;
}

inline ScreenshotStore Screenshots() { return ScreenshotStore{{"1042", Png(1)}, {"993", Png(2)}}; }

inline WorkDataPtr BegunWork() {
  auto w = std::make_shared<WorkData>();
  w->Time = SavedAt();
  w->ImageID = "1042";
  // The work owns a map of its own, so a test can clear or extend it freely.
  w->History = std::make_shared<WorkData::HistoryMap>(History());
  w->ProgressPath = "0b6f1d7e-8a43-4c52-9f0e-2d1c7a9b5e31";
  w->MaxSymbolCount = 31;
  w->m_loadingAssetProgress = 1;
  w->m_totalCount = 412;
  w->m_timeToWork = 754;
  return w;
}

inline WorkDataPtr NewWork() {
  auto w = std::make_shared<WorkData>();
  w->ImageID = "1107";
  // Empty because nothing was ever added, unlike the emptied history in ReopenedWork().
  w->History = std::make_shared<WorkData::HistoryMap>();
  w->ProgressPath = "5d2e9c40-1f3b-4a7d-8e65-c0b9a4f21d88";
  return w;
}

inline WorkDataPtr ReopenedWork() {
  auto w = std::make_shared<WorkData>();
  w->Time = SavedAt();
  w->m_isReopened = true;
  w->ImageID = "993";
  w->History = std::make_shared<WorkData::HistoryMap>(History());
  // Filled first and then cleared: clearing keeps the buckets and counts as a change, so this map
  // is stored differently from one that was never filled.
  w->History->Clear();
  w->ProgressPath = "9a7c3e12-64d0-4b8f-a1e5-7f2b0c6d4e93";
  w->MaxSymbolCount = 12;
  w->m_loadingAssetProgress = 1;
  w->m_totalCount = 188;
  return w;
}

inline CloudInfoContainer CloudInfo() {
  CloudInfoContainer c;
  c.Tics = 638516196000000000;  // 2024-05-18 09:00 UTC
  c.VibroErrorEnabled = true;
  c.VibroEndColorEnabled = true;
  c.IsHintContinueShown = true;
  c.CloudWorkInfos = std::make_shared<List<std::shared_ptr<CloudWorkInfo>>>(
      List<std::shared_ptr<CloudWorkInfo>>{Work("1042", true), Work("993", false)});
  auto deleted = std::make_shared<CloudWorkInfo>();
  // Only the id is set; Work() would also have given it a date.
  deleted->Id = "877";
  c.CloudDeletedWorks = std::make_shared<List<std::shared_ptr<CloudWorkInfo>>>(
      List<std::shared_ptr<CloudWorkInfo>>{deleted});
  c.BonusImagesInfo = std::make_shared<catalogue::BonusImagesInfo>();
  auto b1 = std::make_shared<BonusImageInfo>();
  b1->Id = "5001";
  b1->Timestamp = 1715940000000LL;
  auto b2 = std::make_shared<BonusImageInfo>();
  b2->Id = "5004";
  b2->Timestamp = 1716026400000LL;
  c.BonusImagesInfo->Images = {b1, b2};
  return c;
}

inline CloudWork CloudWorkSample() {
  CloudWork c;
  c.Id = "1042";
  c.ImageMap = Map();
  c.History = History();
  return c;
}

inline LockitInfo Lockit() {
  LockitInfo l;
  l.m_dict.Add("en-US", {{"play", "Play"}, {"settings", "Settings"}});
  // "settings" is present with a null value, which is not the same as a missing key.
  l.m_dict.Add("ru", {{"play", "\u0418\u0433\u0440\u0430\u0442\u044c"}, {"settings", std::nullopt}});
  return l;
}

inline VersionsInfo Versions() {
  VersionsInfo v;
  v.Localization = 14;
  v.Images = -1;
  return v;
}

// cloud-work with its ImageMap record moved into the member slot that
// referred to it (offsets from the reference's record list): a form the
// class library reads as the same graph.
inline Bytes CloudWorkWithMapInPlace() {
  const Bytes ref = Fixture("cloud-work");
  // The size test comes first because index 639 needs at least 640 bytes. The three values mark
  // where the reference, the map record and the record after it begin; if the fixture is missing
  // or laid out differently, the result is empty instead of a message cut at the wrong places.
  if (ref.size() < 640 || ref[391] != 9 || ref[401] != 5 || ref[639] != 4) return {};
  Bytes moved(ref.begin(), ref.begin() + 391);
  // Bytes 401 to 638, the whole map record, take the place of the five-byte reference at 391 to
  // 395, which is dropped.
  moved.insert(moved.end(), ref.begin() + 401, ref.begin() + 639);
  // The next member's five bytes, 396 to 400, must follow the map to keep the member order. The
  // result is five bytes shorter than the fixture, and nothing else needs adjusting because
  // references go by object id, not by position.
  moved.insert(moved.end(), ref.begin() + 396, ref.begin() + 401);
  moved.insert(moved.end(), ref.begin() + 639, ref.end());
  return moved;
}

}  // namespace records_test
