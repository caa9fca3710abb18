#pragma once
// A picture package as plain data: the object tree, meshes, polygon outlines,
// vector art, pieces, colours and the picture flags. The file form is in
// docs/package-format.md. Writing and parsing are pure functions, safe on
// pool threads; nothing here touches scene objects.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/render/color.h"

namespace engine::package {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::size_t kMaxFileSize = std::size_t(512) << 20;

struct Node {
  std::uint32_t parent = kNone;  // kNone only for the root (node 0)
  std::string name;
  bool active = true;
  std::uint8_t layer = 0;
  Vector3 position;
  Quaternion rotation;
  Vector3 scale = Vector3::one();

  friend bool operator==(const Node&, const Node&) = default;
};

struct MeshData {
  std::vector<Vector2> vertices;
  std::vector<Color32> colors;  // empty, or one per vertex
  std::vector<std::uint32_t> indices;

  friend bool operator==(const MeshData&, const MeshData&) = default;
};

// Ring 0 is the outer boundary (counter-clockwise), the others holes.
struct PolygonData {
  std::vector<std::vector<Vector2>> rings;

  friend bool operator==(const PolygonData&, const PolygonData&) = default;
};

enum class ArtList : std::uint8_t { ByDepth = 0, Colored = 1, Border = 2 };

// One filled shape of vector art: a mesh drawn in one colour.
struct ArtShape {
  std::uint32_t mesh = kNone;
  Color32 fill{255, 255, 255, 255};

  friend bool operator==(const ArtShape&, const ArtShape&) = default;
};

// A vector-art renderer: its shapes in drawing order (one layer).
struct ArtData {
  std::uint32_t node = kNone;
  ArtList list = ArtList::ByDepth;
  std::vector<ArtShape> shapes;

  friend bool operator==(const ArtData&, const ArtData&) = default;
};

struct PieceData {
  std::uint32_t node = kNone;
  std::uint32_t mesh = kNone;
  std::uint32_t colour = kNone;
  std::uint32_t colliderNode = kNone;  // direct child of `node`, or kNone
  std::uint32_t polygon = kNone;       // set exactly when colliderNode is
  bool meshCollider = false;

  friend bool operator==(const PieceData&, const PieceData&) = default;
};

struct ColourData {
  std::uint32_t node = kNone;
  std::string key;
  Color color;
  std::uint8_t itemType = 0;  // GameEnums.Symboltems: Symbol 0, MagicWand 1, AllIn 2, Hint 3

  friend bool operator==(const ColourData&, const ColourData&) = default;
};

struct PictureInfo {
  bool isCollider3D = true;
  bool rectCalculated = false;
  Vector2 topLeft;      // minimum x, maximum y
  Vector2 bottomRight;  // maximum x, minimum y
  Vector2 center;

  friend bool operator==(const PictureInfo&, const PictureInfo&) = default;
};

struct PictureData {
  std::vector<Node> nodes;  // depth-first; node 0 is the root
  std::vector<MeshData> meshes;
  std::vector<PolygonData> polygons;
  std::vector<ArtData> art;
  std::vector<PieceData> pieces;  // in piece index order
  std::vector<ColourData> colours;
  PictureInfo info;

  friend bool operator==(const PictureData&, const PictureData&) = default;
};

// Checks the model against every rule of the format (tree order, indices,
// counts, finite numbers). Returns an empty string when it is sound, else
// the first fault found.
std::string Validate(const PictureData& picture);

// Serialises a sound picture. Returns empty bytes (and sets `error`) when
// Validate finds a fault.
std::vector<std::uint8_t> WritePackage(const PictureData& picture, std::string* error = nullptr);

// Parses and validates package bytes. Never throws on bad input; returns
// std::nullopt with `error` set. Allocations are bounded by the input size.
std::optional<PictureData> ParsePackage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Reads and parses a file; failures are logged through engine::Log with the
// path and the reason.
std::optional<PictureData> ReadPackageFile(const std::string& path, std::string* error = nullptr);

// CRC-32 (zlib polynomial) of a byte range.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace engine::package
