// The class library's serializer reads what our writer writes: the reference
// peer (Mono) must read each message and rebuild the same graph and layouts
// that our own dump shows. Skipped where Mono or the peer is missing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/serialization/nrbf_dump.h"
#include "core/serialization/record.h"
#include "tests/core/serialization_records.h"
#include "tests/support/app_fixture.h"
#include "works/saved_works_list.h"
#include "works/work_data.h"

namespace records_test {
namespace {

using Serialization::Serialize;

// The reference peer beside the checkout, or where ZELVO_NRBF_PEER points.
std::filesystem::path PeerCheck() {
  if (const char* dir = std::getenv("ZELVO_NRBF_PEER"); dir && *dir) return std::filesystem::path(dir) / "check.sh";
  return std::filesystem::path(ZELVO_SOURCE_DIR) / ".." / "shared" / "tools" / "nrbf-peer" / "check.sh";
}

bool HaveMono() { return std::system("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1") == 0; }

std::string Quoted(const std::filesystem::path& p) {
  std::string out = "'";
  for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Held while the peer runs: test processes side by side take turns.
class PeerLock {
 public:
  PeerLock() {
    m_fd = ::open((std::filesystem::path(ZELVO_BINARY_DIR) / "nrbf-peer.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
  }
  ~PeerLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  PeerLock(const PeerLock&) = delete;
  PeerLock& operator=(const PeerLock&) = delete;

 private:
  int m_fd = -1;
};

class PeerReads : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveMono()) GTEST_SKIP() << "Mono is not installed";
    if (!std::filesystem::exists(PeerCheck())) GTEST_SKIP() << "the reference peer is missing: " << PeerCheck();
    // The peer builds itself into this build tree.
    ::setenv("NRBF_PEER_BIN", (std::filesystem::path(ZELVO_BINARY_DIR) / "nrbf-peer-bin").c_str(), 1);
    // A folder of its own: the peer tests run side by side in separate processes.
    m_temp.emplace("records-peer");
    m_dir = m_temp->path();
  }

  // Writes the message and our dump of it; the peer's dump must equal ours.
  void Check(const std::string& name, const Bytes& message) {
    Check(name, message, Serialization::nrbf::DumpBytes(message));
  }
  void Check(const std::string& name, const Bytes& message, const std::string& expected) {
    SCOPED_TRACE(name);
    const auto file = m_dir / (name + ".nrbf");
    const auto json = m_dir / (name + ".json");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(message.data()),
                                                static_cast<std::streamsize>(message.size()));
    std::ofstream(json, std::ios::binary) << expected;
    const std::string command = Quoted(PeerCheck()) + " " + Quoted(file) + " " + Quoted(json) + " 2>&1";
    std::string output;
    // The peer builds itself on first use: one build and one run at a time.
    PeerLock lock;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
      const int status = pclose(p);
      EXPECT_EQ(status, 0) << output;
    } else {
      ADD_FAILURE() << "cannot run " << command;
    }
  }

  std::optional<zelvo_test::TempDir> m_temp;
  std::filesystem::path m_dir;
};

// Values that stress the number forms, the string escapes and the null runs.
const float kFloats[] = {0.1f,        1.0f / 3.0f,   2.0f / 3.0f,  1e-5f,     1e-4f,     2.5e-6f,      1e7f,
                         16777216.0f, 123456.7f,     -0.0f,        1.4e-45f,  3.4028235e38f, 1.00000012f,
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 0.30000001f, 100.0f, 1234567.0f, 12345678.0f};
const double kDoubles[] = {0.1 + 0.2,  1.0 / 3.0, 1e-5,  1e-4,     4.9406564584124654e-324, 1.7976931348623157e308,
                           1e15,       1e16,      -0.0,  123456789012345.0, 1234567890123456.0, 0.000123456789,
                           std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()};

