// Malformed and hostile record files: every one reads as null with an error,
// never crashes, and never makes the reader allocate past its budget, a
// small multiple of the input. Also the other forms the class library
// accepts, which the reader accepts too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "core/serialization/nrbf_dump.h"
#include "core/serialization/record.h"
#include "core/serialization/serializer.h"
#include "engine/log.h"
#include "tests/core/serialization_records.h"

#if defined(__SANITIZE_ADDRESS__)
#define RECORDS_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RECORDS_HEAP_HOOKS 1
#endif
#endif

#ifdef RECORDS_HEAP_HOOKS
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace records_test {
namespace {

using Serialization::nrbf::FormatError;

// ---- heap use of one call, on this thread ----

thread_local bool t_tracking = false;
thread_local std::int64_t t_live = 0;
thread_local std::int64_t t_peak = 0;

#ifdef RECORDS_HEAP_HOOKS
void OnMalloc(const volatile void*, std::size_t size) {
  if (!t_tracking) return;
  t_live += static_cast<std::int64_t>(size);
  t_peak = std::max(t_peak, t_live);
}
void OnFree(const volatile void* p) {
  if (t_tracking && p) t_live -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(p));
}
const bool kHooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#else
const bool kHooks = false;
#endif

// The most the reader may allocate for an input: its budget.
std::size_t Allowance(std::size_t inputSize) {
  const Serialization::nrbf::ReadLimits limits;
  return inputSize * limits.budgetPerInputByte + limits.budgetBase;
}

// Runs `read` and returns the peak of what it held on the heap (0 without hooks).
std::int64_t PeakHeap(const std::function<void()>& read) {
  t_live = t_peak = 0;
  t_tracking = true;
  try {
    read();
  } catch (...) {
    t_tracking = false;
    throw;
  }
  t_tracking = false;
  return t_peak;
}

// Reads `bytes` as a T and, unless told not to, as a dump. Returns whether
// the typed read failed; checks that nothing escaped but FormatError and that
// the heap stayed within the allowance.
template <class T>
bool ReadsAsNothing(const Bytes& bytes, bool dump = true) {
  bool failed = false;
  const std::int64_t peak = PeakHeap([&] {
    try {
      Serialization::Deserialize<T>(bytes);
    } catch (const FormatError&) {
      failed = true;
    }
  });
  EXPECT_LE(peak, static_cast<std::int64_t>(Allowance(bytes.size())));
  if (!dump) return failed;
  const std::int64_t dumpPeak = PeakHeap([&] {
    try {
      Serialization::nrbf::DumpBytes(bytes);
    } catch (const FormatError&) {
    }
  });
  EXPECT_LE(dumpPeak, static_cast<std::int64_t>(Allowance(bytes.size())));
  return failed;
}

struct Fixtureish {
  const char* stem;
  std::function<bool(const Bytes&, bool)> read;  // true when the typed read failed
};

const std::vector<Fixtureish>& All() {
  static const std::vector<Fixtureish> all = {
      {"primitives", ReadsAsNothing<PrimitiveSample>},
      {"auto-properties", ReadsAsNothing<AutoPropertySample>},
      {"numbers-model", ReadsAsNothing<NumbersModel>},
      {"lists", ReadsAsNothing<ListsSample>},
      {"saved-works-index", ReadsAsNothing<SavedWorksIndex>},
      {"arrays", ReadsAsNothing<ArraysSample>},
      {"shared-references", ReadsAsNothing<SharedSample>},
      {"screenshot-store", ReadsAsNothing<ScreenshotStore>},
      {"work-data", ReadsAsNothing<WorkData>},
      {"work-data-new", ReadsAsNothing<WorkData>},
      {"work-data-reopened", ReadsAsNothing<WorkData>},
      {"image-map", ReadsAsNothing<ImageMap>},
      {"cloud-info", ReadsAsNothing<CloudInfoContainer>},
      {"cloud-work", ReadsAsNothing<CloudWork>},
      {"lockit", ReadsAsNothing<LockitInfo>},
      {"versions", ReadsAsNothing<VersionsInfo>},
  };
  return all;
}

class RecordsHostile : public ::testing::Test {
 protected:
  RecordsHostile() { engine::Log::SetStderr(false); }
  ~RecordsHostile() override { engine::Log::SetStderr(true); }
};

TEST_F(RecordsHostile, TheHeapHooksAreActiveInSanitizedBuilds) {
#ifdef RECORDS_HEAP_HOOKS
  ASSERT_TRUE(kHooks);
  EXPECT_GT(PeakHeap([] { std::make_unique<char[]>(1000).reset(); }), 999);
#else
  GTEST_SKIP() << "heap use is measured in sanitized builds only";
#endif
}

TEST_F(RecordsHostile, EveryTruncationFails) {
  for (const auto& f : All()) {
    SCOPED_TRACE(f.stem);
    const Bytes whole = Fixture(f.stem);
    for (std::size_t n = 0; n < whole.size(); ++n) {
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_TRUE(f.read(part, true)) << "a prefix of " << n << " bytes read as a record";
    }
  }
}

TEST_F(RecordsHostile, EverySingleByteMutationIsSafe) {
  for (const auto& f : All()) {
    SCOPED_TRACE(f.stem);
    const Bytes whole = Fixture(f.stem);
    for (std::size_t at = 0; at < whole.size(); ++at) {
      for (const std::uint8_t mask : {0x01, 0x80, 0xFF}) {
        Bytes b = whole;
        b[at] ^= mask;
        f.read(b, mask == 0xFF);
      }
      Bytes b = whole;
      b[at] = 0;
      f.read(b, false);
    }
  }
}

// A message builder for shapes no writer makes.
struct Raw {
  Bytes b;
  Raw& U8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Raw& I32(std::int32_t v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
    return *this;
  }
  Raw& Str(const std::string& s) {
    U8(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Raw& Header(std::int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
  Raw& Library(std::int32_t id) { return U8(12).I32(id).Str("ColoringRecords"); }
  Raw& End() { return U8(11); }
};

TEST_F(RecordsHostile, HugeDeclaredLengthsAndCountsAllocateNothing) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"primitive array of 2^31-1 floats",
       Raw().Header().U8(15).I32(1).I32(0x7FFFFFFF).U8(11).End().b},
      {"string of 2^31-1 bytes", Raw().Header().U8(6).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x07).End().b},
      {"class of 2^31-1 members", Raw().Header().Library(2).U8(5).I32(1).Str("WorkData").I32(0x7FFFFFFF).End().b},
      {"array of rank 32", [] {
         Raw r;
         r.Header().U8(7).I32(1).U8(2).I32(32);
         for (int i = 0; i < 32; ++i) r.I32(0x7FFFFFFF);
         return r.U8(2).End().b;
       }()},
      // Well formed: 2^31-1 nulls in a few bytes. Reading them as objects
      // would take gigabytes; the budget refuses.
      {"object array of 2^31-1 nulls", Raw().Header().U8(16).I32(1).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).End().b},
      {"null run past its array", Raw().Header().U8(16).I32(1).I32(3).U8(14).I32(0x7FFFFFFF).End().b},
      {"negative length", Raw().Header().U8(16).I32(1).I32(-1).End().b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ReadsAsNothing<std::vector<Object>>(c.bytes));
    EXPECT_TRUE(ReadsAsNothing<std::vector<float>>(c.bytes));
    EXPECT_TRUE(ReadsAsNothing<WorkData>(c.bytes));
  }
  // A list that claims 2^31-1 items over a run of nulls.
  Raw list;
  list.Header().U8(4).I32(1).Str("System.Collections.Generic.List`1[[System.String, mscorlib]]").I32(3);
  list.Str("_items").Str("_size").Str("_version").U8(6).U8(0).U8(0).U8(8).U8(8);
  list.U8(9).I32(2).I32(0x7FFFFFFF).I32(0);
  list.U8(17).I32(2).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).End();
  EXPECT_TRUE(ReadsAsNothing<List<std::string>>(list.b));
}

