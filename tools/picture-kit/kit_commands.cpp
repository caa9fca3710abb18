/*
 * Turns an SVG drawing into the files of one picture, and prints what an existing package holds.
 * RunCommand picks the command; a build goes through BuildFromSvgFile and MakePictureFiles, which
 * prepares the outputs in memory before Build writes the first one. Failures travel up as an empty
 * optional or false, with the reason in the error string where one is passed. Build and Info turn
 * them into a line on stderr and an exit code: 0 for success, 1 for failure, 2 for wrong usage, on
 * which main adds the usage text.
 */
#include "tools/picture-kit/kit_commands.h"

#include <lzf.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

#include "colouring/numbers_model.h"
#include "core/serialization/record.h"
#include "engine/render/image_codec.h"
#include "tools/picture-kit/etc_encode.h"
#include "tools/picture-kit/preview.h"
#include "core/image_map.h"

namespace kit {
namespace {

// A frame 1.05 times the picture's size has 0.05 / 1.05 of its own width to spare; half of that,
// about 0.0238, goes to each side.
constexpr double kFramedMargin = 0.05 / 1.05 / 2;  // the photo camera's 5 % margin, per side

std::vector<std::uint8_t> Lzf(const std::vector<std::uint8_t>& in) {
  // Data that won't compress grows slightly under LZF, so the buffer gets an eighth more plus 64
  // bytes. lzf_compress returns 0 when the output doesn't fit.
  std::vector<std::uint8_t> out(in.size() + in.size() / 8 + 64);
  const unsigned n = lzf_compress(in.data(), unsigned(in.size()), out.data(), unsigned(out.size()));
  // The result has no header or length, so a reader must know the unpacked size by other means.
  out.resize(n);
  return out;
}

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  bool Has(const std::string& k) const { return options.count(k) != 0; }
  std::string Get(const std::string& k, const std::string& fallback = {}) const {
    auto it = options.find(k);
    return it == options.end() ? fallback : it->second;
  }
};

// Options keep their dashes as map keys, and a repeated option overwrites the earlier value. An
// option missing from flags takes the next argument as its value, whatever it looks like, so a new
// switch without a value must be listed there or it swallows what follows.
Args ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
  Args out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) == 0) {
      const bool flag = std::find(flags.begin(), flags.end(), a) != flags.end();
      // An option at the very end has nothing to take and is stored as "1", like a flag.
      if (flag || i + 1 >= args.size()) out.options[a] = "1";
      else out.options[a] = args[++i];
    } else {
      out.positional.push_back(a);
    }
  }
  return out;
}

