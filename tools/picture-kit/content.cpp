// `picture-kit content`: a content server folder and the app's shipped copies
// from a manifest of pictures (docs/content-folder.md).

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/serialization/record.h"
#include "engine/render/image_codec.h"
#include "tools/picture-kit/kit_commands.h"
#include "tools/picture-kit/preview.h"
#include "catalogue/images_info.h"
#include "catalogue/versions_info.h"
#include "core/lockit_info.h"

namespace kit {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Turns a manifest of pictures into a `db` folder laid out by request path and the copies the app
// ships with. RunContent checks the arguments and keys, then worker threads take one Entry at a
// time and fill its picture, files and error. They are joined before anything is written, so a
// failed build leaves the previous output in place. The picture files, JSON tables, news,
// localisation and binary records then follow in one thread. Later steps still read the entries,
// so picture and files must stay filled to the end.
struct Entry {
  Json desc;
  std::string key;
  std::optional<PictureFiles> files;
  std::optional<BuiltPicture> picture;
  std::string error;
};

// Key "cat" with field "p2" gives "images.images.cat.p2.file". The same string is the file's name
// under db and the value in the catalogue record, so both must come from here or the game would
// ask for a file that does not exist.
std::string ServerPath(const std::string& key, const char* field) { return "images.images." + key + "." + field + ".file"; }

// A plain file name: no separators, no "..", no control characters.
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
  return name.find("..") == std::string::npos;
}

bool WriteText(const fs::path& path, const std::string& text, std::string* error) {
  return WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

std::optional<Json> ReadJson(const fs::path& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path.string();
    return std::nullopt;
  }
  try {
    // parse throws on malformed JSON; the catch turns that into the same error return as a file
    // that cannot be opened.
    return Json::parse(in);
  } catch (const std::exception& e) {
    *error = path.string() + ": " + e.what();
    return std::nullopt;
  }
}

Json CatalogueRecord(const Entry& e) {
  const Json& s = e.desc;
  Json r;
  r["key"] = e.key;
  r["name"] = s.value("name", e.key);
  // The one field a picture must have: at() throws when it is missing, while the others fall back
  // to a default or to the key.
  r["date"] = s.at("date").get<long long>();
  r["le"] = s.at("date").get<long long>();
  r["ios"] = ServerPath(e.key, "ios");
  r["android"] = ServerPath(e.key, "android");
  r["preview"] = ServerPath(e.key, "preview");
  r["p2"] = ServerPath(e.key, "p2");
  r["colored"] = ServerPath(e.key, "colored");
  r["numbersfile"] = ServerPath(e.key, "numbersfile");
  const bool daily = s.contains("daily");
  // The flag comes from the presence of "daily" in the manifest, whose value is the date text and
  // not a boolean.
  r["daily"] = daily;
  if (daily) r["dailydate"] = s.at("daily").get<std::string>();
  r["bonus"] = s.value("bonus", false);
  r["publish"] = true;
  r["fs"] = s.value("fullscreen", false);
  r["categories"] = s.value("categories", Json::array());
  return r;
}

}  // namespace