TEST_F(RecordsHostile, TheDumpStaysWithinTheReadersAllowance) {
  // 5 MiB of floats, and a few bytes that stand for many nulls: each is
  // dumped or refused, and holds no more than the allowance while at it.
  Raw floats;
  floats.Header().U8(15).I32(1).I32(5 << 18).U8(11);
  for (std::int32_t i = 0; i < (5 << 18); ++i) {
    const float v = static_cast<float>(i) / 7.0f;
    floats.b.insert(floats.b.end(), reinterpret_cast<const std::uint8_t*>(&v),
                    reinterpret_cast<const std::uint8_t*>(&v) + 4);
  }
  floats.End();
  const Bytes nulls = Raw().Header().U8(16).I32(1).I32(40000).U8(14).I32(40000).End().b;
  for (const Bytes* bytes : {static_cast<const Bytes*>(&floats.b), &nulls}) {
    SCOPED_TRACE(bytes->size());
    std::string refusal;
    const std::int64_t peak = PeakHeap([&] {
      try {
        Serialization::nrbf::DumpBytes(*bytes);
      } catch (const FormatError& e) {
        refusal = e.what();
      }
    });
    EXPECT_LE(peak, static_cast<std::int64_t>(Allowance(bytes->size())));
    // A float array is a real record's content: it is dumped, not refused.
    if (bytes == &floats.b) {
      EXPECT_EQ(refusal, "");
    }
    if (bytes == &nulls) {
      // 40,000 nulls shown take more than 32 bytes per input byte plus 1 MiB.
      EXPECT_NE(refusal.find("(" + std::to_string(bytes->size() * 32 + (1 << 20)) + " bytes)"), std::string::npos)
          << refusal;
    }
  }
}

