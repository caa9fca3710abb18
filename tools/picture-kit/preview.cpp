/*
 * Rasterises a picture's meshes into an image drawn supersample times too large, then averages
 * each block of samples into one pixel. A mesh vertex goes through its node's 2D matrix from
 * NodeAffine, then through a scale and shift that centre the picture in the square. The order of
 * the draw calls decides what covers what.
 */
#include "tools/picture-kit/preview.h"

#include <algorithm>
#include <cmath>

#include "engine/render/detail/raster.h"

namespace kit {
namespace {

using engine::package::ArtList;
using engine::package::Node;
using engine::package::PictureData;

// The xy part of a node's local-to-world transform.
struct Affine2 {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f
  engine::Vector2 Apply(engine::Vector2 p) const {
    return {float(a * p.x + c * p.y + e), float(b * p.x + d * p.y + f)};
  }
};

// Climbs from the node to the root, at each level scaling first, then rotating, then moving;
// another order would misplace the children of scaled or rotated nodes.
engine::Vector3 LocalToWorld(const PictureData& pic, std::uint32_t node, engine::Vector3 p) {
  for (std::uint32_t n = node; n != engine::package::kNone; n = pic.nodes[n].parent) {
    const Node& nd = pic.nodes[n];
    p = nd.position + nd.rotation.normalized() * engine::Vector3::Scale(nd.scale, p);
  }
  return p;
}

// An affine map is fixed by where it sends the origin and the unit points. An unrotated root node
// at (5, 2) with scale 2 gives o = (5, 2) and x = (2, 0), so a = 2 and e = 5.
Affine2 NodeAffine(const PictureData& pic, std::uint32_t node) {
  const engine::Vector3 o = LocalToWorld(pic, node, {0, 0, 0});
  const engine::Vector3 x = LocalToWorld(pic, node, {1, 0, 0}) - o;
  const engine::Vector3 y = LocalToWorld(pic, node, {0, 1, 0}) - o;
  return {x.x, x.y, y.x, y.y, o.x, o.y};
}

}  // namespace

std::vector<engine::Color32> RenderPreview(const PictureData& pic, PreviewLook look, const PreviewOptions& opt) {
  const int ss = std::max(1, opt.supersample);
  const int big = opt.size * ss;
  engine::raster::Surface surface(big, big);
  surface.Fill(opt.background);

  const double w = pic.info.bottomRight.x - pic.info.topLeft.x;
  const double h = pic.info.topLeft.y - pic.info.bottomRight.y;
  // The longer side fills the square less both margins; 1e-9 avoids a division by zero. Size 512,
  // supersample 3, margin 0.1 and a side of 10 give 1536 * 0.8 / 10 = 122.88 samples per unit.
  const double scale = big * (1 - 2 * opt.margin) / std::max({w, h, 1e-9});
  const double cx = (pic.info.topLeft.x + pic.info.bottomRight.x) / 2;
  const double cy = (pic.info.topLeft.y + pic.info.bottomRight.y) / 2;

  engine::raster::DrawParams params;
  params.clip = surface.Bounds();
  std::vector<engine::raster::Vertex> verts;
  auto draw = [&](const engine::package::MeshData& mesh, const Affine2& m, engine::Color32 colour) {
    verts.clear();
    const engine::Color c(colour);
    for (const auto& v : mesh.vertices) {
      const engine::Vector2 wp = m.Apply(v);
      engine::raster::Vertex rv;
      rv.x = float((wp.x - cx) * scale + big / 2.0);
      rv.y = float((wp.y - cy) * scale + big / 2.0);
      rv.color = c;
      verts.push_back(rv);
    }
    engine::raster::DrawTriangles(surface, verts, mesh.indices, params);
  };

  // Art by depth plane: coloured art, then outlines on top.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& art : pic.art) {
      bool coloured = art.list == ArtList::Colored;
      // The sign of the node's world z decides here; exactly 0 counts as outline.
      if (art.list == ArtList::ByDepth) coloured = LocalToWorld(pic, art.node, {0, 0, 0}).z > 0;
      if (coloured != (pass == 0)) continue;
      const Affine2 m = NodeAffine(pic, art.node);
      for (const auto& shape : art.shapes) {
        engine::Color32 colour = opt.outline;
        if (coloured) colour = look == PreviewLook::Coloured ? shape.fill : opt.idle;
        draw(pic.meshes[shape.mesh], m, colour);
      }
    }
    // Pieces must come between the passes, over the art of the first and under the outlines of the
    // second.
    if (pass == 0 && look == PreviewLook::Uncoloured) {
      for (const auto& piece : pic.pieces) draw(pic.meshes[piece.mesh], NodeAffine(pic, piece.node), opt.idle);
    }
  }

  std::vector<engine::Color32> out(std::size_t(opt.size) * opt.size);
  for (int y = 0; y < opt.size; ++y)
    for (int x = 0; x < opt.size; ++x) {
      int r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) {
          const engine::Color32 c = surface.At(x * ss + i, y * ss + j);
          r += c.r;
          g += c.g;
          b += c.b;
          a += c.a;
        }
      // Adding n / 2 rounds to nearest: nine samples summing to 1004 give 1008 / 9 = 112, not 111.
      const int n = ss * ss;
      out[std::size_t(y) * opt.size + x] = {std::uint8_t((r + n / 2) / n), std::uint8_t((g + n / 2) / n),
                                            std::uint8_t((b + n / 2) / n), std::uint8_t((a + n / 2) / n)};
    }
  return out;
}

}  // namespace kit