int RunContent(const std::vector<std::string>& args) {
  std::string manifestPath, contentDir, assetsDir, host = "http://127.0.0.1:8765/";
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Moves i on to the value, so the loop does not read it as an option. At the end of the list
    // it gives an empty string, which the check for required paths then catches, and which makes
    // --jobs 1.
    auto value = [&]() { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (args[i] == "--manifest") manifestPath = value();
    else if (args[i] == "--content") contentDir = value();
    else if (args[i] == "--assets") assetsDir = value();
    else if (args[i] == "--host") host = value();
    else if (args[i] == "--jobs") jobs = unsigned(std::max(1, std::atoi(value().c_str())));
    else {
      std::fprintf(stderr, "picture-kit content: unknown argument %s\n", args[i].c_str());
      return 2;
    }
  }
  if (manifestPath.empty() || contentDir.empty() || assetsDir.empty()) {
    std::fputs("picture-kit content: needs --manifest, --content and --assets\n", stderr);
    return 2;
  }
  if (host.empty() || host.back() != '/') host += '/';
  std::string error;
  auto manifest = ReadJson(manifestPath, &error);
  if (!manifest) {
    std::fprintf(stderr, "picture-kit content: %s\n", error.c_str());
    return 1;
  }
  // SVG paths are relative to the manifest's folder. The news and localisation paths are opened as
  // written, so they depend on the working directory.
  const fs::path base = fs::path(manifestPath).parent_path();

  std::vector<Entry> entries;
  for (const Json& p : manifest->value("pictures", Json::array())) {
    Entry e;
    e.desc = p;
    e.key = p.value("key", "");
    // Checked before any work starts, because the key goes into file names in both output folders.
    if (!PlainName(e.key)) {
      std::fprintf(stderr, "picture-kit content: bad picture key \"%s\"\n", e.key.c_str());
      return 1;
    }
    entries.push_back(std::move(e));
  }
  // Stops here, before db is cleared, so an empty manifest does not wipe the last build.
  if (entries.empty()) {
    std::fputs("picture-kit content: the manifest lists no pictures\n", stderr);
    return 1;
  }

  // Build every picture, several at a time.
  std::atomic<std::size_t> next{0};
  // Guards the two output streams, so that one picture's warnings and summary stay together.
  std::mutex printLock;
  auto work = [&]() {
    // The shared counter gives every index to one thread only. With 3 pictures and 2 threads they
    // take 0, 1 and 2 between them, then draw 3 and 4 and stop. entries must not grow or shrink
    // meanwhile, as the threads hold references into it.
    for (std::size_t i = next++; i < entries.size(); i = next++) {
      Entry& e = entries[i];
      BuildOptions options;
      options.key = e.key;
      options.outlineWidth = e.desc.value("outline_width", 0.0);
      // The picture is kept as well as the files made from it, since news icons are drawn from it
      // later.
      e.picture = BuildFromSvgFile(base / e.desc.value("svg", e.key + ".svg"), options, &e.error);
      if (e.picture) e.files = MakePictureFiles(*e.picture, e.desc.value("fullscreen", false), false, &e.error);
      // Taken after the slow part, so pictures are built in parallel and only the printing waits.
      std::lock_guard lock(printLock);
      if (!e.files) {
        std::fprintf(stderr, "picture-kit content: %s: %s\n", e.key.c_str(), e.error.c_str());
      } else {
        for (const std::string& w : e.picture->warnings)
          std::fprintf(stderr, "picture-kit content: %s: warning: %s\n", e.key.c_str(), w.c_str());
        std::printf("%-18s %5zu pieces %3zu colours %8zu bytes\n", e.key.c_str(), e.picture->package.pieces.size(),
                    e.picture->package.colours.size(), e.files->package.size());
      }
    }
  };
  std::vector<std::thread> threads;
  // No more threads than pictures, as a further one would find nothing to take.
  for (unsigned t = 0; t < std::min<std::size_t>(jobs, entries.size()); ++t) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  // Looks at the results only after the join, so one run prints the errors of all failed pictures
  // before it gives up.
  for (const Entry& e : entries)
    if (!e.files) return 1;

  const fs::path db = fs::path(contentDir) / "db";
  std::error_code ec;
  // Cleared so that pictures taken out of the manifest are no longer served. The error code is not
  // looked at, as a missing folder is normal on a first run.
  fs::remove_all(db, ec);
  fs::create_directories(db);
  // Test mode asks under "db_test/": the same files.
  const fs::path testDb = fs::path(contentDir) / "db_test";
  // On a link from an earlier run, remove_all deletes the link itself and does not follow it into
  // the new db folder.
  fs::remove_all(testDb, ec);
  // The target is relative to the link's own folder, so the content folder can be moved as a
  // whole.
  fs::create_directory_symlink("db", testDb, ec);
  fs::create_directories(assetsDir);
  bool ok = true;
  // A failed write is reported and remembered in ok, and the run goes on. That way one run shows
  // every file that cannot be written, and the exit code is settled at the end.
  auto put = [&](const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    if (!WriteFile(path, bytes, &error)) {
      std::fprintf(stderr, "picture-kit content: %s\n", error.c_str());
      ok = false;
    }
  };
  auto putText = [&](const fs::path& path, const Json& json) {
    if (!WriteText(path, json.dump(2) + "\n", &error)) {
      std::fprintf(stderr, "picture-kit content: %s\n", error.c_str());
      ok = false;
    }
  };

  // Per-picture files, the catalogue, the bonus list and the ratings.
  Json images = Json::object(), bonus = Json::object(), rating = Json::object();
  // The pictures marked as embedded, gathered in manifest order for embed_ids.json.
  Json embedIds = Json::array();
  int ratingIndex = 0;
  for (const Entry& e : entries) {
    put(db / ServerPath(e.key, "android"), e.files->package);
    // Both platforms get the same package bytes, under the two names that the record lists.
    put(db / ServerPath(e.key, "ios"), e.files->package);
    put(db / ServerPath(e.key, "preview"), e.files->previewOld);
    put(db / ServerPath(e.key, "p2"), e.files->previewV2);
    put(db / ServerPath(e.key, "colored"), e.files->colored);
    put(db / ServerPath(e.key, "numbersfile"), e.files->numbers);
    // The catalogue lists every picture, bonus ones with their flag; the
    // bonus list names those again.
    images[e.key] = CatalogueRecord(e);
    if (e.desc.value("bonus", false)) bonus[e.key] = images[e.key];
    // Rating entries are keyed by their position in the manifest, "0", "1" and so on, with the
    // picture's key inside as "id".
    rating[std::to_string(ratingIndex++)] = {{"id", e.key}, {"popularity", e.desc.value("popularity", 0)}};
    if (e.desc.value("embedded", false)) {
      // Shipped copies use the short names, key plus extension, and not the long server paths.
      put(fs::path(assetsDir) / (e.key + ".android.asc"), e.files->package);
      put(fs::path(assetsDir) / (e.key + ".asn"), e.files->numbers);
      put(fs::path(assetsDir) / (e.key + ".asi2"), e.files->previewV2);
      put(fs::path(assetsDir) / (e.key + ".asi"), e.files->previewOld);
      embedIds.push_back({{"Key", e.key}, {"IsFullscreen", e.desc.value("fullscreen", false)},
                          {"Popularity", e.desc.value("popularity", 0)}});
    }
  }
  putText(db / "images", Json{{"images", images}});
  putText(db / "bonusimages", Json{{"images", bonus}});
  putText(db / "rating", rating);
  putText(db / "servers", Json{{"servers", Json::array({host})}});
  // Either number may be left out and then counts as 1. The pair goes into both the served table
  // and ver.bin, so a freshly built app and its server start from the same versions.
  const Json versions = manifest->value("versions", Json{{"images", 1}, {"localization", 1}});
  const int imagesVersion = versions.value("images", 1), lockitVersion = versions.value("localization", 1);
  putText(db / "versions", Json{{"versions", {{"localization", lockitVersion}, {"images", imagesVersion}}}});

  // News, with icons drawn from the pictures they name.
  Json news = Json{{"news", Json::object()}};
  if (manifest->contains("news")) {
    auto source = ReadJson(manifest->at("news").get<std::string>(), &error);
    if (!source) {
      std::fprintf(stderr, "picture-kit content: %s\n", error.c_str());
      return 1;
    }
    const Json posts = source->value("news", Json::object());
    for (auto& [id, post] : posts.items()) {
      Json out = post;
      if (post.contains("icon_from")) {
        const std::string from = post.at("icon_from").get<std::string>();
        const std::string image = post.value("image", "");
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == from; });
        // The image name comes from the news file and becomes a file name under db, hence the same
        // check as for keys.
        if (it == entries.end() || !PlainName(image)) {
          std::fprintf(stderr, "picture-kit content: news %s: no picture %s or a bad image name\n", id.c_str(), from.c_str());
          return 1;
        }
        PreviewOptions opt;
        // Must match the width and height given to EncodePng below, which reads the pixels as 256
        // by 256.
        opt.size = 256;
        const auto px = RenderPreview(it->picture->package, PreviewLook::Coloured, opt);
        put(db / image, engine::image::EncodePng(px.data(), 256, 256, false));
        // A note for this tool only; the served post keeps "image", which names the file just
        // written.
        out.erase("icon_from");
      }
      news["news"][id] = out;
    }
  }
  putText(db / "news", news);

  // The localisation table: whole, per locale, and the shipped record.
  if (manifest->contains("localization")) {
    auto table = ReadJson(manifest->at("localization").get<std::string>(), &error);
    if (!table || !table->is_object()) {
      std::fprintf(stderr, "picture-kit content: %s\n", error.empty() ? "the localisation table is not an object" : error.c_str());
      return 1;
    }
    // "localization" names both the whole table and the folder of the
    // per-locale files; the folder's index file is the whole table.
    fs::create_directories(db / "localization" / "localization");
    putText(db / "localization" / "index.html", Json{{"localization", *table}});
    core::LockitInfo lockit;
    for (auto& [locale, texts] : table->items()) {
      // Each locale becomes a file name of its own, and its texts must be an object to be walked
      // as key and text.
      if (!PlainName(locale) || !texts.is_object()) {
        std::fprintf(stderr, "picture-kit content: bad locale %s\n", locale.c_str());
        return 1;
      }
      putText(db / "localization" / "localization" / locale, texts);
      // The served file above keeps the texts as they are. In the shipped record a value that is
      // not a string, such as null, keeps its key but has no text.
      core::LockitInfo::Texts map;
      for (auto& [key, text] : texts.items())
        map.Add(key, text.is_string() ? std::optional<std::string>(text.get<std::string>()) : std::nullopt);
      lockit.m_dict.Add(locale, std::move(map));
    }
    // Written through the game's own record class, so the app can read the file back with the same
    // serializer.
    put(fs::path(assetsDir) / "lockit.bin", Serialization::Serialize(lockit));
  }
  catalogue::VersionsInfo ver;
  ver.Localization = lockitVersion;
  ver.Images = imagesVersion;
  put(fs::path(assetsDir) / "ver.bin", Serialization::Serialize(ver));
  // The shipped catalogue: the built-in pictures with their full records.
  {
    Json shipped = Json::object();
    for (const Entry& e : entries)
      if (e.desc.value("embedded", false)) shipped[e.key] = CatalogueRecord(e);
    // The shipped records go through the catalogue's own reply reader, in the {"images": ...}
    // shape of the served table, so built-in and downloaded pictures are read by the same rules.
    auto catalogueList = catalogue::ImagesInfo::CreateFromReply(Json{{"images", shipped}});
    if (!catalogueList || !catalogueList->SerializedList) {
      std::fputs("picture-kit content: the built-in pictures make no catalogue\n", stderr);
      return 1;
    }
    // CatalogueRecord carries no popularity, so it is filled in here, matched by key. Records may
    // be null and are skipped.
    for (auto& record : catalogueList->SerializedList->Images)
      for (const Entry& e : entries)
        if (record && record->Key == e.key) record->Popularity = e.desc.value("popularity", 0);
    put(fs::path(assetsDir) / "image_list.bin", Serialization::Serialize(*catalogueList->SerializedList));
  }
  putText(fs::path(contentDir) / "embed_ids.json", embedIds);
  // Covers the writes made through put and putText; the errors above that make further work
  // pointless have already returned.
  if (!ok) return 1;
  std::printf("content: %s (%zu pictures), shipped copies: %s (%zu pictures)\n", db.string().c_str(), entries.size(),
              assetsDir.c_str(), embedIds.size());
  return 0;
}

}  // namespace kit