TEST_F(PeerReads, TheReferenceGraphsAsWeWriteThem) {
  Check("primitives", Serialize(Primitives()));
  Check("auto-properties", Serialize(AutoProperties()));
  Check("numbers-model", Serialize(Numbers()));
  Check("lists", Serialize(Lists()));
  Check("saved-works-index", Serialize(Index()));
  Check("arrays", Serialize(Arrays()));
  Check("shared-references", Serialize(Shared()));
  Check("screenshot-store", Serialize(Screenshots()));
  Check("work-data", Serialize(*BegunWork()));
  Check("image-map", Serialize(*Map()));
  Check("cloud-info", Serialize(CloudInfo()));
  Check("cloud-work", Serialize(CloudWorkSample()));
  Check("lockit", Serialize(Lockit()));
}

// The app's own work record and index classes: they read the reference
// messages, and what they write of them the class library reads as the same graph.
TEST_F(PeerReads, TheAppsWorkRecordsAndIndex) {
  for (const char* name : {"work-data", "work-data-new", "work-data-reopened"}) {
    auto work = Serialization::Deserialize<works::WorkData>(Fixture(name));
    ASSERT_TRUE(work) << name;
    Check(std::string("app-") + name, Serialize(*work), ReadText(FixtureDir() / (std::string(name) + ".json")));
  }
  auto index = Serialization::Deserialize<works::SavedWorksList::SavesMap>(Fixture("saved-works-index"));
  ASSERT_TRUE(index);
  Check("app-saved-works-index", Serialize(*index), ReadText(FixtureDir() / "saved-works-index.json"));

  // A work as the app makes it, and an index of it.
  auto made = works::WorkData::CreateNew("1042", false, "", nullptr, nullptr);
  made->AddStep(3, {0.5f, -1, 0});
  made->AddStep(1, {kFloats[1], kFloats[2], kFloats[3]});
  made->ClearHistory();
  made->AddStep(9, {1, 2, 3});
  Check("app-work-made", Serialize(*made));
  works::SavedWorksList::SavesMap madeIndex;
  madeIndex.Add("1042", works::SavedWorkInfo::CreateNew(made->ProgressPath, DateTime{5, DateTimeKind::Local}, false, 7));
  madeIndex.at("1042")->SetIsBegined(true);
  Check("app-index-made", Serialize(madeIndex));
}