// A chain of records, each holding the next.
struct Link {
  static constexpr auto RecordName = "Link";
  std::shared_ptr<Link> next;
  std::int32_t n = 0;
  template <class V>
  void Members(V& v) {
    v("next", next);
    v("n", n);
  }
};

TEST_F(RecordsHostile, DeepNestingFails) {
  // Links written as references: a long chain of records.
  auto head = std::make_shared<Link>();
  Link* tail = head.get();
  for (int i = 1; i < 5000; ++i) {
    tail->next = std::make_shared<Link>();
    tail = tail->next.get();
    tail->n = i;
  }
  const Bytes chain = Serialization::Serialize(*head);
  EXPECT_TRUE(ReadsAsNothing<Link>(chain));
  EXPECT_THROW(Serialization::nrbf::DumpBytes(chain), FormatError);
  // Unlink iteratively: the default destruction of a long chain recurses.
  while (head) head = std::move(head->next);

  // Records nested in place, 10000 deep.
  Raw r;
  r.Header().Library(2);
  r.U8(5).I32(1).Str("Link").I32(1).Str("next").U8(4).Str("Link").I32(2).I32(2);
  for (int i = 0; i < 10000; ++i) r.U8(1).I32(3 + i).I32(1);
  r.U8(10).End();
  EXPECT_TRUE(ReadsAsNothing<Link>(r.b));

  // A short chain reads.
  auto shortHead = std::make_shared<Link>();
  shortHead->next = std::make_shared<Link>();
  shortHead->next->n = 7;
  const auto back = Serialization::Deserialize<Link>(Serialization::Serialize(*shortHead));
  EXPECT_EQ(back->next->n, 7);
}

TEST_F(RecordsHostile, CyclesAndMissingOrRepeatedIdsFail) {
  // A link whose next is itself.
  Raw cycle;
  cycle.Header().Library(2).U8(5).I32(1).Str("Link").I32(2).Str("next").Str("n").U8(4).U8(0).Str("Link").I32(2).U8(8);
  cycle.I32(2).U8(9).I32(1).I32(0).End();
  EXPECT_TRUE(ReadsAsNothing<Link>(cycle.b));
  // The dump shows the cycle by reference.
  EXPECT_NE(Serialization::nrbf::DumpBytes(cycle.b).find("\"$ref\": 1"), std::string::npos);

  Raw missing;
  missing.Header().Library(2).U8(5).I32(1).Str("Link").I32(2).Str("next").Str("n").U8(4).U8(0).Str("Link").I32(2).U8(8);
  missing.I32(2).U8(9).I32(77).I32(0).End();
  EXPECT_TRUE(ReadsAsNothing<Link>(missing.b));

  Raw twice;
  twice.Header().U8(6).I32(1).Str("a").U8(6).I32(1).Str("b").End();
  EXPECT_TRUE(ReadsAsNothing<std::vector<std::string>>(twice.b));

  Raw noRoot;
  noRoot.Header(5).U8(6).I32(1).Str("a").End();
  EXPECT_TRUE(ReadsAsNothing<std::vector<std::string>>(noRoot.b));
}

struct WrongCloudWork {
  static constexpr auto RecordName = "CloudWork";
  std::string Id;
  std::shared_ptr<VersionsInfo> ImageMap;
  template <class V>
  void Members(V& v) {
    v("Id", Id);
    v("ImageMap", ImageMap);
  }
};

struct FloatAsInt {
  static constexpr auto RecordName = "WorkData";
  std::int32_t m_loadingAssetProgress = 1;
  template <class V>
  void Members(V& v) {
    v("m_loadingAssetProgress", m_loadingAssetProgress);
  }
};

TEST_F(RecordsHostile, AnotherClassAnywhereFails) {
  EXPECT_TRUE(ReadsAsNothing<WorkData>(Fixture("versions")));
  EXPECT_TRUE(ReadsAsNothing<CloudWork>(Fixture("work-data")));
  EXPECT_TRUE(ReadsAsNothing<SavedWorksIndex>(Fixture("screenshot-store")));
  EXPECT_TRUE(ReadsAsNothing<List<std::int32_t>>(Fixture("screenshot-store")));

  // A member of the right name holding another class.
  WrongCloudWork wrong;
  wrong.ImageMap = std::make_shared<VersionsInfo>();
  EXPECT_TRUE(ReadsAsNothing<CloudWork>(Serialization::Serialize(wrong)));

  // An app class that claims to come from another library.
  Bytes b = Fixture("versions");
  const std::string lib = "ColoringRecords";
  auto at = std::search(b.begin(), b.end(), lib.begin(), lib.end());
  ASSERT_NE(at, b.end());
  *at = 'X';
  EXPECT_TRUE(ReadsAsNothing<VersionsInfo>(b));
}