int Build(const std::vector<std::string>& raw) {
  const Args args = ParseArgs(raw, {"--png", "--fullscreen"});
  if (args.positional.size() != 1 || !args.Has("--key") || !args.Has("--out")) {
    std::fputs("picture-kit build: needs an SVG file, --key and --out\n", stderr);
    return 2;
  }
  BuildOptions options;
  options.key = args.Get("--key");
  // std::stod throws on text that isn't a number; main catches that, prints it and exits with 1.
  if (args.Has("--world-size")) options.worldSize = std::stod(args.Get("--world-size"));
  if (args.Has("--outline-width")) options.outlineWidth = std::stod(args.Get("--outline-width"));
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  auto picture = BuildFromSvgFile(args.positional[0], options, &error);
  if (!picture) {
    std::fprintf(stderr, "picture-kit build: %s: %s\n", args.positional[0].c_str(), error.c_str());
    return 1;
  }
  // Warnings go to stderr, so stdout carries just the JSON line.
  for (const std::string& w : picture->warnings) std::fprintf(stderr, "picture-kit build: warning: %s\n", w.c_str());
  // Runs before the output folder is touched, so a failure here leaves the disk as it was.
  auto files = MakePictureFiles(*picture, args.Has("--fullscreen"), args.Has("--png"), &error);
  if (!files) {
    std::fprintf(stderr, "picture-kit build: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path out = args.Get("--out");
  // An existing folder is fine. Other failures throw and end up in main's handler.
  std::filesystem::create_directories(out);
  const std::string& key = options.key;
  // Holds pointers into files, which saves copying the bytes; files must outlive this list.
  const std::vector<std::pair<std::string, const std::vector<std::uint8_t>*>> outputs = {
      {key + ".android.asc", &files->package}, {key + ".asn", &files->numbers},
      {key + ".asi2", &files->previewV2},      {key + ".asi", &files->previewOld},
      {key + ".colored.pimp", &files->colored}, {key + ".preview.png", &files->previewPng},
      {key + ".colored.png", &files->coloredPng}};
  for (const auto& [name, bytes] : outputs) {
    // Without --png the two PNG vectors are empty and get no file.
    if (bytes->empty()) continue;
    // Files are replaced one at a time, so a failure here leaves those already written in place.
    if (!WriteFile(out / name, *bytes, &error)) {
      std::fprintf(stderr, "picture-kit build: %s\n", error.c_str());
      return 1;
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("{\"key\": \"%s\", \"pieces\": %zu, \"colours\": %zu, \"triangles\": %zu, \"package_bytes\": %zu, "
              "\"merged_slivers\": %zu, \"ms\": %.0f}\n",
              key.c_str(), picture->package.pieces.size(), picture->package.colours.size(), picture->triangles,
              files->package.size(), picture->mergedSlivers, ms);
  return 0;
}

int Info(const std::vector<std::string>& raw) {
  const Args args = ParseArgs(raw, {});
  if (args.positional.size() != 1) {
    std::fputs("picture-kit info: needs a package file\n", stderr);
    return 2;
  }
  std::string error;
  auto picture = engine::package::ReadPackageFile(args.positional[0], &error);
  if (!picture) {
    std::fprintf(stderr, "picture-kit info: %s: %s\n", args.positional[0].c_str(), error.c_str());
    return 1;
  }
  std::size_t triangles = 0, vertices = 0;
  for (const auto& m : picture->meshes) {
    triangles += m.indices.size() / 3;
    vertices += m.vertices.size();
  }
  std::printf("root \"%s\": %zu nodes, %zu pieces, %zu colours, %zu art renderers, %zu meshes, %zu vertices, "
              "%zu triangles\n",
              picture->nodes[0].name.c_str(), picture->nodes.size(), picture->pieces.size(), picture->colours.size(),
              picture->art.size(), picture->meshes.size(), vertices, triangles);
  // Pairs left with bottom and right with top, so the line shows the lower-left and the
  // upper-right corner.
  std::printf("bounds (%g, %g) - (%g, %g), 2D colliders: %s\n", picture->info.topLeft.x, picture->info.bottomRight.y,
              picture->info.bottomRight.x, picture->info.topLeft.y, picture->info.isCollider3D ? "no" : "yes");
  for (const auto& c : picture->colours)
    std::printf("  colour %s (%.3f, %.3f, %.3f)\n", c.key.c_str(), c.color.r, c.color.g, c.color.b);
  return 0;
}

}  // namespace

std::string Usage() {
  return "usage:\n"
         "  picture-kit build DRAWING.svg --key KEY --out DIR [--png] [--fullscreen]\n"
         "                    [--world-size UNITS] [--outline-width UNITS]\n"
         "      writes KEY.android.asc (package), KEY.asn (numbers), KEY.asi2 and KEY.asi\n"
         "      (previews), KEY.colored.pimp (finished picture) and, with --png, PNG looks\n"
         "  picture-kit info PACKAGE\n"
         "      checks a package and prints what it holds\n"
         "  picture-kit content --manifest FILE --content DIR --assets DIR [--host URL]\n"
         "      builds a content server folder and the shipped copies from a manifest\n";
}

// args no longer contains the command name; main has removed it.
int RunCommand(const std::string& command, const std::vector<std::string>& args) {
  if (command == "build") return Build(args);
  if (command == "info") return Info(args);
  if (command == "content") return RunContent(args);
  std::fprintf(stderr, "picture-kit: unknown command \"%s\"\n", command.c_str());
  return 2;
}

// Writes to a temporary file next to the target and then renames it, so the target doesn't appear
// half written under its final name. Being in the same folder keeps the rename within one file
// system. The folder must already exist.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  const std::filesystem::path tmp = path.string() + ".tmp";
  {
    // The inner scope closes the stream before the rename, which flushes buffered bytes; Windows
    // also may refuse to rename a file that is still open.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()))) {
      if (error) *error = "cannot write " + tmp.string();
      return false;
    }
  }
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing, so callers get false
  // and a message.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    if (error) *error = "cannot replace " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// An empty file gives an empty vector, while nullopt means the file couldn't be opened.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<BuiltPicture> BuildFromSvgFile(const std::filesystem::path& svg, const BuildOptions& options,
                                             std::string* error) {
  auto bytes = ReadFile(svg);
  if (!bytes) {
    if (error) *error = "cannot read the file";
    return std::nullopt;
  }
  // The view borrows from bytes, which stays alive until this function returns and so through
  // BuildPicture too.
  auto doc = ParseSvg(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), 0.0004, error);
  if (!doc) return std::nullopt;
  return BuildPicture(*doc, options, error);
}

