/*
 * Turns a parsed SVG into a picture package. Filled shapes go to world space in paint order,
 * BuildRegions cuts them into visible regions, and each region that triangulates becomes a piece
 * mesh, an art mesh, a collider polygon and a number position. Borders and stroke-only lines then
 * become outline meshes. Everything refers to everything else by index into the package's vectors,
 * so an index is taken just before its element is pushed. Numbers come last, because
 * ColourDisplayOrder reads the finished pieces, meshes and colours, and Validate checks the whole
 * before it is returned.
 */
#include "tools/picture-kit/picture_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

#include "engine/physics/layer_mask.h"
#include "tools/picture-kit/planar.h"
#include "tools/picture-kit/stroke.h"
#include "tools/picture-kit/triangulate.h"

namespace kit {
namespace {

using engine::package::ArtData;
using engine::package::ArtList;
using engine::package::ColourData;
using engine::package::kNone;
using engine::package::MeshData;
using engine::package::Node;
using engine::package::PieceData;
using engine::package::PolygonData;

// Red 255, green 128, blue 0 gives "FF8000", six digits plus the terminator. Alpha is left out, so
// fills that differ only in alpha share one key and therefore one colour entry.
std::string Hex(Rgba c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

engine::Vector2 V2(DVec2 p) { return {float(p.x), float(p.y)}; }

// Returns the new node's index, not a reference, since later pushes may move the vector's storage.
// Callers pass an index they got earlier as the parent, so a parent always stands before its
// children.
std::uint32_t AddNode(engine::package::PictureData& p, std::uint32_t parent, std::string name, engine::Vector3 pos,
                      std::uint8_t layer = 0) {
  Node n;
  n.parent = parent;
  n.name = std::move(name);
  n.position = pos;
  n.layer = layer;
  p.nodes.push_back(std::move(n));
  return std::uint32_t(p.nodes.size() - 1);
}

}  // namespace

// Every piece's mesh and colour must be valid indices here; they are used unchecked. A colour
// without pieces keeps size 0 and so sorts behind those with any extent.
std::vector<std::uint32_t> ColourDisplayOrder(const engine::package::PictureData& picture) {
  std::vector<float> maxSize(picture.colours.size(), 0.0f);
  for (const PieceData& piece : picture.pieces) {
    const MeshData& m = picture.meshes[piece.mesh];
    if (m.vertices.empty()) continue;
    float minX = m.vertices[0].x, maxX = minX, minY = m.vertices[0].y, maxY = minY;
    for (const auto& v : m.vertices) {
      minX = std::min(minX, v.x);
      maxX = std::max(maxX, v.x);
      minY = std::min(minY, v.y);
      maxY = std::max(maxY, v.y);
    }
    // A mesh 6 wide and 8 high has half-extents 3 and 4 and scores 9 + 16 = 25. The square root is
    // not needed for comparing.
    const float ex = (maxX - minX) * 0.5f, ey = (maxY - minY) * 0.5f;
    maxSize[piece.colour] = std::max(maxSize[piece.colour], ex * ex + ey * ey);
  }
  std::vector<std::uint32_t> order(picture.colours.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return maxSize[a] > maxSize[b]; });
  return order;
}

// Gives nullopt on failure, with the reason in error unless that is null. Lesser trouble, such as
// a region that does not triangulate, only adds a warning and the build goes on.
std::optional<BuiltPicture> BuildPicture(const SvgDocument& doc, const BuildOptions& options, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<BuiltPicture> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (options.key.empty()) return fail("the picture needs a key");
  if (doc.viewWidth <= 0 || doc.viewHeight <= 0) return fail("empty view box");
  BuiltPicture out;
  out.warnings = doc.warnings;

  // Document space (y down) to world space (y up), centred, longer side worldSize.
  const double side = std::max(doc.viewWidth, doc.viewHeight);
  const double s = options.worldSize / side;
  const DVec2 centre{doc.viewX + doc.viewWidth / 2, doc.viewY + doc.viewHeight / 2};
  // With a view box of 0 0 100 50 and worldSize 20, s is 0.2, so the document's top left corner
  // (0, 0) lands at (-10, 5).
  auto toWorld = [&](DVec2 p) { return DVec2{(p.x - centre.x) * s, -(p.y - centre.y) * s}; };

  std::vector<PaintShape> paint;
  // Runs parallel to paint. A region's owner is an index into these two, not into doc.shapes,
  // because stroke-only shapes are not entered here.
  std::vector<Rgba> paintColour;
  struct Detail {
    std::vector<Polyline> lines;
    double width;
    Rgba colour;
  };
  std::vector<Detail> details;
  for (const SvgShape& shape : doc.shapes) {
    // A shape with both fill and stroke takes this branch, and its stroke is not drawn.
    if (shape.filled) {
      PaintShape ps;
      ps.rule = shape.rule;
      for (const Ring& r : shape.rings) {
        Ring w;
        w.reserve(r.size());
        for (const DVec2& p : r) w.push_back(toWorld(p));
        ps.rings.push_back(std::move(w));
      }
      paint.push_back(std::move(ps));
      paintColour.push_back(shape.fill);
    } else if (shape.stroked) {
      // The width is scaled by the same factor as the points, so the line keeps its proportion to
      // the picture.
      Detail d{shape.lines, shape.strokeWidth * s, shape.stroke};
      for (Polyline& pl : d.lines)
        for (DVec2& p : pl.points) p = toWorld(p);
      details.push_back(std::move(d));
    }
  }
  if (paint.empty()) return fail("the document has no filled shape");

  Bounds area;
  area.Add(DVec2{-doc.viewWidth / 2 * s, -doc.viewHeight / 2 * s});
  area.Add(DVec2{doc.viewWidth / 2 * s, doc.viewHeight / 2 * s});
  PlanarParams params;
  // For worldSize 20 the area limit is 0.08 squared, 0.0064 square units, and the width limit
  // below is 0.03 units. Both grow with the picture, so the same drawing merges alike at any size.
  params.minArea = std::pow(0.004 * options.worldSize, 2);
  params.minWidth = 0.0015 * options.worldSize;
  PlanarResult planar = BuildRegions(paint, area, params);
  out.mergedSlivers = planar.mergedSlivers;
  if (planar.regions.empty()) return fail("no visible filled region");

  // Pieces in paint order, then top to bottom, left to right.
  std::vector<std::size_t> order(planar.regions.size());
  std::iota(order.begin(), order.end(), 0u);
  // The region's highest point, and the leftmost of those equally high. It works in grid
  // coordinates, where y points up as in the world.
  auto top = [&](const Region& r) {
    double y = -1e300, x = 1e300;
    for (const DVec2& p : r.outer) {
      if (p.y > y || (p.y == y && p.x < x)) {
        y = p.y;
        x = p.x;
      }
    }
    return std::pair{y, x};
  };
  // Computed once per region up front, so the comparison below does not walk the outlines again.
  std::vector<std::pair<double, double>> tops(planar.regions.size());
  for (std::size_t i = 0; i < planar.regions.size(); ++i) tops[i] = top(planar.regions[i]);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Region &ra = planar.regions[a], &rb = planar.regions[b];
    if (ra.owner != rb.owner) return ra.owner < rb.owner;
    if (tops[a].first != tops[b].first) return tops[a].first > tops[b].first;
    return tops[a].second < tops[b].second;
  });

  engine::package::PictureData& pic = out.package;
  const std::uint32_t root = AddNode(pic, kNone, options.key, {0, 0, 0});
  const std::uint32_t artNode = AddNode(pic, root, "Art", {0, 0, 0});
  const std::uint32_t coloredNode = AddNode(pic, artNode, "Colored", {0, 0, 2});
  const std::uint32_t outlineNode = AddNode(pic, artNode, "Outline", {0, 0, 0}, std::uint8_t(engine::kBordersLayer));
  const std::uint32_t piecesNode = AddNode(pic, root, "Pieces", {0, 0, 0});

  ArtData colored{coloredNode, ArtList::Colored, {}};
  std::map<std::string, std::uint32_t> colourIndex;
  std::vector<Rgba> colourValues;
  // Gets one entry for each piece pushed and none for a dropped region, which keeps it aligned
  // with pic.pieces for the number loop at the end.
  std::vector<std::pair<DVec2, double>> poles;  // world pole and its distance, by piece
  const double gridStep = planar.gridStep;

  for (std::size_t oi = 0; oi < order.size(); ++oi) {
    const Region& region = planar.regions[order[oi]];
    Triangulation tri = Triangulate(region.outer, region.holes);
    if (tri.indices.empty()) {
      out.warnings.push_back("a region of shape " + std::to_string(region.owner) + " did not triangulate; dropped");
      // Nothing has been pushed for this region yet, so leaving here keeps pieces, meshes,
      // polygons and poles in step.
      continue;
    }
    // Sums signed triangle areas, so a flipped triangle lowers the total and shows up as well as a
    // gap does. A difference of up to 1% plus 4 square grid units passes without a warning.
    double triArea = 0;
    for (std::size_t k = 0; k < tri.indices.size(); k += 3)
      triArea += Cross(tri.vertices[tri.indices[k + 1]] - tri.vertices[tri.indices[k]],
                       tri.vertices[tri.indices[k + 2]] - tri.vertices[tri.indices[k]]) * 0.5;
    if (std::fabs(triArea - region.area) > 0.01 * std::fabs(region.area) + 4)
      out.warnings.push_back("region of shape " + std::to_string(region.owner) + ": triangles cover " +
                             std::to_string(triArea) + " of " + std::to_string(region.area) + " grid units");
    Bounds box;
    std::vector<DVec2> world(tri.vertices.size());
    for (std::size_t k = 0; k < world.size(); ++k) {
      world[k] = planar.ToWorld(tri.vertices[k]);
      box.Add(world[k]);
    }
    // The centre of the bounding box becomes the piece's origin. Mesh, collider and number are all
    // stored relative to it, so they must use this same point.
    const DVec2 pos = box.Center();
    const std::uint32_t pieceIndex = std::uint32_t(pic.pieces.size());

    // Colour.
    const Rgba fill = paintColour[std::size_t(region.owner)];
    const std::string key = Hex(fill);
    // A new key gets the next free index, so indices follow first use; a known key keeps its old
    // one. The iterator stays valid and supplies the colour index for the piece below.
    auto [it, added] = colourIndex.try_emplace(key, std::uint32_t(colourValues.size()));
    if (added) colourValues.push_back(fill);

    // Piece mesh, local to the piece.
    MeshData pieceMesh, artMesh;
    for (const DVec2& p : world) {
      pieceMesh.vertices.push_back(V2(p - pos));
      artMesh.vertices.push_back(V2(p));
    }
    pieceMesh.indices = tri.indices;
    artMesh.indices = tri.indices;
    out.triangles += tri.indices.size() / 3;
    const std::uint32_t pieceMeshIndex = std::uint32_t(pic.meshes.size());
    pic.meshes.push_back(std::move(pieceMesh));
    // The piece mesh is already in, so the current size is the index the art mesh is about to get.
    // Swapping this with the next line would make it one too high.
    colored.shapes.push_back({std::uint32_t(pic.meshes.size()), {fill.r, fill.g, fill.b, 255}});
    pic.meshes.push_back(std::move(artMesh));

    // Collider polygon, local to the collider object (at the piece's origin).
    PolygonData poly;
    auto localRing = [&](const Ring& r) {
      std::vector<engine::Vector2> ring;
      ring.reserve(r.size());
      for (const DVec2& p : r) ring.push_back(V2(planar.ToWorld(p) - pos));
      return ring;
    };
    // The outer ring goes first and the holes follow. They come from the region's own outline, not
    // from the triangulated vertices.
    poly.rings.push_back(localRing(region.outer));
    for (const Ring& h : region.holes) poly.rings.push_back(localRing(h));
    const std::uint32_t polyIndex = std::uint32_t(pic.polygons.size());
    pic.polygons.push_back(std::move(poly));

    const std::uint32_t node =
        AddNode(pic, piecesNode, "Piece_" + std::to_string(pieceIndex), {float(pos.x), float(pos.y), 1});
    const std::uint32_t collider = AddNode(pic, node, "Collider", {0, 0, 0});
    pic.pieces.push_back({node, pieceMeshIndex, it->second, collider, polyIndex, false});

    // Number at the point farthest from the piece's edges.
    std::vector<Ring> rings{region.outer};
    rings.insert(rings.end(), region.holes.begin(), region.holes.end());
    Bounds gbox;
    for (const DVec2& p : region.outer) gbox.Add(p);
    // The second argument is 0.004 of the shorter box side but at least 1 grid unit: a box of 5000
    // by 2000 gives 8.
    const PoleResult pole = PoleOfInaccessibility(rings, std::max(1.0, 0.004 * std::min(gbox.Width(), gbox.Height())));
    // The search ran in grid units, so the point is mapped to the world and the distance is scaled
    // by the grid step.
    poles.push_back({planar.ToWorld(pole.point), pole.distance * gridStep});
  }
  if (pic.pieces.empty()) return fail("no piece could be built");

  // Outline art: the borders, then the stroke-only lines of the document.
  ArtData outline{outlineNode, ArtList::Border, {}};
  {
    const double width = options.outlineWidth > 0 ? options.outlineWidth : 0.0025 * options.worldSize;
    // All region borders gather in one mesh and so become one outline shape, while each
    // stroke-only shape below gets a mesh of its own for its colour.
    ColoredMesh strokes;
    for (const BorderLine& line : planar.borders) {
      std::vector<DVec2> pts;
      pts.reserve(line.points.size());
      for (const DVec2& p : line.points) pts.push_back(planar.ToWorld(p));
      StrokePolyline(pts, line.closed, width, options.outlineColor, 8, strokes);
    }
    auto addStrokeShape = [&](const ColoredMesh& m, Rgba c) {
      // Without triangles neither a mesh nor a shape is added, for example when a detail's lines
      // yield no stroke.
      if (m.indices.empty()) return;
      MeshData mesh;
      for (const DVec2& p : m.vertices) mesh.vertices.push_back(V2(p));
      mesh.indices = m.indices;
      out.triangles += mesh.indices.size() / 3;
      outline.shapes.push_back({std::uint32_t(pic.meshes.size()), {c.r, c.g, c.b, 255}});
      pic.meshes.push_back(std::move(mesh));
    };
    addStrokeShape(strokes, options.outlineColor);
    for (const Detail& d : details) {
      ColoredMesh m;
      for (const Polyline& pl : d.lines) StrokePolyline(pl.points, pl.closed, d.width, d.colour, 12, m);
      addStrokeShape(m, d.colour);
    }
  }
  pic.art.push_back(std::move(colored));
  pic.art.push_back(std::move(outline));

  // Colours, in first-use order, each on its own object.
  const std::uint32_t coloursNode = AddNode(pic, root, "Colors", {0, 0, 0});
  // The map iterates in key order, not index order, so it is inverted here. With FF0000 used first
  // and 00FF00 second, the map visits 00FF00 first and writes it to keys[1].
  std::vector<std::string> keys(colourValues.size());
  for (const auto& [key, index] : colourIndex) keys[index] = key;
  for (std::size_t i = 0; i < colourValues.size(); ++i) {
    const Rgba c = colourValues[i];
    ColourData colour;
    colour.node = AddNode(pic, coloursNode, "Color_" + keys[i], {0, 0, 0});
    colour.key = keys[i];
    colour.color = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
    colour.itemType = 0;
    pic.colours.push_back(std::move(colour));
  }

  // Bounds of everything drawn, precomputed.
  Bounds all;
  for (const ArtData& a : pic.art)
    for (const auto& shape : a.shapes)
      for (const auto& v : pic.meshes[shape.mesh].vertices) all.Add(DVec2{v.x, v.y});
  pic.info.isCollider3D = false;
  pic.info.rectCalculated = true;
  // World y points up, so the top edge is maxY and the bottom edge is minY.
  pic.info.topLeft = {float(all.minX), float(all.maxY)};
  pic.info.bottomRight = {float(all.maxX), float(all.minY)};
  pic.info.center = {float((all.minX + all.maxX) / 2), float((all.minY + all.maxY) / 2)};

  // Numbers, with the number each colour will show.
  const std::vector<std::uint32_t> display = ColourDisplayOrder(pic);
  std::vector<std::int32_t> shown(pic.colours.size());
  // Turns the order into a lookup by colour, counting from 1. A display order of 2, 0, 1 gives
  // colour 2 the number 1, colour 0 the number 2 and colour 1 the number 3.
  for (std::size_t k = 0; k < display.size(); ++k) shown[display[k]] = std::int32_t(k + 1);
  const double limit = options.numberScaleLimit > 0 ? options.numberScaleLimit : 0.04 * options.worldSize;
  for (std::size_t i = 0; i < pic.pieces.size(); ++i) {
    // Read back from the node, so the offset is measured from the float position actually stored
    // and not from the double it was rounded from.
    const engine::Vector3 pos = pic.nodes[pic.pieces[i].node].position;
    NumberPlacement n;
    n.x = float(poles[i].first.x - pos.x);
    n.y = float(poles[i].first.y - pos.y);
    // The scale is the distance from the pole to the nearest edge, capped so that large pieces do
    // not get huge numbers.
    n.scale = float(std::min(poles[i].second, limit));
    n.number = shown[pic.pieces[i].colour];
    out.numbers.push_back(n);
  }

  if (std::string fault = engine::package::Validate(pic); !fault.empty())
    return fail("internal error, the built picture is unsound: " + fault);
  return out;
}

}  // namespace kit