TEST_F(RecordsHostile, AValueOfAnotherKindThanItsSlotDeclaresFails) {
  // A List<int> whose Int32[] items are a string[].
  Raw r;
  r.Header().U8(4).I32(1).Str("System.Collections.Generic.List`1[[System.Int32, mscorlib]]").I32(3);
  r.Str("_items").Str("_size").Str("_version").U8(7).U8(0).U8(0).U8(8).U8(8).U8(8);
  r.U8(9).I32(2).I32(1).I32(1);
  r.U8(17).I32(2).I32(1).U8(6).I32(3).Str("x").End();
  EXPECT_TRUE(ReadsAsNothing<List<std::int32_t>>(r.b));
  EXPECT_THROW(Serialization::nrbf::DumpBytes(r.b), FormatError);
}

TEST_F(RecordsHostile, ARecordInPlaceOfAReferenceReads) {
  const Bytes ref = Fixture("cloud-work");
  const Bytes moved = CloudWorkWithMapInPlace();
  ASSERT_EQ(moved.size(), ref.size() - 5);
  const auto work = Serialization::Deserialize<CountedCloudWork>(moved);
  EXPECT_EQ(work->ImageMap->m_cellSize, 256);
  EXPECT_EQ(work->ImageMap->afterReadCalls, 1);
  EXPECT_EQ(Serialization::Serialize(*work), ref);
  EXPECT_EQ(Serialization::nrbf::DumpBytes(moved), ReadText(FixtureDir() / "cloud-work.json"));
}

// Layouts other writers use, which the class library reads too.
struct PlainImageMap {  // the enum as its plain Int32, members in another order, one left out
  static constexpr auto RecordName = "ImageMap";
  std::int32_t m_compressionFormat = 3;
  std::int32_t m_totalSize = 768;
  std::uint8_t m_mapWidth = 3;
  template <class V>
  void Members(V& v) {
    v("m_compressionFormat", m_compressionFormat);
    v("m_totalSize", m_totalSize);
    v("m_mapWidth", m_mapWidth);
  }
};

TEST_F(RecordsHostile, OtherLayoutsOfOneClassRead) {
  const auto map = Serialization::Deserialize<ImageMap>(Serialization::Serialize(PlainImageMap{}));
  EXPECT_EQ(map->m_compressionFormat, CellTextureFormat::RGB24);
  EXPECT_EQ(map->m_totalSize, 768);
  EXPECT_EQ(map->m_mapWidth, 3);
  EXPECT_EQ(map->m_cellSize, 0);  // left out: keeps its default
  EXPECT_TRUE(map->m_byteMap.empty());

  // The library named by its simple name only.
  Bytes b = Fixture("versions");
  const std::string full = Serialization::nrbf::kLibraryName;
  auto at = std::search(b.begin(), b.end(), full.begin(), full.end());
  ASSERT_NE(at, b.end());
  const auto offset = at - b.begin();
  b.erase(at + 15, at + static_cast<std::ptrdiff_t>(full.size()));
  b[static_cast<std::size_t>(offset) - 1] = 15;
  EXPECT_EQ(Serialization::Deserialize<VersionsInfo>(b)->Localization, 14);

  // A member of the wrong primitive type fails rather than being reinterpreted.
  EXPECT_TRUE(ReadsAsNothing<WorkData>(Serialization::Serialize(FloatAsInt{})));
}

TEST_F(RecordsHostile, DictionariesWithNullOrRepeatedKeysFail) {
  // saved-works-index with its second key made equal to the first.
  Bytes b = Fixture("saved-works-index");
  const std::string second = "1107";
  auto at = std::search(b.begin(), b.end(), second.begin(), second.end());
  ASSERT_NE(at, b.end());
  at[1] = '0';
  at[2] = '4';
  at[3] = '2';
  EXPECT_TRUE(ReadsAsNothing<SavedWorksIndex>(b));
  EXPECT_THROW(Serialization::nrbf::DumpBytes(b), FormatError);
}

TEST_F(RecordsHostile, TheSerializerLogsAndGivesNull) {
  engine::LogCapture log;
  Bytes b = Fixture("cloud-work");
  b[b.size() / 2] ^= 0xFF;
  b.resize(b.size() - 10);
  EXPECT_EQ(Serialization::Serializer::LoadFromBytes<CloudWork>(b), nullptr);
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

}  // namespace
}  // namespace records_test
