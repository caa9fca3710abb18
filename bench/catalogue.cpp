// The catalogue: reading a 20,000-record catalogue reply (JSON parse and
// record building) and merging it into a catalogue of the same size (20,000
// and 200,000 records: the merge and the commit should grow linearly). The
// merge is timed alone (over a fresh working copy each round); the copy and
// the main-thread commit are timed apart.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "catalogue/images_info.h"
#include "catalogue/reply_reader.h"
#include "core/game_config.h"

namespace {

using catalogue::ImagesInfo;
using catalogue::Json;

constexpr int kRecords = 20000;

void Configure() {
  static core::GameConfig config = [] {
    core::GameConfig c = core::DefaultGameConfig(true);
    c.EmbedIds = {{"embedded_1", false, 7}, {"embedded_2", true, 3}};
    return c;
  }();
  static bool done = (config.Init(), true);
  (void)done;
}

// A server reply; `variant` 1 renames 5 % of the keys (new and dropped
// pictures), bumps "le" of 5 % and moves the daily dates of 1 %.
std::string Reply(int variant, int count) {
  std::string text = "{\"images\":{";  // written record by record: a Json object would look up each name
  for (int i = 0; i < count; ++i) {
    std::string key = "pic_" + std::to_string(i);
    if (variant == 1 && i % 20 == 7) key += "_new";
    const std::string base = "images/" + key + "/";
    Json r = {{"key", key},
              {"name", "Picture " + std::to_string(i)},
              {"date", 1600000000000LL + i * 1000LL},
              {"le", 1 + (variant == 1 && i % 20 == 3 ? 1 : 0)},
              {"ios", base + "ios.bundle"},
              {"android", base + "android.bundle"},
              {"preview", base + "preview.asi"},
              {"p2", base + "preview.asi2"},
              {"colored", base + "colored.jpg"},
              {"numbersfile", base + "numbers.asn"},
              {"publish", true},
              {"fs", i % 3 == 0},
              {"bonus", i % 50 == 0 ? "1" : "0"},
              {"categories", Json::array({"animals", i % 2 ? "flowers" : "mandala"})}};
    if (i % 30 == 0) {
      r["daily"] = true;
      r["dailydate"] = "2024-" + std::to_string(1 + i % 12) + "-" + std::to_string(1 + (i + variant) % 28);
    }
    if (i > 0) text += ',';
    text += "\"r" + std::to_string(i) + "\":" + r.dump();
  }
  return text + "}}";
}

const std::string& ReplyText(int variant, int count = kRecords) {
  static std::map<std::pair<int, int>, std::string> texts;
  auto& text = texts[{variant, count}];
  if (text.empty()) text = Reply(variant, count);
  return text;
}

int Records(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// Reads `reply` (a text or a server client's buffer) each round.
template <class Reply>
void ParseRounds(benchmark::State& state, const Reply& reply, std::size_t bytes) {
  for (auto _ : state) {
    auto list = ImagesInfo::CreateFromReplyText(reply);
    benchmark::DoNotOptimize(list);
    state.PauseTiming();  // freeing the catalogue is not reading it
    list.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// A reply as the server client hands it over: read where it is.
void BM_ParseCatalogueReply(benchmark::State& state) {
  Configure();
  const catalogue::ReplyBuffer reply(ReplyText(1));
  ParseRounds(state, reply, reply.Text().size());
}
BENCHMARK(BM_ParseCatalogueReply)->Unit(benchmark::kMillisecond);

// The same from a plain text, which the reader copies first.
void BM_ParseCatalogueReplyText(benchmark::State& state) {
  Configure();
  const std::string_view text = ReplyText(1);
  ParseRounds(state, text, text.size());
}
BENCHMARK(BM_ParseCatalogueReplyText)->Unit(benchmark::kMillisecond);

void BM_MergeCatalogue(benchmark::State& state) {
  Configure();
  const auto stored = ImagesInfo::CreateFromReplyText(ReplyText(0, Records(state)));
  stored->Sort();
  const auto incoming = ImagesInfo::CreateFromReplyText(ReplyText(1, Records(state)));
  const catalogue::MergeEnvironment env;
  for (auto _ : state) {
    state.PauseTiming();
    auto working = stored->Clone();
    std::vector<catalogue::ImageDataDeletion> deletions;
    state.ResumeTiming();
    const bool changed = working->Merge(incoming, true, env, &deletions);
    benchmark::DoNotOptimize(changed);
    state.PauseTiming();
    working.reset();
    deletions.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MergeCatalogue)->Arg(kRecords)->Arg(10 * kRecords)->Unit(benchmark::kMillisecond);

void BM_CloneCatalogue(benchmark::State& state) {
  Configure();
  const auto stored = ImagesInfo::CreateFromReplyText(ReplyText(0));
  for (auto _ : state) {
    auto working = stored->Clone();
    benchmark::DoNotOptimize(working);
  }
}
BENCHMARK(BM_CloneCatalogue)->Unit(benchmark::kMillisecond);

void BM_CommitMerged(benchmark::State& state) {
  Configure();
  const auto incoming = ImagesInfo::CreateFromReplyText(ReplyText(1, Records(state)));
  const catalogue::MergeEnvironment env;
  for (auto _ : state) {
    state.PauseTiming();
    auto live = ImagesInfo::CreateFromReplyText(ReplyText(0, Records(state)));
    auto working = live->Clone();
    const bool changed = working->Merge(incoming, true, env);
    state.ResumeTiming();
    live->CommitMerged(*working, changed);
    benchmark::DoNotOptimize(live);
    state.PauseTiming();
    live.reset();
    working.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CommitMerged)->Arg(kRecords)->Arg(10 * kRecords)->Unit(benchmark::kMillisecond);

// The floor under BM_ParseCatalogueReply: the same 20,000 records made
// directly, without a reply to read.
void BM_BuildCatalogueRecords(benchmark::State& state) {
  Configure();
  for (auto _ : state) {
    auto list = ImagesInfo::CreateNew();
    auto& images = list->Images();
    images.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      auto info = std::make_shared<catalogue::ImageInfo>();
      const std::string base = "images/pic_" + std::to_string(i) + "/";
      info->Key = "pic_" + std::to_string(i);
      info->Name = "Picture " + std::to_string(i);
      info->m_bundleIos = base + "ios.bundle";
      info->m_bundleAndroid = base + "android.bundle";
      info->m_previewUrl = base + "preview.asi";
      info->m_previewUrlNew = base + "preview.asi2";
      info->m_coloredUrl = base + "colored.jpg";
      info->m_numbersFile = base + "numbers.asn";
      info->GetCategories().push_back("animals");
      info->GetCategories().push_back(i % 2 ? "flowers" : "mandala");
      images.push_back(std::move(info));
    }
    benchmark::DoNotOptimize(list);
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildCatalogueRecords)->Unit(benchmark::kMillisecond);

}  // namespace
