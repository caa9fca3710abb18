/*
 * Turns a picture held in memory into one self-contained binary file image and back. WritePackage
 * checks the picture with Validate, builds a body for each section, then lays the bodies out
 * behind a header and a table of tags, offsets, sizes and checksums. ParsePackage goes the other
 * way: it settles the header and table first, hands each section to its own parse function, and
 * ends with the same Validate, so both directions enforce one set of rules. The parse functions
 * check layout and sizes, while references between records are mostly left to Validate.
 * ReadPackageFile adds disk access and logging around ParsePackage.
 */
#include "engine/package/picture_package.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <filesystem>
#include <unordered_map>

#include "engine/log.h"
#include "engine/utf8.h"

namespace engine::package {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'Z', 'E', 'L', 'V', 'O', 'P', 'K', 'G'};
// Eight magic bytes, then four 32-bit values: version at 8, header size at 12, file size at 16 and
// section count at 20. The section table starts right after, at 24.
constexpr std::uint32_t kHeaderSize = 24;
// Tag, offset from the file start, size and CRC, four bytes each.
constexpr std::uint32_t kSectionEntrySize = 16;
// The reader compares every section with the ones before it, so this cap also bounds that work, to
// 64 * 63 / 2 = 2016 pairs.
constexpr std::uint32_t kMaxSections = 64;
constexpr std::size_t kMaxNodes = std::size_t(1) << 20;
constexpr std::size_t kMaxVertices = std::size_t(1) << 24;
// Bytes, not characters, and it holds for node names and colour keys alike.
constexpr std::size_t kMaxString = 4096;
// Names and keys are copied into every record that uses them; this bounds
// the copies whatever the sharing.
constexpr std::size_t kMaxStringBytesUsed = std::size_t(16) << 20;
// Coordinates and scales stay far inside the float range, so transforms,
// bounds and camera fits of a placed picture never overflow.
constexpr float kMaxCoordinate = 1.0e6f;

// Packs four characters so that they appear in reading order once written low byte first: "STRS"
// becomes 0x53525453, stored as 53 54 52 53. The array reference of five accepts only four
// characters plus the terminator, which is why the shorter "ART " carries a space. Being
// constexpr, the results can serve as case labels in ParsePackage.
constexpr std::uint32_t Tag(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | (std::uint32_t(std::uint8_t(s[1])) << 8) |
         (std::uint32_t(std::uint8_t(s[2])) << 16) | (std::uint32_t(std::uint8_t(s[3])) << 24);
}

constexpr std::uint32_t kStrs = Tag("STRS");
constexpr std::uint32_t kNode = Tag("NODE");
constexpr std::uint32_t kMesh = Tag("MESH");
constexpr std::uint32_t kPoly = Tag("POLY");
constexpr std::uint32_t kArt = Tag("ART ");
constexpr std::uint32_t kShap = Tag("SHAP");
constexpr std::uint32_t kPiec = Tag("PIEC");
constexpr std::uint32_t kColr = Tag("COLR");
constexpr std::uint32_t kPict = Tag("PICT");

// The record sizes must match the offsets used in both the parse functions and WritePackage;
// change all three together. A node is parent 4, name 4, active 1, layer 1, zero padding 2 and ten
// floats 40, which makes 52.
constexpr std::size_t kNodeRecord = 52;
constexpr std::size_t kMeshRecord = 16;
constexpr std::size_t kPolyRecord = 8;
constexpr std::size_t kArtRecord = 16;
constexpr std::size_t kShapeRecord = 8;
constexpr std::size_t kPieceRecord = 24;
// Node 4, key 4, four floats 16, item type 1 and three zero bytes: 28.
constexpr std::size_t kColourRecord = 28;
constexpr std::size_t kPictRecord = 28;

// Builds the table for the usual reflected CRC-32, one entry per byte value, by running eight
// single-bit steps. Entry 128 shows the idea: seven shifts bring it down to 1, and the eighth step
// turns that into 0xEDB88320.
std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

// Validate asks this before InRange or Unit only to give a more exact message, since those two
// refuse NaN and infinities as well. Rotations are the exception: being finite is the one thing
// asked of them.
bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vector2 v) { return Finite(v.x) && Finite(v.y); }
bool Finite(Vector3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const Quaternion& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }
bool Finite(const Color& c) { return Finite(c.r) && Finite(c.g) && Finite(c.b) && Finite(c.a); }

bool InRange(float v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }  // false for NaN
bool InRange(Vector2 v) { return InRange(v.x) && InRange(v.y); }
bool InRange(Vector3 v) { return InRange(v.x) && InRange(v.y) && InRange(v.z); }
// Both comparisons are false for NaN, so NaN is refused.
bool Unit(float v) { return v >= 0.0f && v <= 1.0f; }
bool Unit(const Color& c) { return Unit(c.r) && Unit(c.g) && Unit(c.b) && Unit(c.a); }

// Gives messages such as "node 3: bad name", where the number is the record's zero-based index.
std::string Fault(std::string_view what, std::size_t index, std::string_view why) {
  return std::string(what) + " " + std::to_string(index) + ": " + std::string(why);
}

// ---- writing ----

