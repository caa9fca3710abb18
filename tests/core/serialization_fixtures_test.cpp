// The reference messages: our dump of each equals its .json, our writer
// writes each from the same object graph byte for byte, and what our reader
// makes of each writes back to the same bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/serialization/nrbf_dump.h"
#include "core/serialization/record.h"
#include "tests/core/serialization_records.h"

namespace records_test {
namespace {

using Serialization::Deserialize;
using Serialization::Serialize;

// The record type lives inside the two closures, which lets samples of different types share one
// vector. The stem names the files, stem.nrbf and stem.json.
struct Sample {
  std::string stem;
  std::function<Bytes()> write;               // the graph, written by us
  std::function<Bytes(const Bytes&)> reread;  // the reference read by us and written again
};

// A graph made by value, or held (the app's non-copyable records).
template <class T>
const T& Graph(const T& value) {
  return value;
}
// Overload resolution prefers this one for a shared_ptr, as the more specialised template, so Make
// can treat both kinds of graph alike.
template <class T>
const T& Graph(const std::shared_ptr<T>& held) {
  return *held;
}

// `make` is captured by value because the closures outlive this call, and it runs afresh on each
// write. What it returns is a temporary; the reference from Graph stays valid because the
// temporary lasts until Serialize has returned.
template <class T, class MakeFn>
Sample Make(std::string stem, MakeFn make) {
  return {std::move(stem), [make] { return Serialize<T>(Graph(make())); },
          [](const Bytes& b) { return Serialize<T>(*Deserialize<T>(b)); }};
}

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      Make<PrimitiveSample>("primitives", Primitives),
      Make<AutoPropertySample>("auto-properties", AutoProperties),
      Make<NumbersModel>("numbers-model", Numbers),
      Make<ListsSample>("lists", Lists),
      Make<SavedWorksIndex>("saved-works-index", Index),
      Make<ArraysSample>("arrays", Arrays),
      Make<SharedSample>("shared-references", Shared),
      Make<ScreenshotStore>("screenshot-store", Screenshots),
      Make<WorkData>("work-data", BegunWork),
      Make<WorkData>("work-data-new", NewWork),
      Make<WorkData>("work-data-reopened", ReopenedWork),
      Make<ImageMap>("image-map", [] { return *Map(); }),
      Make<CloudInfoContainer>("cloud-info", CloudInfo),
      Make<CloudWork>("cloud-work", CloudWorkSample),
      Make<LockitInfo>("lockit", Lockit),
      Make<VersionsInfo>("versions", Versions),
  };
  return samples;
}

// Gives an empty string for equal inputs, otherwise a short hint in place of two whole messages.
// For {1, 2, 3} against {1, 2} the loop stops at the end of the shorter one and the result is
// "sizes 3 and 2, first difference at offset 2".
std::string Difference(const Bytes& expected, const Bytes& actual) {
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  if (i == expected.size() && i == actual.size()) return "";
  return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
         ", first difference at offset " + std::to_string(i);
}

// A value is printed with 7 digits (15 for a double) and, if that does not read back as the same
// value, with 9 (17). So 2/3 stays 0.6666667, while 1/3 goes straight to 0.333333343 although 8
// digits would do.
TEST(RecordNumbers, PrintInTheClassLibrarysRoundTripForm) {
  using Serialization::nrbf::FormatDouble;
  using Serialization::nrbf::FormatSingle;
  struct SingleCase {
    float value;
    const char* printed;
  };
  // Cutting 0.1025390625 to nine digits leaves a lone 5, an exact tie: away from zero gives
  // 0.102539063, where rounding to even would give 0.102539062.
  const SingleCase singles[] = {
      {0.1f, "0.1"},
      {2.0f / 3.0f, "0.6666667"},
      {std::nextafter(1.0f, 2.0f), "1.00000012"},
      {1.0f / 3.0f, "0.333333343"},
      {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
      {std::numeric_limits<float>::max(), "3.40282347E+38"},
      {1e30f, "1E+30"},
      {2.5e-6f, "2.5E-06"},
      {-0.0f, "0"},
      // Exact ties round half away from zero.
      {0.1025390625f, "0.102539063"},
      {-1416.265625f, "-1416.26563"},
  };
  for (const SingleCase& c : singles) EXPECT_EQ(FormatSingle(c.value), c.printed) << c.printed;
  struct DoubleCase {
    double value;
    const char* printed;
  };
  const DoubleCase doubles[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.33333333333333331"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {123456789012345.625, "123456789012345.63"},
      {-123456789012345.625, "-123456789012345.63"},
  };
  for (const DoubleCase& c : doubles) EXPECT_EQ(FormatDouble(c.value), c.printed) << c.printed;
}

TEST(RecordFixtures, EveryReferenceMessageHasASample) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FixtureDir()))
    if (entry.path().extension() == ".nrbf") ++files;
  // Compares numbers, not names: a new .nrbf file needs an entry in Samples() or this fails.
  EXPECT_EQ(files, Samples().size());
}

