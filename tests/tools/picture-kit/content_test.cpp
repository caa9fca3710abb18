// `picture-kit content`: the server folder and the shipped copies, read back
// with the app's own readers.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "catalogue/images_info.h"
#include "catalogue/versions_info.h"
#include "colouring/numbers_model.h"
#include "core/image_map.h"
#include "core/serialization/record.h"
#include "engine/package/picture_package.h"
#include "engine/render/image_codec.h"
#include "core/lockit_info.h"
#include "tests/support/picture_test_support.h"
#include "tools/picture-kit/kit_commands.h"

namespace package_test {
namespace {

namespace fs = std::filesystem;

// Runs the kit's content command inside the test process on small manifests in a temporary folder
// and checks the results through the application's own readers. The first test writes the
// drawings, texts and news, then the manifest that names them, runs the command once and makes its
// checks against that one output, so the inputs must be on disk before RunContent. The second test
// rewrites one manifest path between runs and expects each run to fail. Small helpers move raw
// bytes and JSON between files and memory.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened comes back as an empty vector, not as an error, so a missing output
// shows up only in the check made on its bytes.
std::vector<std::uint8_t> Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parsing throws on an empty or malformed file, which ends the test with an exception instead of
// handing back a null value.
nlohmann::ordered_json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return nlohmann::ordered_json::parse(in);
}

TEST(KitContent, FolderAndShippedCopiesReadBackInTheAppsForms) {
  TempDir dir;
  Write(dir.path() / "a.svg", kHitDrawing);
  Write(dir.path() / "b.svg",
        R"x(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#123456"/><circle cx="5" cy="5" r="3" fill="#ff8800"/></svg>)x");
  // The number under ru/ok stands where a text belongs; the lockit checks near the end depend on
  // it.
  Write(dir.path() / "l10n.json", R"x({"en-US": {"yes": "Yes", "ok": "OK"}, "ru": {"yes": "Да", "ok": 5}})x");
  // icon_from holds a picture key, and the test never writes news_a.png itself, so the image
  // decoded later has to come from the command.
  Write(dir.path() / "news.json", R"x({"news": {"p": {"key": "k", "link": "https://example.com/", "image": "news_a.png",
        "icon_from": "pic_a", "date": "2025-01-01", "priority": 3, "localization": {"en-US": {"title": "T", "text": "X"}}}}})x");
  // The drawings are named relative to the manifest's folder, the localisation and news files by
  // full path. Only pic_a is embedded and only pic_b is a bonus picture, so the embedded and bonus
  // lists must hold one entry each. pic_a is listed first and has the later date, so Images[0] is
  // pic_a both in manifest order and newest first.
  nlohmann::ordered_json manifest = {
      {"pictures",
       {{{"key", "pic_a"}, {"svg", "a.svg"}, {"name", "A"}, {"categories", {"Geometric"}}, {"date", 1736942400000LL},
         {"daily", "2025-01-15"}, {"embedded", true}, {"popularity", 77}, {"fullscreen", true}},
        {{"key", "pic_b"}, {"svg", "b.svg"}, {"name", "B"}, {"categories", {"Floral"}}, {"date", 1736856000000LL},
         {"bonus", true}}}},
      {"localization", (dir.path() / "l10n.json").string()},
      {"news", (dir.path() / "news.json").string()},
      {"versions", {{"images", 4}, {"localization", 2}}}};
  Write(dir.path() / "manifest.json", manifest.dump());
  const fs::path content = dir.path() / "content", assets = dir.path() / "assets";
  // The host is passed without a closing slash; the servers file is expected to hold it with one.
  ASSERT_EQ(kit::RunContent({"--manifest", (dir.path() / "manifest.json").string(), "--content", content.string(),
                             "--assets", assets.string(), "--host", "http://127.0.0.1:9999", "--jobs", "2"}),
            0);
  const fs::path db = content / "db";

  // The catalogue (every picture, the bonus one with its flag) and the bonus
  // list, through the app's reader.
  auto images = catalogue::ImagesInfo::CreateFromReply(ReadJson(db / "images"));
  ASSERT_TRUE(images && images->SerializedList);
  ASSERT_EQ(images->SerializedList->Images.size(), 2u);
  EXPECT_FALSE(images->SerializedList->Images[0]->IsBonus);
  EXPECT_EQ(images->SerializedList->Images[1]->Key, "pic_b");
  EXPECT_TRUE(images->SerializedList->Images[1]->IsBonus);
  const auto& a = images->SerializedList->Images[0];
  EXPECT_EQ(a->Key, "pic_a");
  // Flag and day both come from the one "daily" text in the manifest, whose last part gives 15.
  EXPECT_TRUE(a->IsDaily);
  EXPECT_EQ(a->Day, 15);
  EXPECT_TRUE(a->IsFullscreen);
  ASSERT_TRUE(a->Categories);
  EXPECT_EQ(std::vector<std::string>(*a->Categories), (std::vector<std::string>{"Geometric"}));
  auto bonus = catalogue::ImagesInfo::CreateFromReply(ReadJson(db / "bonusimages"));
  ASSERT_TRUE(bonus && bonus->SerializedList);
  ASSERT_EQ(bonus->SerializedList->Images.size(), 1u);
  EXPECT_EQ(bonus->SerializedList->Images[0]->Key, "pic_b");
  EXPECT_TRUE(bonus->SerializedList->Images[0]->IsBonus);

  // Every per-picture file, at the paths the record names.
  for (const std::string key : {"pic_a", "pic_b"}) {
    const std::string base = "images.images." + key + ".";
    EXPECT_TRUE(engine::package::ParsePackage(Read(db / (base + "android.file")))) << key;
    EXPECT_EQ(Read(db / (base + "ios.file")), Read(db / (base + "android.file")));
    auto numbers = Serialization::Deserialize<colouring::NumbersModel>(Read(db / (base + "numbersfile.file")));
    ASSERT_TRUE(numbers) << key;
    EXPECT_FALSE(numbers->Numbers.empty());
    // Half a byte per pixel: 4 × 4 pixels take 8 bytes, so 512 × 512 gives 131072 bytes, with no
    // room for a header.
    EXPECT_EQ(Read(db / (base + "p2.file")).size(), 512u * 512 / 2);
    EXPECT_FALSE(Read(db / (base + "preview.file")).empty());
    auto map = Serialization::Deserialize<core::ImageMap>(Read(db / (base + "colored.file")));
    ASSERT_TRUE(map) << key;
    EXPECT_EQ(map->m_totalSize, 768);
  }

  // Versions, hosts, ratings, news with its icon, localisation.
  EXPECT_EQ(ReadJson(db / "versions")["versions"]["images"], 4);
  EXPECT_EQ(ReadJson(db / "servers")["servers"][0], "http://127.0.0.1:9999/");
  EXPECT_EQ(ReadJson(db / "rating")["0"]["id"], "pic_a");
  const auto news = ReadJson(db / "news");
  // icon_from is an instruction to the command and must not reach the served news.
  EXPECT_FALSE(news["news"]["p"].contains("icon_from"));
  EXPECT_TRUE(engine::image::Decode(Read(db / "news_a.png")));
  // index.html keeps the languages together under "localization", whereas the en-US file is the
  // bare table.
  EXPECT_EQ(ReadJson(db / "localization" / "index.html")["localization"]["ru"]["yes"], "Да");
  EXPECT_EQ(ReadJson(db / "localization" / "localization" / "en-US")["ok"], "OK");
  // is_symlink looks at the link itself, so a copied folder would fail here.
  EXPECT_TRUE(fs::is_symlink(content / "db_test"));

  // Shipped copies: only the built-in picture, and records the app reads.
  EXPECT_TRUE(fs::exists(assets / "pic_a.android.asc"));
  EXPECT_TRUE(fs::exists(assets / "pic_a.asn"));
  EXPECT_TRUE(fs::exists(assets / "pic_a.asi2"));
  EXPECT_TRUE(fs::exists(assets / "pic_a.asi"));
  EXPECT_FALSE(fs::exists(assets / "pic_b.android.asc"));
  auto shipped = Serialization::Deserialize<catalogue::ImagesInfo::ImageList>(Read(assets / "image_list.bin"));
  ASSERT_TRUE(shipped);
  ASSERT_EQ(shipped->Images.size(), 1u);
  EXPECT_EQ(shipped->Images[0]->Key, "pic_a");
  EXPECT_EQ(shipped->Images[0]->Popularity, 77);
  auto lockit = Serialization::Deserialize<core::LockitInfo>(Read(assets / "lockit.bin"));
  ASSERT_TRUE(lockit);
  ASSERT_EQ(lockit->m_dict.size(), 2u);
  EXPECT_EQ(*lockit->m_dict.at("ru").at("yes"), "Да");
  EXPECT_FALSE(lockit->m_dict.at("ru").at("ok").has_value());  // not a string: absent
  auto versions = Serialization::Deserialize<catalogue::VersionsInfo>(Read(assets / "ver.bin"));
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->Localization, 2);
  EXPECT_EQ(versions->Images, 4);
  EXPECT_FALSE(versions->IsUpdated);
  const auto embed = ReadJson(content / "embed_ids.json");
  ASSERT_EQ(embed.size(), 1u);
  EXPECT_EQ(embed[0]["Key"], "pic_a");
}

TEST(KitContent, BadManifestsStop) {
  TempDir dir;
  // Errors are expected here, so logging to stderr stays off until the last line. The checks are
  // EXPECTs, not ASSERTs, so a failed one still lets the test reach the line that turns logging on
  // again.
  engine::Log::SetStderr(false);
  const fs::path m = dir.path() / "manifest.json";
  const std::vector<std::string> args{"--manifest", m.string(), "--content", (dir.path() / "c").string(), "--assets",
                                      (dir.path() / "a").string()};
  Write(m, R"x({"pictures": [{"key": "../evil", "svg": "x.svg", "date": 1}]})x");
  EXPECT_EQ(kit::RunContent(args), 1);
  Write(m, R"x({"pictures": [{"key": "ok", "svg": "missing.svg", "date": 1}]})x");
  EXPECT_EQ(kit::RunContent(args), 1);
  Write(m, "not json");
  EXPECT_EQ(kit::RunContent(args), 1);
  // One check after the three runs covers them all, as the test itself removes nothing in between.
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
  engine::Log::SetStderr(true);
}

}  // namespace
}  // namespace package_test