class Writer {
 public:
  void U8(std::uint8_t v) { m_bytes.push_back(v); }
  // Multi-byte values go out low byte first whatever the machine's own byte order, and Reader puts
  // them together the same way.
  void U16(std::uint16_t v) {
    U8(std::uint8_t(v));
    U8(std::uint8_t(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(std::uint8_t(v >> (8 * i)));
  }
  void F32(float f) {
    // Copies the bit pattern rather than converting the value, so a float comes back from
    // Reader::F32 bit for bit.
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Bytes(std::string_view s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }
  // Pads with zeros to the next multiple of four: a size of 170 grows to 172, and 172 stays as it
  // is.
  void Align4() {
    while (m_bytes.size() % 4) U8(0);
  }
  // Overwrites four bytes that must already have been written; it neither grows the buffer nor
  // checks the position.
  void PatchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes[at + i] = std::uint8_t(v >> (8 * i));
  }
  std::size_t size() const { return m_bytes.size(); }
  std::vector<std::uint8_t>& bytes() { return m_bytes; }

 private:
  std::vector<std::uint8_t> m_bytes;
};

// Gives each distinct string one index, in order of first use. Adding "a", "b", "a" returns 0, 1,
// 0 and stores two strings.
class StringTable {
 public:
  std::uint32_t Add(const std::string& s) {
    // The size is taken before the push below, so the index stored in the map is the position the
    // string is about to get. The two containers must keep growing together.
    auto [it, added] = m_index.try_emplace(s, std::uint32_t(m_strings.size()));
    if (added) m_strings.push_back(s);
    return it->second;
  }
  const std::vector<std::string>& strings() const { return m_strings; }

 private:
  std::unordered_map<std::string, std::uint32_t> m_index;
  std::vector<std::string> m_strings;
};

// ---- reading ----

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::size_t size() const { return m_size; }
  std::uint8_t U8(std::size_t at) const { return m_data[at]; }
  std::uint16_t U16(std::size_t at) const { return std::uint16_t(m_data[at] | (m_data[at + 1] << 8)); }
  std::uint32_t U32(std::size_t at) const {
    // Each byte is widened to unsigned before the shift, so a high byte of 0x80 or more does not
    // land in the sign bit of an int.
    return std::uint32_t(m_data[at]) | (std::uint32_t(m_data[at + 1]) << 8) |
           (std::uint32_t(m_data[at + 2]) << 16) | (std::uint32_t(m_data[at + 3]) << 24);
  }
  float F32(std::size_t at) const {
    const std::uint32_t v = U32(at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  const std::uint8_t* data() const { return m_data; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
};

struct Section {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  // Tells a section the table never listed from one that is listed with size 0. The first is
  // reported as missing, the second fails in ReadCount.
  bool present = false;
};

// Reads the count of a section of fixed records and checks that exactly
// count records fit (or at least fit, for sections with a data area).
bool ReadCount(const Reader& r, std::size_t recordSize, bool exact, std::size_t& count, std::string& error,
               std::string_view name) {
  if (r.size() < 4) {
    error = std::string(name) + ": section too short";
    return false;
  }
  count = r.U32(0);
  // Worked out in 64 bits so that a huge count cannot wrap round and seem to fit. Three nodes need
  // 4 + 3 * 52 = 160 bytes. Once this check has passed, count is bounded by the section's real
  // size, which is what lets callers reserve or resize by it.
  const std::uint64_t need = 4 + std::uint64_t(count) * recordSize;
  if (need > r.size() || (exact && need != r.size())) {
    error = std::string(name) + ": " + std::to_string(count) + " records do not match the section size " +
            std::to_string(r.size());
    return false;
  }
  return true;
}

// The section holds the count, one end offset per string and then the text run together; each
// string starts where the previous one ended. "ab" and "cde" are stored as ends 2 and 5 followed
// by "abcde". Offsets count from the start of the text, not of the section.
bool ParseStrings(const Reader& r, std::vector<std::string>& out, std::string& error) {
  std::size_t count;
  if (!ReadCount(r, 4, false, count, error, "STRS")) return false;
  const std::size_t base = 4 + count * 4;
  const std::size_t dataSize = r.size() - base;
  out.reserve(count);
  std::size_t start = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = r.U32(4 + 4 * i);
    // The first test has to come before the subtraction, which is unsigned and would wrap if the
    // end lay before the start. Equal offsets are fine and give an empty string.
    if (end < start || end > dataSize || end - start > kMaxString) {
      error = Fault("string", i, "bad end offset");
      return false;
    }
    std::string s(reinterpret_cast<const char*>(r.data() + base + start), end - start);
    if (!utf8::Valid(s)) {
      error = Fault("string", i, "not valid UTF-8");
      return false;
    }
    out.push_back(std::move(s));
    start = end;
  }
  // With no strings start is still 0, so the text area must be empty then too.
  if (start != dataSize) {
    error = "STRS: data area has trailing bytes";
    return false;
  }
  return true;
}

// Copies a string out and charges its length to a budget that ParsePackage shares between node
// names and colour keys. The budget of 16 MiB allows 4096 uses of a string of the full 4096 bytes.
// On failure neither out nor budget changes.
bool StringAt(const std::vector<std::string>& strings, std::uint32_t index, std::string& out, std::size_t& budget) {
  if (index >= strings.size() || strings[index].size() > budget) return false;
  budget -= strings[index].size();
  out = strings[index];
  return true;
}

bool ParseNodes(const Reader& r, const std::vector<std::string>& strings, std::vector<Node>& out,
                std::size_t& budget, std::string& error) {
  std::size_t count;
  if (!ReadCount(r, kNodeRecord, true, count, error, "NODE")) return false;
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + i * kNodeRecord;
    Node& n = out[i];
    // Taken as it stands; Validate later checks that it names an earlier node on the current path.
    n.parent = r.U32(at);
    if (!StringAt(strings, r.U32(at + 4), n.name, budget)) {
      error = Fault("node", i, "name out of range or over the string budget");
      return false;
    }
    const std::uint8_t active = r.U8(at + 8);
    // The active byte must be exactly 0 or 1 and the two padding bytes zero, which is what
    // WritePackage puts there.
    if (active > 1 || r.U16(at + 10) != 0) {
      error = Fault("node", i, "bad flags");
      return false;
    }
    n.active = active == 1;
    n.layer = r.U8(at + 9);
    n.position = {r.F32(at + 12), r.F32(at + 16), r.F32(at + 20)};
    n.rotation = {r.F32(at + 24), r.F32(at + 28), r.F32(at + 32), r.F32(at + 36)};
    n.scale = {r.F32(at + 40), r.F32(at + 44), r.F32(at + 48)};
  }
  return true;
}

bool ParseMeshes(const Reader& r, std::vector<MeshData>& out, std::string& error) {
  std::size_t count;
  if (!ReadCount(r, kMeshRecord, false, count, error, "MESH")) return false;
  out.resize(count);
  // The meshes' data follow the records one after another, each mesh's
  // right after the previous one's, to the end of the section.
  std::uint64_t expected = 4 + count * kMeshRecord;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + i * kMeshRecord;
    // Counts and offset are widened to 64 bits so that the products and sums below cannot wrap.
    const std::uint64_t vertexCount = r.U32(at);
    const std::uint64_t indexCount = r.U32(at + 4);
    const std::uint32_t flags = r.U32(at + 8);
    const std::uint64_t offset = r.U32(at + 12);
    // Demanding the expected offset leaves no gaps or overlaps between the data of two meshes. The
    // offset counts from the start of the section.
    if (flags > 1 || offset != expected || vertexCount > kMaxVertices || indexCount % 3) {
      error = Fault("mesh", i, "bad header");
      return false;
    }
    const bool colours = flags & 1;
    // Positions, optional colours, then indices. Four vertices with colours and six indices take
    // 32 + 16 + 24 = 72 bytes.
    const std::uint64_t bytes = vertexCount * 8 + (colours ? vertexCount * 4 : 0) + indexCount * 4;
    // Must come before the resizes below, so that a false count cannot ask for more memory than
    // the section could fill.
    if (offset + bytes > r.size()) {
      error = Fault("mesh", i, "data runs past the section");
      return false;
    }
    MeshData& m = out[i];
    std::size_t p = offset;
    m.vertices.resize(vertexCount);
    for (auto& v : m.vertices) {
      v = {r.F32(p), r.F32(p + 4)};
      p += 8;
    }
    if (colours) {
      m.colors.resize(vertexCount);
      for (auto& c : m.colors) {
        c = {r.U8(p), r.U8(p + 1), r.U8(p + 2), r.U8(p + 3)};
        p += 4;
      }
    }
    m.indices.resize(indexCount);
    for (auto& idx : m.indices) {
      // Index values are not compared with the vertex count here; Validate does that.
      idx = r.U32(p);
      p += 4;
    }
    expected = p;
  }
  if (expected != r.size()) {
    error = "MESH: data area does not end with the last mesh";
    return false;
  }
  return true;
}

// Each record gives a ring count and an offset; at that offset lie the ring sizes, then the points
// of all rings in turn. A single polygon with rings of 4 and 3 points has its data at 4 + 8 = 12,
// followed by 8 bytes of sizes and 56 of points, so the section ends at 76.
bool ParsePolygons(const Reader& r, std::vector<PolygonData>& out, std::string& error) {
  std::size_t count;
  if (!ReadCount(r, kPolyRecord, false, count, error, "POLY")) return false;
  out.resize(count);
  std::uint64_t expected = 4 + count * kPolyRecord;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + i * kPolyRecord;
    const std::uint64_t ringCount = r.U32(at);
    const std::uint64_t offset = r.U32(at + 4);
    // Confirms that the table of ring sizes fits before the loop below reads it.
    if (ringCount == 0 || offset != expected || offset + ringCount * 4 > r.size()) {
      error = Fault("polygon", i, "bad header");
      return false;
    }
    std::uint64_t points = 0;
    // The sum is kept in 64 bits, and the total is checked against the section before any ring is
    // allocated.
    for (std::uint64_t k = 0; k < ringCount; ++k) points += r.U32(offset + 4 * k);
    if (offset + ringCount * 4 + points * 8 > r.size()) {
      error = Fault("polygon", i, "points run past the section");
      return false;
    }
    PolygonData& poly = out[i];
    poly.rings.resize(ringCount);
    std::size_t p = offset + ringCount * 4;
    for (std::uint64_t k = 0; k < ringCount; ++k) {
      auto& ring = poly.rings[k];
      ring.resize(r.U32(offset + 4 * k));
      for (auto& v : ring) {
        v = {r.F32(p), r.F32(p + 4)};
        p += 8;
      }
    }
    expected = p;
  }
  if (expected != r.size()) {
    error = "POLY: data area does not end with the last polygon";
    return false;
  }
  return true;
}