TEST(RecordFixtures, DumpEqualsTheReferenceDump) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.stem);
    EXPECT_EQ(Serialization::nrbf::DumpBytes(Fixture(s.stem)), ReadText(FixtureDir() / (s.stem + ".json")));
  }
}

TEST(RecordFixtures, WriterWritesTheReferenceBytes) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.stem);
    EXPECT_EQ(Difference(Fixture(s.stem), s.write()), "");
  }
}

// The writer a thread keeps from save to save forgets each message: the
// samples written in another order, and a save made while the thread's
// writer is in the middle of a message, still give the reference bytes.
TEST(RecordFixtures, AKeptWriterWritesTheReferenceBytesInAnyOrder) {
  const auto& samples = Samples();
  // Backwards, each sample follows a different one than in the tests above, so state left over
  // from the previous message would show up as a difference.
  for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
    SCOPED_TRACE(it->stem);
    EXPECT_EQ(Difference(Fixture(it->stem), it->write()), "");
  }
  const SharedSample shared = Shared();
  // The lease keeps a message open while the samples are saved below. Header(1) names 1 as the
  // root's id, so the id for `shared` has to be the first one taken. `shared` is passed by address
  // and is declared before the lease, so it outlives it.
  Serialization::nrbf::WriterLease outer;
  outer->Header(1);
  const std::int32_t id = outer->Fresh().id;
  outer->Enqueue(&shared, &Serialization::detail::WriteObjectThunk<SharedSample>, id);
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.stem + " inside another message");
    EXPECT_EQ(Difference(Fixture(sample.stem), sample.write()), "");
  }
  outer->Finish();
  EXPECT_EQ(Difference(Fixture("shared-references"), outer->out.Copy()), "");
}

TEST(RecordFixtures, ReadingThenWritingGivesTheReferenceBytes) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.stem);
    EXPECT_EQ(Difference(Fixture(s.stem), s.reread(Fixture(s.stem))), "");
  }
}

