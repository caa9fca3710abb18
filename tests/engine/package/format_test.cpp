// The package file: what the kit writes reads back the same; a damaged,
// truncated or oversized file is a clean failure.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "engine/package/picture_package.h"
#include "tests/support/picture_test_support.h"

namespace package_test {
namespace {

using engine::package::ParsePackage;
using engine::package::PictureData;
using engine::package::Validate;
using engine::package::WritePackage;

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

struct SectionRef {
  std::size_t entry, offset, size;
};
// The section of a tag in a written package.
SectionRef Find(const std::vector<std::uint8_t>& b, const char* tag) {
  std::uint32_t want;
  std::memcpy(&want, tag, 4);
  for (std::uint32_t i = 0; i < U32(b, 20); ++i) {
    const std::size_t e = 24 + i * 16;
    if (U32(b, e) == want) return {e, U32(b, e + 4), U32(b, e + 8)};
  }
  throw std::runtime_error(std::string("no section ") + tag);
}
void FixCrc(std::vector<std::uint8_t>& b, const SectionRef& s) {
  PutU32(b, s.entry + 12, engine::package::Crc32(std::span(b).subspan(s.offset, s.size)));
}

const PictureData& KitPicture() {
  static const PictureData picture = BuildSvg(kHitDrawing).package;
  return picture;
}

TEST(PackageFormat, KitPictureReadsBackAsWritten) {
  const kit::BuiltPicture built = BuildSvg(kHitDrawing);
  const std::vector<std::uint8_t> bytes = WritePackage(built.package);
  ASSERT_FALSE(bytes.empty());
  std::string error;
  auto back = ParsePackage(bytes, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, built.package);  // every node, mesh, triangle, polygon, colour and flag
  // The drawing's colours, each with its pieces, in first-use order.
  ASSERT_EQ(back->colours.size(), 5u);
  EXPECT_EQ(back->colours[0].key, "FFFFFF");
  EXPECT_EQ(back->colours[1].key, "FF0000");
  EXPECT_EQ(back->colours[4].key, "FFFF00");
  // Three parts of the background (around, inside the ring, inside the
  // framed square), the C, the ring, the disc, the framed square.
  EXPECT_EQ(back->pieces.size(), 7u);
  EXPECT_FALSE(back->info.isCollider3D);
  EXPECT_TRUE(back->info.rectCalculated);
  // Writing again gives the same bytes.
  EXPECT_EQ(WritePackage(*back), bytes);
}

// Makes piece 1's node a child of piece 0's and piece 0's collider: the
// tree stays depth first and every other rule holds.
void NestPieceAsCollider(PictureData& p) {
  const std::uint32_t outer = p.pieces[0].node, inner = p.pieces[1].node;
  ASSERT_LT(outer, inner);
  // Move the inner piece's subtree right behind the outer piece's node.
  std::vector<std::uint32_t> order;
  std::vector<bool> inSub(p.nodes.size(), false);
  for (std::uint32_t i = 0; i < p.nodes.size(); ++i)
    inSub[i] = i == inner || (p.nodes[i].parent != engine::package::kNone && inSub[p.nodes[i].parent]);
  for (std::uint32_t i = 0; i < p.nodes.size(); ++i) {
    if (inSub[i]) continue;
    order.push_back(i);
    if (i == outer)
      for (std::uint32_t k = 0; k < p.nodes.size(); ++k)
        if (inSub[k]) order.push_back(k);
  }
  std::vector<std::uint32_t> where(p.nodes.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) where[order[i]] = i;
  std::vector<engine::package::Node> nodes;
  for (std::uint32_t old : order) {
    engine::package::Node n = p.nodes[old];
    if (old == inner) n.parent = outer;
    if (n.parent != engine::package::kNone) n.parent = where[n.parent];
    nodes.push_back(n);
  }
  p.nodes = std::move(nodes);
  auto remap = [&](std::uint32_t& n) {
    if (n != engine::package::kNone) n = where[n];
  };
  for (auto& a : p.art) remap(a.node);
  for (auto& c : p.colours) remap(c.node);
  for (auto& piece : p.pieces) {
    remap(piece.node);
    remap(piece.colliderNode);
  }
  p.pieces[0].colliderNode = p.pieces[1].node;
}

TEST(PackageFormat, ValidateNamesTheFault) {
  struct Case {
    const char* name;
    std::function<void(PictureData&)> spoil;
    const char* fault;
  };
  const Case cases[] = {
      {"second root", [](PictureData& p) { p.nodes[3].parent = engine::package::kNone; }, "second root"},
      {"tree order", [](PictureData& p) { p.nodes.back().parent = 1; }, "depth-first"},
      {"layer", [](PictureData& p) { p.nodes[1].layer = 32; }, "layer"},
      {"nan", [](PictureData& p) { p.meshes[0].vertices[0].x = std::nanf(""); }, "not finite"},
      {"index", [](PictureData& p) { p.meshes[0].indices[0] = 1u << 30; }, "index out of range"},
      {"piece order", [](PictureData& p) { std::swap(p.pieces[0], p.pieces[1]); }, "hierarchy order"},
      {"inactive piece", [](PictureData& p) { p.nodes[p.pieces[2].node].active = false; }, "inactive"},
      {"collider parent", [](PictureData& p) { p.pieces[0].colliderNode = p.pieces[1].colliderNode; }, "not a child"},
      {"colour", [](PictureData& p) { p.pieces[0].colour = 99; }, "colour out of range"},
      {"item type", [](PictureData& p) { p.colours[0].itemType = 4; }, "item type"},
      {"ring", [](PictureData& p) { p.polygons[0].rings[0].resize(2); }, "fewer than 3"},
      {"art mesh", [](PictureData& p) { p.art[0].shapes[0].mesh = 1u << 20; }, "mesh out of range"},
      {"two renderers", [](PictureData& p) { p.art[0].node = p.pieces[0].node; }, "two renderers"},
      {"shared mesh", [](PictureData& p) { p.pieces[1].mesh = p.pieces[0].mesh; }, "mesh used twice"},
      {"shared polygon", [](PictureData& p) { p.pieces[1].polygon = p.pieces[0].polygon; }, "polygon used twice"},
      // A collider object that is itself a piece of this one (a nested piece).
      {"collider is a piece", [](PictureData& p) { NestPieceAsCollider(p); }, "collider node carries a renderer"},
      {"shared colour node", [](PictureData& p) { p.colours[1].node = p.colours[0].node; }, "two colours"},
      {"colour range", [](PictureData& p) { p.colours[0].color.g = 1e30f; }, "outside 0 to 1"},
      {"huge scale", [](PictureData& p) { p.nodes[1].scale.x = 3e38f; }, "out of range"},
      {"huge position", [](PictureData& p) { p.nodes[2].position.y = -1e9f; }, "out of range"},
      {"huge vertex", [](PictureData& p) { p.meshes[0].vertices[0].y = 1e20f; }, "vertex out of range"},
      {"huge point", [](PictureData& p) { p.polygons[0].rings[0][0].x = 1e20f; }, "point out of range"},
      {"huge bounds", [](PictureData& p) { p.info.bottomRight.x = 1e30f; }, "bounds out of range"},
  };
  ASSERT_TRUE(Validate(KitPicture()).empty()) << Validate(KitPicture());
  for (const Case& c : cases) {
    PictureData p = KitPicture();
    c.spoil(p);
    const std::string fault = Validate(p);
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
    std::string error;
    EXPECT_TRUE(WritePackage(p, &error).empty()) << c.name;
    EXPECT_EQ(error, fault) << c.name;
  }
}

TEST(PackageFormat, EveryTruncationFails) {
  const std::vector<std::uint8_t> bytes = WritePackage(KitPicture());
  for (std::size_t n = 0; n < bytes.size(); n += (n < 4096 ? 1 : 97)) {
    std::string error;
    EXPECT_FALSE(ParsePackage(std::span(bytes.data(), n), &error)) << n;
    EXPECT_FALSE(error.empty());
  }
  // A file cut short whose header is patched to match still fails: its last section runs past the end.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 100);
  PutU32(cut, 16, std::uint32_t(cut.size()));
  std::string error;
  EXPECT_FALSE(ParsePackage(cut, &error));
  EXPECT_NE(error.find("outside the file"), std::string::npos) << error;
}

TEST(PackageFormat, MutatedBytesFailOrStaySound) {
  const std::vector<std::uint8_t> bytes = WritePackage(KitPicture());
  std::mt19937 rng(1234);
  int plainFailures = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> b = bytes;
    const std::size_t at = rng() % b.size();
    b[at] ^= std::uint8_t(1 + rng() % 255);
    // Half the time the damage is hidden from the checksums, so the section
    // readers and the validation see it.
    if (round % 2) {
      for (const char* tag : {"STRS", "NODE", "MESH", "POLY", "ART ", "SHAP", "PIEC", "COLR", "PICT"}) {
        const SectionRef s = Find(bytes, tag);
        if (at >= s.offset && at < s.offset + s.size) FixCrc(b, s);
      }
    }
    auto parsed = ParsePackage(b);
    if (!parsed) {
      if (round % 2 == 0) ++plainFailures;
      continue;
    }
    EXPECT_TRUE(Validate(*parsed).empty());  // whatever reads must be sound
  }
  EXPECT_GT(plainFailures, 1400);  // without the checksum fixed, damage is found (padding aside)
}

TEST(PackageFormat, HugeCountsFailWithoutAllocating) {
  const std::vector<std::uint8_t> bytes = WritePackage(KitPicture());
  struct Case {
    const char* tag;
    std::size_t offset;  // within the section
    std::uint32_t value;
    const char* fault;
  };
  const Case cases[] = {
      {"NODE", 0, 0xFFFFFFFFu, "do not match"},
      {"STRS", 0, 0x40000000u, "do not match"},
      {"STRS", 4, 0xFFFFFFF0u, "bad end offset"},
      {"MESH", 0, 0x10000000u, "do not match"},
      {"MESH", 4, 0x00FFFFFFu, "runs past"},          // first mesh: vertex count
      {"MESH", 8, 0xFFFFFFF1u, "bad header"},         // index count not a multiple of 3
      {"POLY", 4, 0x3FFFFFFFu, "bad header"},         // ring count
      {"ART ", 12, 0xFFFFFFFFu, "shape range"},       // first renderer's first shape
      {"PIEC", 0, 0x0FFFFFFFu, "do not match"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = bytes;
    const SectionRef s = Find(b, c.tag);
    PutU32(b, s.offset + c.offset, c.value);
    FixCrc(b, s);
    std::string error;
    EXPECT_FALSE(ParsePackage(b, &error)) << c.tag << " +" << c.offset;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.tag << " +" << c.offset << ": " << error;
  }
  // A ring whose point count points past the section.
  {
    std::vector<std::uint8_t> b = bytes;
    const SectionRef s = Find(b, "POLY");
    const std::uint32_t dataOffset = U32(b, s.offset + 8);
    PutU32(b, s.offset + dataOffset, 0x7FFFFFFFu);
    FixCrc(b, s);
    std::string error;
    EXPECT_FALSE(ParsePackage(b, &error));
    EXPECT_NE(error.find("run past"), std::string::npos) << error;
  }
}

TEST(PackageFormat, SharedDataCannotMultiplyIntoHugeCopies) {
  // Thousands of objects sharing one long name: small on disk, gigabytes if
  // every object took its own copy without a limit.
  PictureData p = KitPicture();
  const std::string longName(4096, 'n');
  // Appended after the last node, under the root, so the order stays depth first.
  std::vector<engine::package::Node> extra(5000);
  for (auto& n : extra) {
    n.parent = 0;
    n.name = longName;
  }
  p.nodes.insert(p.nodes.end(), extra.begin(), extra.end());
  ASSERT_TRUE(Validate(p).empty()) << Validate(p);
  const auto bytes = WritePackage(p);
  ASSERT_FALSE(bytes.empty());
  EXPECT_LT(bytes.size(), std::size_t(2) << 20);
  std::string error;
  EXPECT_FALSE(ParsePackage(bytes, &error));
  EXPECT_NE(error.find("string budget"), std::string::npos) << error;
  // Mesh data that does not follow the records in order is refused.
  std::vector<std::uint8_t> b = WritePackage(KitPicture());
  const SectionRef mesh = Find(b, "MESH");
  PutU32(b, mesh.offset + 4 + 16 + 12, U32(b, mesh.offset + 4 + 12));  // mesh 1 points at mesh 0's data
  FixCrc(b, mesh);
  EXPECT_FALSE(ParsePackage(b, &error));
  EXPECT_NE(error.find("mesh 1: bad header"), std::string::npos) << error;
}

TEST(PackageFormat, HeaderFaults) {
  const std::vector<std::uint8_t> bytes = WritePackage(KitPicture());
  struct Case {
    std::size_t at;
    std::uint32_t value;
    const char* fault;
  };
  const Case cases[] = {{0, 0x00000000u, "not a picture package"},
                        {8, 2u, "unsupported package version 2"},
                        {12, 32u, "header size"},
                        {16, 1u, "does not match"},
                        {20, 0u, "section count"},
                        {20, 65u, "section count"},
                        {24 + 4, 2u, "outside the file"},
                        {24 + 12, 0u, "checksum"}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b = bytes;
    PutU32(b, c.at, c.value);
    std::string error;
    EXPECT_FALSE(ParsePackage(b, &error)) << c.at;
    EXPECT_NE(error.find(c.fault), std::string::npos) << c.at << ": " << error;
  }
  // A repeated tag and a missing section.
  std::vector<std::uint8_t> b = bytes;
  PutU32(b, 24 + 16, U32(b, 24));
  std::string error;
  EXPECT_FALSE(ParsePackage(b, &error));
  EXPECT_NE(error.find("repeats"), std::string::npos) << error;
  b = bytes;
  std::memcpy(b.data() + 24, "XXXX", 4);
  EXPECT_FALSE(ParsePackage(b, &error));
  EXPECT_NE(error.find("missing section STRS"), std::string::npos) << error;
}

TEST(PackageFormat, OversizedFileIsRefusedBeforeReading) {
  engine::Log::SetStderr(false);
  TempDir dir;
  const auto path = dir.path() / "huge.android.asc";
  { std::ofstream(path, std::ios::binary) << "ZELVOPKG"; }
  std::filesystem::resize_file(path, engine::package::kMaxFileSize + 1);  // sparse: nothing is written
  engine::LogCapture log;
  std::string error;
  EXPECT_FALSE(engine::package::ReadPackageFile(path.string(), &error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "huge.android.asc"));
  EXPECT_FALSE(engine::package::ReadPackageFile((dir.path() / "missing").string(), &error));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "missing"));
  engine::Log::SetStderr(true);
}

}  // namespace
}  // namespace package_test