// Reads the shapes of all renderers as one flat list, which ParseArt then cuts into runs. It
// therefore has to run first.
bool ParseShapes(const Reader& r, std::vector<ArtShape>& out, std::string& error) {
  std::size_t count;
  if (!ReadCount(r, kShapeRecord, true, count, error, "SHAP")) return false;
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + i * kShapeRecord;
    out[i] = {r.U32(at), {r.U8(at + 4), r.U8(at + 5), r.U8(at + 6), r.U8(at + 7)}};
  }
  return true;
}

bool ParseArt(const Reader& r, const std::vector<ArtShape>& shapes, std::vector<ArtData>& out, std::string& error) {
  std::size_t count;
  if (!ReadCount(r, kArtRecord, true, count, error, "ART")) return false;
  out.resize(count);
  std::uint64_t nextShape = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + i * kArtRecord;
    const std::uint8_t list = r.U8(at + 4);
    // The upper limit of 2 is what makes the cast to ArtList below land on a checked value.
    if (list > 2 || r.U8(at + 5) || r.U8(at + 6) || r.U8(at + 7)) {
      error = Fault("art", i, "bad list");
      return false;
    }
    const std::uint64_t first = r.U32(at + 8), n = r.U32(at + 12);
    // Each renderer owns the next run of shapes.
    if (first != nextShape || first + n > shapes.size()) {
      error = Fault("art", i, "shape range out of order or out of range");
      return false;
    }
    // With five shapes, runs of (first 0, count 2) and (first 2, count 3) are accepted and leave
    // this at 5. A renderer with no shapes is accepted too, as long as its first equals the
    // current position.
    nextShape = first + n;
    out[i].node = r.U32(at);
    out[i].list = ArtList(list);
    out[i].shapes.assign(shapes.begin() + std::ptrdiff_t(first), shapes.begin() + std::ptrdiff_t(first + n));
  }
  if (nextShape != shapes.size()) {
    error = "SHAP: shapes not used by any renderer";
    return false;
  }
  return true;
}