// What the reader builds, beyond what writing it back shows.
TEST(RecordFixtures, ReaderRebuildsValuesSharingAndBookkeeping) {
  const auto p = Deserialize<PrimitiveSample>(Fixture("primitives"));
  EXPECT_TRUE(p->Flag);
  // This is 2^53 + 1, the first positive whole number a double cannot hold; a reader that went
  // through one would return a neighbour.
  EXPECT_EQ(p->Big, 9007199254740993LL);
  EXPECT_EQ(p->Text, "Gr\u00fc\u00dfe \"quoted\" \u65e5\u672c\n");
  EXPECT_EQ(p->WhenUtc.kind, DateTimeKind::Utc);
  EXPECT_EQ(p->WhenLocal.kind, DateTimeKind::Local);
  EXPECT_EQ(p->WhenLocal.ticks, 638515575300000000);
  EXPECT_EQ(p->Kind, SampleKind::Locked);
  EXPECT_FALSE(p->Missing.has_value());

  const auto shared = Deserialize<SharedSample>(Fixture("shared-references"));
  // An object reached from several members must be rebuilt as one, not as equal copies: First,
  // Second and All[0] are the same object, All[1] is another.
  EXPECT_EQ(shared->First, shared->Second);
  EXPECT_EQ(shared->All[0], shared->First);
  EXPECT_NE(shared->All[1], shared->First);
  EXPECT_EQ(shared->PositionA, shared->PositionB);
  EXPECT_EQ(*shared->PositionA, (std::vector<float>{1.5f, -2.0f, 0.0f}));

  const auto lists = Deserialize<ListsSample>(Fixture("lists"));
  EXPECT_EQ(lists->Names, (List<std::string>{"red", "green", "red"}));
  // The list holds one item, but the length of its backing array is part of the message, so it has
  // to be remembered to write the same bytes again.
  EXPECT_EQ(lists->Reserved.reservedCapacity, 300);
  EXPECT_EQ(lists->Reserved, (List<std::string>{"only"}));
  EXPECT_EQ(lists->Works[1]->Id, "993");

  const auto index = Deserialize<SavedWorksIndex>(Fixture("saved-works-index"));
  std::vector<std::string> keys;
  for (const auto& [key, info] : *index) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"1042", "1107", "993"}));
  // The three entries keep true, null and false apart; reading null as false would lose the
  // second.
  EXPECT_EQ(index->at("1042")->m_isBegined, std::optional<bool>(true));
  EXPECT_EQ(index->at("1107")->m_isBegined, std::nullopt);
  EXPECT_EQ(index->at("993")->m_isBegined, std::optional<bool>(false));
  EXPECT_EQ(index->HashSize(), 3);

  const auto arrays = Deserialize<ArraysSample>(Fixture("arrays"));
  ASSERT_EQ(arrays->Rows.size(), 3u);
  EXPECT_FALSE(arrays->Rows[1].has_value());
  EXPECT_TRUE(arrays->Rows[2].has_value() && arrays->Rows[2]->empty());
  EXPECT_EQ(arrays->Grid[0][1], nullptr);
  EXPECT_EQ(arrays->Grid[1][0]->Number, 8);
  // std::get throws when the element holds another type, so these lines check the type of each
  // boxed value as well as the value.
  EXPECT_EQ(std::get<std::int32_t>(arrays->Objects[0]), 7);
  EXPECT_EQ(std::get<std::string>(arrays->Objects[1]), "seven");
  EXPECT_EQ(std::get<float>(arrays->Objects[3]), 7.5f);
  EXPECT_EQ(std::get<Bytes>(arrays->Objects[4]), Bytes{7});

  const auto work = Deserialize<WorkData>(Fixture("work-data"));
  std::vector<std::int32_t> order;
  ASSERT_NE(work->History, nullptr);
  for (const auto& [key, position] : *work->History) order.push_back(key);
  // These keys are neither ascending nor descending, so they show that the dictionary is walked in
  // its stored order and not sorted by key.
  EXPECT_EQ(order, (std::vector<std::int32_t>{12, 3, 7, 0, 25}));
  EXPECT_EQ(work->History->Version(), 5);
  EXPECT_EQ(work->History->HashSize(), 7);
  EXPECT_EQ(Deserialize<WorkData>(Fixture("work-data-new"))->History->HashSize(), 0);
  EXPECT_EQ(Deserialize<WorkData>(Fixture("work-data-reopened"))->History->Version(), 6);

  const auto lockit = Deserialize<LockitInfo>(Fixture("lockit"));
  EXPECT_EQ(lockit->m_dict.at("ru").at("settings"), std::nullopt);
  EXPECT_EQ(lockit->m_dict.at("ru").at("play"), "\u0418\u0433\u0440\u0430\u0442\u044c");

  // The after-reading step runs once per record, nested ones included.
  EXPECT_EQ(Deserialize<CountedImageMap>(Fixture("image-map"))->afterReadCalls, 1);
  // A count of 0 would mean that the step skips records held by another record, and 2 that it ran
  // twice for the same one.
  const auto cloud = Deserialize<CountedCloudWork>(Fixture("cloud-work"));
  EXPECT_EQ(cloud->ImageMap->afterReadCalls, 1);
  EXPECT_EQ(cloud->ImageMap->m_compressionFormat, CellTextureFormat::RGB24);
  EXPECT_EQ(cloud->ImageMap->m_byteMap[2][1], (Bytes{0xFF, 0xD8, 0xFF, 0xE0, 2, 1, 0xFF, 0xD9}));
}

}  // namespace
}  // namespace records_test