TEST_F(PeerReads, GrownCollectionsAndEdgeValues) {
  // A history that grows its buckets past the fixtures' sizes, with every
  // kind of float, and a key removed (entries close up, in order).
  WorkDataPtr work = BegunWork();
  work->History->Clear();
  for (std::int32_t i = 0; i < 40; ++i)
    work->History->Add(1000 - i * 7, {kFloats[i % std::size(kFloats)], static_cast<float>(i), -0.5f});
  work->History->Remove(1000 - 3 * 7);
  work->Time = DateTime{DateTime::MaxTicks, DateTimeKind::Utc};
  work->ImageID = "\xF0\x9F\x8E\xA8 tab\t nul\x01 del\x7F \xE2\x80\xA8";
  work->m_timeToWork = -1;
  Check("big-history", Serialize(*work));

  PrimitiveSample p = Primitives();
  p.Precise = std::numeric_limits<double>::denorm_min();
  p.Ratio = std::numeric_limits<float>::quiet_NaN();
  p.Text = std::nullopt;
  p.Missing = "";
  p.Kind = static_cast<SampleKind>(7);  // a value the enum does not name
  p.Big = std::numeric_limits<std::int64_t>::min();
  Check("primitives-edge", Serialize(p));

  ListsSample lists;
  for (int i = 0; i < 300; ++i) lists.Names.push_back("name " + std::to_string(i % 17));  // capacity 512
  lists.Numbers = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // capacity 16, padded with zeros
  auto shared = Work("1042", true);
  lists.Works = {nullptr, shared, nullptr, nullptr, shared, Work("7", false)};
  lists.Reserved.reservedCapacity = 300;
  for (int i = 0; i < 301; ++i) lists.Reserved.push_back(i % 2 ? "odd" : "even");  // grows to 600
  lists.Empty.reservedCapacity = 10;
  Check("lists-grown", Serialize(lists));

  ArraysSample arrays;
  arrays.Objects = {Object{true},          Object{std::uint8_t{255}},  Object{std::int8_t{-128}},
                    Object{std::int16_t{-300}}, Object{std::uint16_t{65535}}, Object{std::int32_t{-7}},
                    Object{std::uint32_t{4000000000u}}, Object{std::int64_t{1} << 62}, Object{~std::uint64_t{0}},
                    Object{-0.25f},        Object{1e-300},             Object{DateTime{5, DateTimeKind::Local}},
                    Object{std::string("")}, Object{Bytes{}}};
  arrays.Objects.resize(arrays.Objects.size() + 300);  // a run of nulls of the long form
  arrays.Objects.push_back(Object{std::string("after the nulls")});
  arrays.Rows.resize(256);
  arrays.Rows.push_back(Bytes{9});
  arrays.Grid = {{}, {nullptr, nullptr}, {Number(kFloats[3], kFloats[4], kFloats[5], -1)}};
  Check("arrays-edge", Serialize(arrays));

  SharedSample s;
  s.Second = Work("1", false);
  s.All = {s.Second, s.Second, s.Second};
  s.PositionA = std::make_shared<std::vector<float>>(std::begin(kFloats), std::end(kFloats));
  s.PositionB = std::make_shared<std::vector<float>>();
  Check("shared-edge", Serialize(s));

  // One dictionary type in three states: never filled, filled, cleared.
  LockitInfo lockit;
  lockit.m_dict.Add("empty", {});
  lockit.m_dict.Add("en", {{"a", "A"}, {"b", std::nullopt}});
  OrderedMap<std::string, std::optional<std::string>> cleared{{"x", "X"}};
  cleared.Clear();
  lockit.m_dict.Add("cleared", cleared);
  lockit.Version = "en";  // a string met before as a key
  Check("lockit-forms", Serialize(lockit));

  CloudInfoContainer cloud;
  cloud.CloudDeletedWorks = std::make_shared<List<std::shared_ptr<CloudWorkInfo>>>();
  Check("cloud-info-empty", Serialize(cloud));

  ImageMap map;
  map.m_compressionFormat = static_cast<CellTextureFormat>(-1);
  Check("image-map-empty", Serialize(map));
}

// The forms our reader accepts beyond what our writer writes: the class
// library reads them as the same graph.
TEST_F(PeerReads, TheOtherFormsOurReaderAccepts) {
  Check("record-in-place", CloudWorkWithMapInPlace(), ReadText(FixtureDir() / "cloud-work.json"));
}

TEST_F(PeerReads, CollectionsAtTheRoot) {
  Check("root-history", Serialize(History()));
  ScreenshotStore store = Screenshots();
  store.reservedCapacity = 8;
  Check("root-pairs-padded", Serialize(store));

  std::vector<std::optional<std::string>> strings = {"a", std::nullopt, "a", "", std::nullopt, std::nullopt, "b"};
  Check("root-strings", Serialize(strings));

  std::vector<Object> objects = {Object{std::string("x")}, Object{1.5}, Object{}};
  Check("root-objects", Serialize(objects));

  Check("root-dates", Serialize(List<DateTime>{DateTime{1, DateTimeKind::Utc}, DateTime{2, DateTimeKind::Local}}));
  Check("root-empty-byte-arrays", Serialize(std::vector<Bytes>{{}, {1}, {}}));
  Check("root-doubles", Serialize(std::vector<double>(std::begin(kDoubles), std::end(kDoubles))));
  Check("root-enums", Serialize(List<SampleKind>{SampleKind::Filled, SampleKind::Locked, SampleKind::None}));
  Check("root-object-values", Serialize(OrderedMap<std::string, Object>{{"n", Object{std::int32_t{3}}},
                                                                      {"s", Object{std::string("t")}},
                                                                      {"z", Object{}}}));
  Check("root-nested", Serialize(OrderedMap<std::int64_t, List<std::vector<std::shared_ptr<SavedWorkInfo>>>>{
                           {5, {{std::make_shared<SavedWorkInfo>()}, {}}}, {-5, {}}}));
}

}  // namespace
}  // namespace records_test