bool ParsePieces(const Reader& r, std::vector<PieceData>& out, std::string& error) {
  std::size_t count;
  if (!ReadCount(r, kPieceRecord, true, count, error, "PIEC")) return false;
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + i * kPieceRecord;
    const std::uint32_t flags = r.U32(at + 20);
    if (flags > 1) {
      error = Fault("piece", i, "bad flags");
      return false;
    }
    // Field order is node, mesh, colour, collider node, polygon. The last two are kNone for a
    // piece without a collider; Validate checks all five.
    out[i] = {r.U32(at), r.U32(at + 4), r.U32(at + 8), r.U32(at + 12), r.U32(at + 16), flags == 1};
  }
  return true;
}

bool ParseColours(const Reader& r, const std::vector<std::string>& strings, std::vector<ColourData>& out,
                  std::size_t& budget, std::string& error) {
  std::size_t count;
  if (!ReadCount(r, kColourRecord, true, count, error, "COLR")) return false;
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 4 + i * kColourRecord;
    ColourData& c = out[i];
    c.node = r.U32(at);
    if (!StringAt(strings, r.U32(at + 4), c.key, budget)) {
      error = Fault("colour", i, "key out of range or over the string budget");
      return false;
    }
    c.color = {r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20)};
    c.itemType = r.U8(at + 24);
    if (r.U8(at + 25) || r.U8(at + 26) || r.U8(at + 27)) {
      error = Fault("colour", i, "reserved bytes set");
      return false;
    }
  }
  return true;
}

bool ParsePicture(const Reader& r, PictureInfo& info, std::string& error) {
  std::size_t count;
  if (!ReadCount(r, kPictRecord, true, count, error, "PICT")) return false;
  // ReadCount alone would accept a count of 0 or 2 in a section of matching size.
  if (count != 1) {
    error = "PICT: expected one record";
    return false;
  }
  // The record begins right after the four-byte count, so all offsets here are its own plus 4.
  const std::uint32_t flags = r.U32(4);
  if (flags > 3) {
    error = "PICT: bad flags";
    return false;
  }
  info.isCollider3D = flags & 1;
  info.rectCalculated = flags & 2;
  info.topLeft = {r.F32(8), r.F32(12)};
  info.bottomRight = {r.F32(16), r.F32(20)};
  info.center = {r.F32(24), r.F32(28)};
  return true;
}

}  // namespace