// Keys are the positions 0, 1, 2 and so on in picture.numbers, so its order carries over into the
// record.
std::vector<std::uint8_t> NumbersFile(const BuiltPicture& picture) {
  colouring::NumbersModel model;
  for (std::size_t i = 0; i < picture.numbers.size(); ++i) {
    auto n = std::make_shared<colouring::NumbersModel::NumberModel>();
    n->PositionX = picture.numbers[i].x;
    n->PositionY = picture.numbers[i].y;
    n->Scale = picture.numbers[i].scale;
    n->Number = picture.numbers[i].number;
    model.Numbers.Add(std::int32_t(i), std::move(n));
  }
  return Serialization::Serialize(model);
}

// Renders the picture three times: uncoloured at 512 and 1024 pixels for the two previews,
// coloured at 768 for the finished picture. One options object serves all three, so the margin is
// shared and the size must be set before each render.
std::optional<PictureFiles> MakePictureFiles(const BuiltPicture& picture, bool fullscreen, bool withPng,
                                             std::string* error) {
  PictureFiles files;
  files.package = engine::package::WritePackage(picture.package, error);
  // An empty result counts as failure, and nothing is rendered then.
  if (files.package.empty()) return std::nullopt;
  files.numbers = NumbersFile(picture);

  PreviewOptions opt;
  opt.margin = fullscreen ? 0 : kFramedMargin;

  opt.size = 512;
  const auto v2 = RenderPreview(picture.package, PreviewLook::Uncoloured, opt);
  files.previewV2 = EncodeEtc1(v2.data(), 512, 512);

  opt.size = 1024;
  const auto old = RenderPreview(picture.package, PreviewLook::Uncoloured, opt);
  // 1024 × 1024 pixels make 256 * 256 * 8 = 524288 bytes before LZF.
  files.previewOld = Lzf(EncodeEtc1(old.data(), 1024, 1024));

  opt.size = 768;
  const auto done = RenderPreview(picture.package, PreviewLook::Coloured, opt);
  core::ImageMap map;
  // The finished picture is stored as 3 × 3 JPEG cells. kCell * kCells must equal the render size
  // of 768, which also stands as the row length in the copy loop below.
  constexpr int kCell = 256, kCells = 3;
  map.m_mapWidth = map.m_mapHeight = kCells;
  map.m_cellSize = kCell;
  map.m_totalSize = kCell * kCells;
  map.m_byteMap.resize(kCells);
  std::vector<engine::Color32> cell(std::size_t(kCell) * kCell);
  for (int row = 0; row < kCells; ++row) {
    map.m_byteMap[row].resize(kCells);
    for (int col = 0; col < kCells; ++col) {
      for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
          cell[std::size_t(y) * kCell + x] = done[std::size_t(row * kCell + y) * 768 + col * kCell + x];
      // Each cell is copied out first, since the encoder gets a tightly packed 256 × 256 image.
      // Row 1, column 2 starts at pixel 256 * 768 + 512 = 197120 of the render.
      map.m_byteMap[row][col] = engine::image::EncodeJpeg(cell.data(), kCell, kCell, 75, error);
      // One failed cell drops the whole set, so no map with a gap is returned.
      if (map.m_byteMap[row][col].empty()) return std::nullopt;
    }
  }
  files.colored = Serialization::Serialize(map);

  if (withPng) {
    // Reuses the renders from above, so the PNGs show the same pixels that went into the 512
    // preview and the JPEG cells.
    files.previewPng = engine::image::EncodePng(v2.data(), 512, 512, false, error);
    files.coloredPng = engine::image::EncodePng(done.data(), 768, 768, false, error);
  }
  return files;
}

}  // namespace kit
