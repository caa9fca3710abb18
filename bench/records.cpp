// Record files: saving (serialising) and loading (parsing and building the
// graph) of a picture's numbers file with 10,000 pieces and of a tiled
// preview image. Bytes/s is the size of the record file; faults/save the
// page faults a save takes. The saves "AfterLoads" run in a heap that loads
// have used, as a save in the game does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <sys/resource.h>

#include "colouring/numbers_model.h"
#include "core/image_map.h"
#include "core/serialization/record.h"

namespace {

// The numbers of 10,000 pieces, keyed in shuffled order.
const colouring::NumbersModel& ManyNumbers() {
  static const colouring::NumbersModel numbers = [] {
    colouring::NumbersModel m;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-50.0f, 50.0f);
    std::uniform_real_distribution<float> scale(0.2f, 2.0f);
    std::vector<std::int32_t> pieces(10000);
    for (std::int32_t i = 0; i < 10000; ++i) pieces[static_cast<std::size_t>(i)] = i;
    std::shuffle(pieces.begin(), pieces.end(), random);
    for (const std::int32_t piece : pieces) {
      auto n = std::make_shared<colouring::NumbersModel::NumberModel>();
      n->PositionX = position(random);
      n->PositionY = position(random);
      n->Scale = scale(random);
      n->Number = piece % 31 + 1;
      m.Numbers.Add(piece, n);
    }
    return m;
  }();
  return numbers;
}

// A screenshot of 768 pixels in 3 x 3 JPEG cells of 40 KB.
const core::ImageMap& Preview() {
  static const core::ImageMap map = [] {
    core::ImageMap m;
    std::mt19937 random(11);
    m.m_byteMap.resize(3);
    for (auto& row : m.m_byteMap) {
      row.resize(3);
      for (auto& cell : row) {
        cell.resize(40 * 1024);
        for (auto& b : cell) b = static_cast<std::uint8_t>(random());
      }
    }
    m.m_mapWidth = m.m_mapHeight = 3;
    m.m_cellSize = 256;
    m.m_totalSize = 768;
    m.m_compressionFormat = core::CellTextureFormat::RGB24;
    return m;
  }();
  return map;
}

long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

template <class T>
void Save(benchmark::State& state, const T& record) {
  std::size_t bytes = 0;
  const long faults = PageFaults();
  for (auto _ : state) {
    const auto file = Serialization::Serialize(record);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
  state.counters["faults/save"] =
      static_cast<double>(PageFaults() - faults) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

// Loads both records a few times and keeps the last ones, as a session does.
void LoadRecordsFirst() {
  static const bool loaded = [] {
    static std::vector<std::shared_ptr<void>> kept;
    const auto numbers = Serialization::Serialize(ManyNumbers());
    const auto preview = Serialization::Serialize(Preview());
    for (int i = 0; i < 4; ++i) {
      kept.push_back(Serialization::Deserialize<colouring::NumbersModel>(numbers));
      kept.push_back(Serialization::Deserialize<core::ImageMap>(preview));
      if (kept.size() > 2) kept.erase(kept.begin(), kept.begin() + 2);
    }
    return true;
  }();
  (void)loaded;
}

template <class T>
void Load(benchmark::State& state, const T& record) {
  const auto file = Serialization::Serialize(record);
  for (auto _ : state) {
    auto back = Serialization::Deserialize<T>(file);
    benchmark::DoNotOptimize(back.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

void BM_SaveNumbers10000(benchmark::State& state) { Save(state, ManyNumbers()); }
void BM_LoadNumbers10000(benchmark::State& state) { Load(state, ManyNumbers()); }
void BM_SavePreview9x40KB(benchmark::State& state) { Save(state, Preview()); }
void BM_LoadPreview9x40KB(benchmark::State& state) { Load(state, Preview()); }

void BM_SaveNumbers10000AfterLoads(benchmark::State& state) {
  LoadRecordsFirst();
  Save(state, ManyNumbers());
}
void BM_SavePreview9x40KBAfterLoads(benchmark::State& state) {
  LoadRecordsFirst();
  Save(state, Preview());
}

BENCHMARK(BM_SaveNumbers10000);
BENCHMARK(BM_LoadNumbers10000);
BENCHMARK(BM_SavePreview9x40KB);
BENCHMARK(BM_LoadPreview9x40KB);
BENCHMARK(BM_SaveNumbers10000AfterLoads);
BENCHMARK(BM_SavePreview9x40KBAfterLoads);

}  // namespace