// The table is made on the first call; initialising a function-local static is thread-safe in C++,
// so packages may be parsed on several threads at once. Empty input gives 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  static const auto table = MakeCrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Returns the first fault found, or an empty string for a sound picture. The nodes have to be
// checked first, because the later loops use the node count and activeInHierarchy. Limits the
// parser has already applied are repeated here, since WritePackage passes in data that never went
// through it.
std::string Validate(const PictureData& p) {
  if (p.nodes.empty()) return "the picture has no nodes";
  if (p.nodes.size() > kMaxNodes) return "too many nodes";
  // Depth-first order: every node's parent is on the path from the root to
  // the previous node.
  std::vector<std::uint32_t> path;
  // A node counts as active only if it and every ancestor are. Parents come before children, so
  // one forward pass is enough.
  std::vector<bool> activeInHierarchy(p.nodes.size());
  for (std::size_t i = 0; i < p.nodes.size(); ++i) {
    const Node& n = p.nodes[i];
    if (n.layer >= 32) return Fault("node", i, "layer out of range");
    if (!Finite(n.position) || !Finite(n.rotation) || !Finite(n.scale)) return Fault("node", i, "not a finite transform");
    if (!InRange(n.position) || !InRange(n.scale)) return Fault("node", i, "position or scale out of range");
    if (n.name.size() > kMaxString || !utf8::Valid(n.name)) return Fault("node", i, "bad name");
    if (i == 0) {
      if (n.parent != kNone) return "node 0 must be the root";
      path.push_back(0);
      activeInHierarchy[0] = n.active;
      continue;
    }
    if (n.parent == kNone) return Fault("node", i, "a second root");
    while (!path.empty() && path.back() != n.parent) path.pop_back();
    // With parents none, 0, 1, 0 the path goes [0], [0 1], [0 1 2], then drops back to [0] and
    // becomes [0 3]. A node 4 with parent 1 would now empty the path and fail, because that branch
    // is closed. Passing this test also proves that the parent's index is below i, which the
    // lookup of activeInHierarchy relies on.
    if (path.empty()) return Fault("node", i, "not in depth-first order");
    path.push_back(std::uint32_t(i));
    activeInHierarchy[i] = activeInHierarchy[n.parent] && n.active;
  }
  for (std::size_t i = 0; i < p.meshes.size(); ++i) {
    const MeshData& m = p.meshes[i];
    if (m.vertices.size() > kMaxVertices) return Fault("mesh", i, "too many vertices");
    // Colours are all or nothing: none, or one for each vertex.
    if (!m.colors.empty() && m.colors.size() != m.vertices.size()) return Fault("mesh", i, "colour count");
    if (m.indices.size() % 3) return Fault("mesh", i, "index count not a multiple of 3");
    for (const Vector2& v : m.vertices) {
      if (!Finite(v)) return Fault("mesh", i, "vertex not finite");
      if (!InRange(v)) return Fault("mesh", i, "vertex out of range");
    }
    for (std::uint32_t idx : m.indices)
      if (idx >= m.vertices.size()) return Fault("mesh", i, "index out of range");
  }
  for (std::size_t i = 0; i < p.polygons.size(); ++i) {
    const PolygonData& poly = p.polygons[i];
    if (poly.rings.empty()) return Fault("polygon", i, "no rings");
    for (const auto& ring : poly.rings) {
      if (ring.size() < 3) return Fault("polygon", i, "ring of fewer than 3 points");
      for (const Vector2& v : ring) {
        if (!Finite(v)) return Fault("polygon", i, "point not finite");
        if (!InRange(v)) return Fault("polygon", i, "point out of range");
      }
    }
  }
  // Each mesh and each polygon serves one shape or one piece: building the
  // objects copies them, so sharing could make the copies far larger than
  // the file.
  std::vector<bool> meshUsed(p.meshes.size(), false), polygonUsed(p.polygons.size(), false);
  // Claims a mesh for one user and fails if it is out of range or already taken. Art and pieces
  // share the record, so a mesh cannot serve one of each either.
  auto useMesh = [&](std::uint32_t m) -> bool {
    if (m >= meshUsed.size() || meshUsed[m]) return false;
    meshUsed[m] = true;
    return true;
  };
  // Marks the nodes that draw. Art fills it first and pieces add to it, which keeps a node to a
  // single renderer of either kind.
  std::vector<bool> carries(p.nodes.size(), false);
  for (std::size_t i = 0; i < p.art.size(); ++i) {
    const ArtData& a = p.art[i];
    if (a.node >= p.nodes.size()) return Fault("art", i, "node out of range");
    for (const ArtShape& shape : a.shapes) {
      if (shape.mesh >= p.meshes.size()) return Fault("art", i, "shape mesh out of range");
      if (!useMesh(shape.mesh)) return Fault("art", i, "shape mesh used twice");
    }
    if (std::uint8_t(a.list) > 2) return Fault("art", i, "bad list");
    if (carries[a.node]) return Fault("art", i, "node carries two renderers");
    carries[a.node] = true;
  }
  std::uint32_t lastNode = 0;
  for (std::size_t i = 0; i < p.pieces.size(); ++i) {
    const PieceData& c = p.pieces[i];
    if (c.node >= p.nodes.size() || c.node == 0) return Fault("piece", i, "node out of range");
    // Strictly rising node indices follow the depth-first order and also rule out two pieces on
    // one node. Since lastNode starts at 0, the root is excluded here as well.
    if (c.node <= lastNode) return Fault("piece", i, "pieces out of hierarchy order");
    lastNode = c.node;
    if (!activeInHierarchy[c.node]) return Fault("piece", i, "inactive piece");
    if (carries[c.node]) return Fault("piece", i, "node carries two renderers");
    carries[c.node] = true;
    if (c.mesh >= p.meshes.size()) return Fault("piece", i, "mesh out of range");
    if (!useMesh(c.mesh)) return Fault("piece", i, "mesh used twice");
    // Unlike a mesh or a polygon, a colour may be named by several pieces.
    if (c.colour >= p.colours.size()) return Fault("piece", i, "colour out of range");
    // Collider node and polygon must be both given or both kNone.
    if ((c.colliderNode == kNone) != (c.polygon == kNone)) return Fault("piece", i, "collider without polygon");
    if (c.colliderNode != kNone) {
      if (c.colliderNode >= p.nodes.size() || p.nodes[c.colliderNode].parent != c.node)
        return Fault("piece", i, "collider node is not a child of the piece");
      if (c.polygon >= p.polygons.size()) return Fault("piece", i, "polygon out of range");
      if (polygonUsed[c.polygon]) return Fault("piece", i, "polygon used twice");
      polygonUsed[c.polygon] = true;
    }
  }
  // A collider object is a plain child: one that also draws would make a
  // nested piece or the art answer for this piece's taps.
  for (std::size_t i = 0; i < p.pieces.size(); ++i) {
    // Needs its own pass after the loop above. A collider node comes later in the order than its
    // piece, so a later piece could still mark it as drawing.
    const std::uint32_t collider = p.pieces[i].colliderNode;
    if (collider != kNone && carries[collider]) return Fault("piece", i, "collider node carries a renderer");
  }
  // Kept apart from carries, because a node may both draw and hold a colour.
  std::vector<bool> carriesColour(p.nodes.size(), false);
  for (std::size_t i = 0; i < p.colours.size(); ++i) {
    const ColourData& c = p.colours[i];
    if (c.node >= p.nodes.size()) return Fault("colour", i, "node out of range");
    if (carriesColour[c.node]) return Fault("colour", i, "node carries two colours");
    carriesColour[c.node] = true;
    if (c.key.size() > kMaxString || !utf8::Valid(c.key)) return Fault("colour", i, "bad key");
    if (!Finite(c.color)) return Fault("colour", i, "colour not finite");
    if (!Unit(c.color)) return Fault("colour", i, "colour outside 0 to 1");
    if (c.itemType > 3) return Fault("colour", i, "bad item type");
  }
  const PictureInfo& info = p.info;
  if (!Finite(info.topLeft) || !Finite(info.bottomRight) || !Finite(info.center)) return "picture bounds not finite";
  if (!InRange(info.topLeft) || !InRange(info.bottomRight) || !InRange(info.center))
    return "picture bounds out of range";
  return {};
}

// Returns the whole file as bytes, or an empty vector on failure with the reason in error when
// that is given. On success error is left untouched.
std::vector<std::uint8_t> WritePackage(const PictureData& p, std::string* error) {
  if (std::string fault = Validate(p); !fault.empty()) {
    if (error) *error = fault;
    return {};
  }
  StringTable strings;
  std::vector<std::uint32_t> nodeNames, colourKeys;
  // All strings are collected before any section is written, because the string section comes
  // first and needs the complete table. A name equal to a key shares its entry.
  for (const Node& n : p.nodes) nodeNames.push_back(strings.Add(n.name));
  for (const ColourData& c : p.colours) colourKeys.push_back(strings.Add(c.key));

  struct Built {
    std::uint32_t tag;
    Writer w;
  };
  std::vector<Built> sections;
  // The returned reference lasts only until the next call, since growing the vector may move the
  // writers. Finish one section before beginning the next.
  auto begin = [&](std::uint32_t tag) -> Writer& {
    sections.push_back({tag, {}});
    return sections.back().w;
  };

  {
    Writer& w = begin(kStrs);
    w.U32(std::uint32_t(strings.strings().size()));
    std::uint32_t end = 0;
    for (const auto& s : strings.strings()) {
      end += std::uint32_t(s.size());
      w.U32(end);
    }
    for (const auto& s : strings.strings()) w.Bytes(s);
  }
  {
    Writer& w = begin(kNode);
    w.U32(std::uint32_t(p.nodes.size()));
    for (std::size_t i = 0; i < p.nodes.size(); ++i) {
      const Node& n = p.nodes[i];
      w.U32(n.parent);
      w.U32(nodeNames[i]);
      w.U8(n.active ? 1 : 0);
      w.U8(n.layer);
      w.U16(0);
      for (float f : {n.position.x, n.position.y, n.position.z, n.rotation.x, n.rotation.y, n.rotation.z,
                      n.rotation.w, n.scale.x, n.scale.y, n.scale.z})
        w.F32(f);
    }
  }
  {
    Writer& w = begin(kMesh);
    w.U32(std::uint32_t(p.meshes.size()));
    // Offsets count from the start of the section. For two meshes the data begin at 4 + 2 * 16 =
    // 36; if the first has three vertices, no colours and three indices, it takes 24 + 12 = 36
    // bytes and the second starts at 72.
    std::uint32_t offset = std::uint32_t(4 + p.meshes.size() * kMeshRecord);
    for (const MeshData& m : p.meshes) {
      w.U32(std::uint32_t(m.vertices.size()));
      w.U32(std::uint32_t(m.indices.size()));
      w.U32(m.colors.empty() ? 0 : 1);
      w.U32(offset);
      // Must add up exactly what the loop below writes for this mesh, as ParseMeshes refuses an
      // offset that is off by even one byte.
      offset += std::uint32_t(m.vertices.size() * 8 + m.colors.size() * 4 + m.indices.size() * 4);
    }
    for (const MeshData& m : p.meshes) {
      for (const Vector2& v : m.vertices) {
        w.F32(v.x);
        w.F32(v.y);
      }
      for (const Color32& c : m.colors) {
        w.U8(c.r);
        w.U8(c.g);
        w.U8(c.b);
        w.U8(c.a);
      }
      for (std::uint32_t idx : m.indices) w.U32(idx);
    }
  }
  {
    Writer& w = begin(kPoly);
    w.U32(std::uint32_t(p.polygons.size()));
    std::uint32_t offset = std::uint32_t(4 + p.polygons.size() * kPolyRecord);
    for (const PolygonData& poly : p.polygons) {
      w.U32(std::uint32_t(poly.rings.size()));
      w.U32(offset);
      // Four bytes for each ring's size, then eight for each point, in the order the loops below
      // write them.
      offset += std::uint32_t(poly.rings.size() * 4);
      for (const auto& ring : poly.rings) offset += std::uint32_t(ring.size() * 8);
    }
    for (const PolygonData& poly : p.polygons) {
      for (const auto& ring : poly.rings) w.U32(std::uint32_t(ring.size()));
      for (const auto& ring : poly.rings)
        for (const Vector2& v : ring) {
          w.F32(v.x);
          w.F32(v.y);
        }
    }
  }
  {
    Writer& w = begin(kArt);
    w.U32(std::uint32_t(p.art.size()));
    std::uint32_t first = 0;
    for (const ArtData& a : p.art) {
      w.U32(a.node);
      w.U8(std::uint8_t(a.list));
      w.U8(0);
      w.U8(0);
      w.U8(0);
      w.U32(first);
      w.U32(std::uint32_t(a.shapes.size()));
      first += std::uint32_t(a.shapes.size());
    }
    // From here on w may no longer point at a live writer, so the art section must be complete. By
    // now first has become the total number of shapes and serves as this section's count.
    Writer& sw = begin(kShap);
    sw.U32(first);
    for (const ArtData& a : p.art)
      for (const ArtShape& shape : a.shapes) {
        sw.U32(shape.mesh);
        sw.U8(shape.fill.r);
        sw.U8(shape.fill.g);
        sw.U8(shape.fill.b);
        sw.U8(shape.fill.a);
      }
  }
  {
    Writer& w = begin(kPiec);
    w.U32(std::uint32_t(p.pieces.size()));
    for (const PieceData& c : p.pieces) {
      w.U32(c.node);
      w.U32(c.mesh);
      w.U32(c.colour);
      w.U32(c.colliderNode);
      w.U32(c.polygon);
      w.U32(c.meshCollider ? 1 : 0);
    }
  }
  {
    Writer& w = begin(kColr);
    w.U32(std::uint32_t(p.colours.size()));
    for (std::size_t i = 0; i < p.colours.size(); ++i) {
      const ColourData& c = p.colours[i];
      w.U32(c.node);
      w.U32(colourKeys[i]);
      for (float f : {c.color.r, c.color.g, c.color.b, c.color.a}) w.F32(f);
      w.U8(c.itemType);
      w.U8(0);
      w.U8(0);
      w.U8(0);
    }
  }
  {
    Writer& w = begin(kPict);
    w.U32(1);
    // Bit 0 is isCollider3D and bit 1 is rectCalculated, so both set gives 3, the largest value
    // ParsePicture accepts.
    w.U32((p.info.isCollider3D ? 1u : 0u) | (p.info.rectCalculated ? 2u : 0u));
    for (float f : {p.info.topLeft.x, p.info.topLeft.y, p.info.bottomRight.x, p.info.bottomRight.y,
                    p.info.center.x, p.info.center.y})
      w.F32(f);
  }

  Writer out;
  for (std::uint8_t b : kMagic) out.U8(b);
  out.U32(kFormatVersion);
  out.U32(kHeaderSize);
  const std::size_t fileSizeAt = out.size();
  // Stands in until the final size is known and is patched at the end.
  out.U32(0);
  out.U32(std::uint32_t(sections.size()));
  const std::size_t tableAt = out.size();
  // Reserves the whole table ahead of the bodies, because PatchU32 can only fill bytes that exist.
  // With nine sections the first body starts at 24 + 9 * 16 = 168.
  for (std::size_t i = 0; i < sections.size(); ++i)
    for (int k = 0; k < 4; ++k) out.U32(0);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // ParsePackage refuses a section whose offset is not a multiple of 4. The padding belongs to
    // no section: it counts towards the file size but not towards any section's size or checksum.
    out.Align4();
    auto& bytes = sections[i].w.bytes();
    const std::size_t offset = out.size();
    if (offset + bytes.size() > kMaxFileSize) {
      if (error) *error = "the package would exceed the largest file size";
      return {};
    }
    out.bytes().insert(out.bytes().end(), bytes.begin(), bytes.end());
    const std::size_t entry = tableAt + i * kSectionEntrySize;
    out.PatchU32(entry, sections[i].tag);
    out.PatchU32(entry + 4, std::uint32_t(offset));
    out.PatchU32(entry + 8, std::uint32_t(bytes.size()));
    out.PatchU32(entry + 12, Crc32(bytes));
  }
  out.PatchU32(fileSizeAt, std::uint32_t(out.size()));
  // The accessor returns a reference, so without the move the whole file would be copied.
  return std::move(out.bytes());
}

// Returns the picture, or nullopt with the reason in errorOut when that is given; a success leaves
// errorOut alone. Nothing is logged here.
std::optional<PictureData> ParsePackage(std::span<const std::uint8_t> bytes, std::string* errorOut) {
  std::string error;
  auto fail = [&](std::string why) -> std::optional<PictureData> {
    if (errorOut) *errorOut = std::move(why);
    return std::nullopt;
  };
  // Comes first because the comparison and the fixed header offsets below read up to byte 24
  // without further checks.
  if (bytes.size() < kHeaderSize) return fail("file too short for a package header");
  if (bytes.size() > kMaxFileSize) return fail("file larger than a package may be");
  const Reader file(bytes.data(), bytes.size());
  if (std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) return fail("not a picture package");
  if (file.U32(8) != kFormatVersion) return fail("unsupported package version " + std::to_string(file.U32(8)));
  if (file.U32(12) != kHeaderSize) return fail("bad header size");
  // The size must match exactly, so extra bytes at the end are refused just like a truncated file.
  if (file.U32(16) != bytes.size())
    return fail("file size " + std::to_string(bytes.size()) + " does not match the header's " +
                std::to_string(file.U32(16)) + " (truncated?)");
  const std::uint32_t sectionCount = file.U32(20);
  if (sectionCount == 0 || sectionCount > kMaxSections) return fail("bad section count");
  const std::uint64_t tableEnd = kHeaderSize + std::uint64_t(sectionCount) * kSectionEntrySize;
  if (tableEnd > bytes.size()) return fail("section table runs past the file");

  struct Entry {
    std::uint32_t tag, offset, size;
  };
  std::vector<Entry> entries;
  Section strs, node, mesh, poly, art, shap, piec, colr, pict;
  // Gives null for an unknown tag. Such a section must still lie inside the file, overlap nothing
  // and match its checksum, but its content is then ignored.
  auto slot = [&](std::uint32_t tag) -> Section* {
    switch (tag) {
      case kStrs: return &strs;
      case kNode: return &node;
      case kMesh: return &mesh;
      case kPoly: return &poly;
      case kArt: return &art;
      case kShap: return &shap;
      case kPiec: return &piec;
      case kColr: return &colr;
      case kPict: return &pict;
      default: return nullptr;
    }
  };
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const std::size_t at = kHeaderSize + std::size_t(i) * kSectionEntrySize;
    const Entry e{file.U32(at), file.U32(at + 4), file.U32(at + 8)};
    if (e.offset % 4 || e.offset < tableEnd || std::uint64_t(e.offset) + e.size > bytes.size())
      return fail("section " + std::to_string(i) + " lies outside the file");
    for (const Entry& o : entries) {
      if (o.tag == e.tag) return fail("section " + std::to_string(i) + " repeats a tag");
      // The ranges are half-open, so sections may touch: 168 to 200 and 200 to 240 do not overlap.
      // The sums are in 64 bits so that they cannot wrap.
      if (e.offset < std::uint64_t(o.offset) + o.size && o.offset < std::uint64_t(e.offset) + e.size)
        return fail("sections overlap");
    }
    // The range check above must come first, as subspan requires the range to lie inside the file.
    if (Crc32(bytes.subspan(e.offset, e.size)) != file.U32(at + 12))
      return fail("section " + std::to_string(i) + " fails its checksum (corrupt file)");
    entries.push_back(e);
    if (Section* s = slot(e.tag)) *s = {e.offset, e.size, true};
  }
  for (const auto& [s, name] : {std::pair{&strs, "STRS"}, {&node, "NODE"}, {&mesh, "MESH"}, {&poly, "POLY"},
                                {&art, "ART"}, {&shap, "SHAP"}, {&piec, "PIEC"}, {&colr, "COLR"}, {&pict, "PICT"}})
    if (!s->present) return fail(std::string("missing section ") + name);

  // Each parse function sees only its own section, so the offsets it reads count from that
  // section's start.
  auto sub = [&](const Section& s) { return Reader(bytes.data() + s.offset, s.size); };
  PictureData picture;
  std::vector<std::string> strings;
  std::vector<ArtShape> shapes;
  std::size_t budget = kMaxStringBytesUsed;
  // The chain stops at the first failure, and its order matters: strings come before the nodes and
  // colours that name them, and shapes before the art that divides them up.
  if (!ParseStrings(sub(strs), strings, error) || !ParseNodes(sub(node), strings, picture.nodes, budget, error) ||
      !ParseMeshes(sub(mesh), picture.meshes, error) || !ParsePolygons(sub(poly), picture.polygons, error) ||
      !ParseShapes(sub(shap), shapes, error) || !ParseArt(sub(art), shapes, picture.art, error) || !ParsePieces(sub(piec), picture.pieces, error) ||
      !ParseColours(sub(colr), strings, picture.colours, budget, error) || !ParsePicture(sub(pict), picture.info, error))
    return fail(std::move(error));
  // Only now are the references between records checked, since they need all sections in place.
  if (std::string fault = Validate(picture); !fault.empty()) return fail(std::move(fault));
  return picture;
}

// Unlike ParsePackage it logs each failure, and it always writes errorOut when given, which leaves
// an empty string after a success.
std::optional<PictureData> ReadPackageFile(const std::string& path, std::string* errorOut) {
  std::string error;
  std::optional<PictureData> result;
  std::error_code ec;
  // The overload with an error code reports a missing or unreadable path through ec instead of
  // throwing.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot read: " + ec.message();
  } else if (size > kMaxFileSize) {
    error = "file larger than a package may be";
  } else {
    std::ifstream in(path, std::ios::binary);
    // The size has been checked against the limit before this allocation.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A read that comes up short sets the stream's fail state, so a file that shrank since its
    // size was taken is reported here and not parsed in part.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
      error = "cannot read the file";
    else
      result = ParsePackage(bytes, &error);
  }
  if (!result) Log::Error("Picture package " + path + ": " + error);
  if (errorOut) *errorOut = error;
  return result;
}

}  // namespace engine::package
