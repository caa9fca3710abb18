// The picture kit: SVG reading, triangulation, the planar split of painted
// shapes, strokes, number placement and the files it writes.

#include <gtest/gtest.h>
#include <lzf.h>

#include <cmath>
#include <map>

#include "colouring/numbers_model.h"
#include "core/serialization/record.h"
#include "engine/render/etc.h"
#include "engine/render/image_codec.h"
#include "tests/support/picture_test_support.h"
#include "tools/picture-kit/etc_encode.h"
#include "tools/picture-kit/kit_commands.h"
#include "tools/picture-kit/planar.h"
#include "tools/picture-kit/preview.h"
#include "core/image_map.h"
#include "tools/picture-kit/stroke.h"
#include "tools/picture-kit/triangulate.h"
#include "tools/sample-pictures/designs.h"

namespace package_test {
namespace {

using kit::DVec2;
using kit::Ring;

// Tests the drawing tool stage by stage: SVG text to flat rings, rings to triangles, overlapping
// painted shapes to disjoint regions, lines to stroke meshes, number positions, and last the
// encoded files. The geometry tests take their expected values from areas, border lengths and
// inscribed circles rather than from stored output, so they do not depend on vertex order or on
// which triangles are chosen. Small helpers wrap a fragment in an SVG root, sum ring areas and
// check a triangulation; the file tests decode what was written and compare it with the built
// picture or a fresh render.
constexpr double kTwoPi = 6.28318530717958647692;

// Signed areas are added before the absolute value is taken, so a hole wound against its outer
// ring is subtracted, while the direction of the whole shape does not matter.
double Area(const std::vector<Ring>& rings) {
  double a = 0;
  for (const Ring& r : rings) a += kit::SignedArea(r);
  return std::fabs(a);
}

// Returns the document by value, where a gtest ASSERT cannot be used, so a refused document is
// turned into an exception that carries the parser's reason and fails the calling test.
kit::SvgDocument Parse(const std::string& body, const char* viewBox = "0 0 100 100") {
  std::string error;
  auto doc = kit::ParseSvg(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + viewBox + "\">" + body +
                               "</svg>",
                           0.0002, &error);
  if (!doc) throw std::runtime_error(error);
  return std::move(*doc);
}

TEST(KitSvg, PathCommandsAndShapes) {
  const double kCircle = 3.14159265358979 * 100;  // r = 10
  struct Case {
    const char* element;
    double area;
    double tolerance;
  };
  // Each element must enclose a known area. Straight shapes allow only rounding error; curves
  // become short segments and get a wider margin. The ellipse has 20 · 5 = 10², so it shares the
  // circle's area. In the Q/T and C/S paths the second curve mirrors the first, so hump and dip
  // cancel and leave 20 × 5 = 100 and 20 × 10 = 200. The rounded rectangle loses (4 − π) · 25 ≈
  // 21.5 of its 400. Under scale(2) a 5 × 5 square grows fourfold to 100, while rotation, skew and
  // matrix(2 0 0 0.5) keep the area.
  const Case cases[] = {
      {R"x(<path d="M0 0 L10 0 L10 10 L0 10 Z"/>)x", 100, 1e-9},
      {R"x(<path d="m0 0 l10 0 l0 10 l-10 0 z"/>)x", 100, 1e-9},
      {R"x(<path d="M0 0 H10 V10 H0 Z"/>)x", 100, 1e-9},
      {R"x(<path d="m0 0h10v10h-10z"/>)x", 100, 1e-9},
      {R"x(<path d="M0 0 10 0 10 10 0 10z"/>)x", 100, 1e-9},           // implicit line-tos after M
      {R"x(<path d="M0,0L10-0L10,10L.5e1,10L0,10z"/>)x", 100, 1e-9},   // packed numbers
      {R"x(<path d="M0 10 A10 10 0 1 1 0 -10 A10 10 0 1 1 0 10Z"/>)x", kCircle, 0.6},
      {R"x(<path d="M-10 0a10 10 0 10 20 0a10 10 0 10-20 0z"/>)x", kCircle, 0.6},  // packed arc flags
      {R"x(<path d="M0 0 Q5 10 10 0 T20 0 L20 -5 L0 -5 Z"/>)x", 100, 0.1},
      {R"x(<path d="M0 0 C0 10 10 10 10 0 S20 -10 20 0 L20 -10 L0 -10 Z"/>)x", 200, 0.1},
      {R"x(<circle cx="50" cy="50" r="10"/>)x", kCircle, 0.6},
      {R"x(<ellipse cx="50" cy="50" rx="20" ry="5"/>)x", kCircle, 0.6},
      {R"x(<rect x="5" y="5" width="20" height="5"/>)x", 100, 1e-9},
      {R"x(<rect width="20" height="20" rx="5"/>)x", 400 - (4 - 3.14159265358979) * 25, 0.3},
      {R"x(<polygon points="0,0 10,0 10,10 0,10"/>)x", 100, 1e-9},
      {R"x(<g transform="translate(10 0) scale(2)"><rect width="5" height="5"/></g>)x", 100, 1e-9},
      {R"x(<g transform="rotate(30 50 50) skewX(10)"><rect width="5" height="20"/></g>)x", 100, 1e-6},
      {R"x(<path transform="matrix(2 0 0 0.5 0 0)" d="M0 0h10v10h-10z"/>)x", 100, 1e-9},
  };
  for (const Case& c : cases) {
    const kit::SvgDocument doc = Parse(c.element);
    ASSERT_EQ(doc.shapes.size(), 1u) << c.element;
    EXPECT_TRUE(doc.shapes[0].filled) << c.element;
    EXPECT_NEAR(Area(doc.shapes[0].rings), c.area, c.tolerance) << c.element;
  }
}

TEST(KitSvg, ColoursStylesAndGroups) {
  struct ColourCase {
    const char* text;
    bool ok;
    bool none;
    kit::Rgba value;
  };
  // Two results are told apart: "none" is valid but has no colour, while a bad text has no colour
  // and ok is false. Short hex doubles each digit, so #abc is aa, bb, cc = 170, 187, 204; 50% of
  // 255 is 127.5 and rounds up to 128.
  const ColourCase colours[] = {{"#abc", true, false, {170, 187, 204, 255}},
                                {"#A0B1C2", true, false, {160, 177, 194, 255}},
                                {" rgb(255, 0, 10) ", true, false, {255, 0, 10, 255}},
                                {"rgb(100%,0%,50%)", true, false, {255, 0, 128, 255}},
                                {"Red", true, false, {255, 0, 0, 255}},
                                {"none", true, true, {}},
                                {"#12345", false, true, {}},
                                {"bogus", false, true, {}}};
  for (const ColourCase& c : colours) {
    bool ok = false;
    auto v = kit::ParseColor(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(!v.has_value(), c.none) << c.text;
    if (v) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
  // Eight drawing elements give five shapes: display="none", a hidden group and defs each drop one
  // rectangle. The blue rectangle also shows that an element's own fill wins over its group's, and
  // the red one that style text is read like attributes.
  const kit::SvgDocument doc = Parse(R"x(
    <g fill="#00ff00"><rect width="10" height="10"/><rect x="20" width="10" height="10" fill="blue"/></g>
    <rect width="10" height="10" style="fill:#ff0000; fill-rule: evenodd"/>
    <rect width="10" height="10" display="none"/>
    <g style="display:none"><rect width="10" height="10"/></g>
    <defs><rect width="10" height="10"/></defs>
    <path d="M0 0 L50 50" fill="none" stroke="#333" stroke-width="2"/>
    <g transform="scale(3)"><line x1="0" y1="0" x2="10" y2="0" stroke="black"/></g>)x");
  ASSERT_EQ(doc.shapes.size(), 5u);
  EXPECT_EQ(doc.shapes[0].fill, (kit::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(doc.shapes[1].fill, (kit::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(doc.shapes[2].fill, (kit::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(doc.shapes[2].rule, kit::FillRule::EvenOdd);
  EXPECT_FALSE(doc.shapes[3].filled);
  EXPECT_TRUE(doc.shapes[3].stroked);
  EXPECT_DOUBLE_EQ(doc.shapes[3].strokeWidth, 2);
  ASSERT_EQ(doc.shapes[3].lines.size(), 1u);
  EXPECT_FALSE(doc.shapes[3].lines[0].closed);
  // No width is given, so the SVG default of 1 applies and scale(3) makes it 3.
  EXPECT_DOUBLE_EQ(doc.shapes[4].strokeWidth, 3);  // scaled with its group
  EXPECT_FALSE(doc.shapes[4].filled);
}

TEST(KitSvg, BadDocumentsAreRefused) {
  // Pairs of a document and a fragment its error must contain. Whole documents are given because
  // several of the mistakes sit in the root element, which Parse would supply itself.
  const char* cases[][2] = {
      {"<html/>", "not <svg>"},
      {"<svg viewBox=\"0 0 10 10\"><g></svg>", "mismatched"},
      {"<svg viewBox=\"0 0 10 10\"><g>", "unterminated element"},
      {"<svg viewBox=\"0 0 10 10\"><path d=\"M0 0 L\"/></svg>", "bad arguments"},
      {"<svg viewBox=\"0 0 10 10\"><path d=\"10 10\"/></svg>", "start with a command"},
      {"<svg viewBox=\"0 0 10 10\"><g transform=\"spin(3)\"/></svg>", "unsupported transform"},
      {"<svg><rect/></svg>", "neither a viewBox"},
      {"<svg viewBox=\"0 0 10 10\"><rect x=1/></svg>", "not quoted"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(kit::ParseSvg(c[0], 0.001, &error)) << c[0];
    EXPECT_NE(error.find(c[1]), std::string::npos) << c[0] << ": " << error;
  }
}

// Checks a triangulation: the triangles are counter-clockwise, lie inside
// the polygon and cover exactly its area.
void ExpectTriangulates(const Ring& outer, const std::vector<Ring>& holes, const char* name) {
  const kit::Triangulation t = kit::Triangulate(outer, holes);
  // With outer ring and holes in one list, the even-odd rule counts a point in a hole as outside,
  // since it lies within two rings.
  std::vector<Ring> rings{outer};
  rings.insert(rings.end(), holes.begin(), holes.end());
  // Absolute areas let callers pass the outer ring and the holes in either direction.
  double expected = std::fabs(kit::SignedArea(outer));
  for (const Ring& h : holes) expected -= std::fabs(kit::SignedArea(h));
  double area = 0;
  ASSERT_EQ(t.indices.size() % 3, 0u) << name;
  for (std::size_t k = 0; k < t.indices.size(); k += 3) {
    const DVec2 a = t.vertices[t.indices[k]], b = t.vertices[t.indices[k + 1]], c = t.vertices[t.indices[k + 2]];
    // Half the cross product is the signed area: positive for counter-clockwise corners, zero for
    // a collapsed triangle, so the check below refuses both clockwise and empty triangles.
    const double tri = kit::Cross(b - a, c - a) * 0.5;
    EXPECT_GT(tri, 0) << name << " triangle " << k / 3;
    area += tri;
    // Only the centroid is tested, so this works together with the area sum: a triangle lying over
    // a hole or a notch fails here, while a gap or an overlap shifts the total.
    EXPECT_TRUE(kit::Inside(rings, (a + b + c) / 3.0, kit::FillRule::EvenOdd)) << name << " triangle " << k / 3;
  }
  EXPECT_NEAR(area, expected, 1e-6) << name;
}

TEST(KitTriangulate, ConcaveShapesHolesAndCollinearPoints) {
  const Ring square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  const Ring hole{{30, 30}, {30, 70}, {70, 70}, {70, 30}};
  ExpectTriangulates(square, {}, "square");
  ExpectTriangulates(square, {hole}, "square with hole");
  // The holes take 900 + 900 + 2400 from 10000, which leaves 5800 for the triangles to cover.
  ExpectTriangulates(square, {{{10, 10}, {10, 40}, {40, 40}, {40, 10}}, {{60, 10}, {60, 40}, {90, 40}, {90, 10}},
                              {{10, 60}, {10, 90}, {90, 90}, {90, 60}}},
                     "three holes");
  // Hole corners touching the outer ring and each other.
  ExpectTriangulates(square, {{{0, 50}, {30, 60}, {30, 40}}, {{30, 60}, {60, 70}, {60, 50}}}, "touching holes");
  // A comb: many reflex corners.
  Ring comb{{0, 0}, {200, 0}};
  // Walks back along the top from x = 200 to 0, dropping to y = 20 between teeth. The ten notches
  // each cut 20 · 80 / 2 = 800 from 20000, leaving 12000. The guard on i stops a notch at x = −10,
  // outside the base.
  for (int i = 10; i >= 0; --i) {
    comb.push_back({i * 20.0, 100});
    if (i > 0) comb.push_back({i * 20.0 - 10, 20});
  }
  ExpectTriangulates(comb, {}, "comb");
  // Points along straight edges, and a repeated point.
  Ring dense;
  for (int i = 0; i < 10; ++i) dense.push_back({i * 10.0, 0});
  for (int i = 0; i < 10; ++i) dense.push_back({100, i * 10.0});
  for (int i = 0; i < 10; ++i) dense.push_back({100 - i * 10.0, 100});
  // The next loop starts at (0, 100) too, and that makes the repeated point.
  dense.push_back({0, 100});
  for (int i = 0; i < 10; ++i) dense.push_back({0, 100 - i * 10.0});
  ExpectTriangulates(dense, {{{40, 40}, {40, 50}, {40, 60}, {50, 60}, {60, 60}, {60, 40}}}, "collinear points");
  // A "C" with a hole in its back, given clockwise.
  Ring c{{0, 0}, {0, 100}, {100, 100}, {100, 80}, {30, 80}, {30, 20}, {100, 20}, {100, 0}};
  // The outline runs clockwise and the hole counter-clockwise, the reverse of the square cases,
  // yet the triangles must still come out counter-clockwise.
  ExpectTriangulates(c, {{{5, 40}, {20, 40}, {20, 60}, {5, 60}}}, "C with hole");
  // A spiral.
  Ring spiral;
  // A ribbon: out along radius 10 + 3i, then back along 4 + 3i, so it is 6 wide. One turn takes
  // about 25 steps and adds about 75 to the radius, which keeps the coils apart over the nearly
  // two and a half turns.
  for (int i = 0; i <= 60; ++i) {
    const double a = i * 0.25, r = 10 + i * 3;
    spiral.push_back({std::round(500 + r * std::cos(a)), std::round(500 + r * std::sin(a))});
  }
  for (int i = 60; i >= 0; --i) {
    const double a = i * 0.25, r = 4 + i * 3;
    spiral.push_back({std::round(500 + r * std::cos(a)), std::round(500 + r * std::sin(a))});
  }
  ExpectTriangulates(spiral, {}, "spiral");
}

// A region's owner is the index of the shape that shows there; shapes later in the list cover
// earlier ones.
TEST(KitPlanar, PaintedShapesBecomeDisjointRegions) {
  kit::Bounds area;
  area.Add(DVec2{0, 0});
  area.Add(DVec2{20, 20});
  auto square = [](double x, double y, double s) {
    return kit::PaintShape{{{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}}, kit::FillRule::NonZero};
  };
  // B over A: A keeps an L (concave), B stays whole.
  {
    const auto r = kit::BuildRegions({square(0, 0, 10), square(5, 5, 10)}, area, {});
    ASSERT_EQ(r.regions.size(), 2u);
    std::map<int, double> byOwner;
    // Region areas are in grid units, so the step is applied twice to return to drawing units. The
    // squares overlap in 5 × 5, leaving A 100 − 25 = 75. Summing by owner keeps the check valid
    // even if an owner had several pieces.
    for (const auto& reg : r.regions) byOwner[reg.owner] += reg.area * r.gridStep * r.gridStep;
    EXPECT_NEAR(byOwner[0], 75, 1e-6);
    EXPECT_NEAR(byOwner[1], 100, 1e-6);
  }
  // A bar across a square cuts it in two pieces; a disc inside leaves a hole.
  {
    kit::PaintShape disc;
    disc.rings.emplace_back();
    // Centre (10, 15) and radius 2 put the disc between y = 13 and 17, clear of the bar at 4 to 6,
    // so the hole falls in the upper background piece alone.
    for (int i = 0; i < 64; ++i) disc.rings[0].push_back({10 + 2 * std::cos(i * kTwoPi / 64), 15 + 2 * std::sin(i * kTwoPi / 64)});
    const auto r = kit::BuildRegions(
        {square(0, 0, 20), kit::PaintShape{{{{0, 4}, {20, 4}, {20, 6}, {0, 6}}}, kit::FillRule::NonZero}, disc}, area, {});
    int bg = 0, holes = 0;
    for (const auto& reg : r.regions)
      if (reg.owner == 0) {
        ++bg;
        holes += int(reg.holes.size());
      }
    EXPECT_EQ(bg, 2);
    EXPECT_EQ(holes, 1);
  }
  // Neighbours sharing an edge: two regions and one border between them (plus the frame).
  {
    const auto r = kit::BuildRegions({square(0, 0, 10), square(10, 0, 10)}, area, {});
    EXPECT_EQ(r.regions.size(), 2u);
    double borderLength = 0;
    // A closed line has one segment more than an open one with the same points: the bound lets k
    // reach the last point and the modulo joins it to the first. Two outlines of 40 with the
    // shared 10 counted once make 70.
    for (const auto& line : r.borders)
      for (std::size_t k = 0; k + 1 < line.points.size() + (line.closed ? 1 : 0); ++k)
        borderLength += (line.points[(k + 1) % line.points.size()] - line.points[k]).Length() * r.gridStep;
    EXPECT_NEAR(borderLength, 10 + 10 + 10 + 10 + 10 + 10 + 10, 1e-6);  // outline of both, shared edge once
  }
  // A nearly coincident copy leaves only a hair of the one below: merged away.
  {
    kit::PlanarParams params;
    params.minArea = 0.01;
    params.minWidth = 0.05;
    // The strip left of the lower square is 0.003 wide and 10 high. Its area, 0.03, is above
    // minArea, so it is the width, far below 0.05, that marks it as a sliver.
    const auto r = kit::BuildRegions({square(2, 2, 10), square(2.003, 2, 10)}, area, params);
    EXPECT_GT(r.mergedSlivers, 0u);
    for (const auto& reg : r.regions) EXPECT_EQ(reg.owner, 1);
  }
}

TEST(KitStroke, CoversTheLineWithinHalfItsWidth) {
  const std::vector<DVec2> line{{0, 0}, {10, 0}, {10, 10}, {3, 2}};
  kit::ColoredMesh mesh;
  kit::StrokePolyline(line, false, 1.0, {0, 0, 0, 255}, 16, mesh);
  // A point counts as covered when it lies left of or on all three edges of some triangle. That
  // holds only for counter-clockwise triangles, so a mesh wound the other way would fail the
  // positive checks.
  auto covered = [&](DVec2 p) {
    for (std::size_t k = 0; k < mesh.indices.size(); k += 3) {
      const DVec2 a = mesh.vertices[mesh.indices[k]], b = mesh.vertices[mesh.indices[k + 1]], c = mesh.vertices[mesh.indices[k + 2]];
      if (kit::Cross(b - a, p - a) >= 0 && kit::Cross(c - b, p - b) >= 0 && kit::Cross(a - c, p - c) >= 0) return true;
    }
    return false;
  };
  // The half width is 0.5. Besides points beside the segments, these probe past both ends, (−0.45,
  // 0) and (3, 2.4), and the outside of the corner at (10, 0), where (10.3, −0.3) is about 0.42
  // away. The next list holds points just beyond 0.5 and one in the open middle.
  for (const DVec2 p : {DVec2{5, 0.45}, DVec2{5, -0.45}, DVec2{10.4, 5}, DVec2{-0.45, 0}, DVec2{10.3, -0.3}, DVec2{3, 2.4}})
    EXPECT_TRUE(covered(p)) << p.x << "," << p.y;
  for (const DVec2 p : {DVec2{5, 0.6}, DVec2{5, -0.6}, DVec2{10.6, 5}, DVec2{-0.6, 0}, DVec2{6, 3}})
    EXPECT_FALSE(covered(p)) << p.x << "," << p.y;
}

TEST(KitStroke, PoleLiesDeepInside) {
  // The widest circle in a 10 × 2 bar has radius 1 and fits anywhere along the middle line, so y
  // is checked and x is left open.
  const auto rect = kit::PoleOfInaccessibility({{{0, 0}, {10, 0}, {10, 2}, {0, 2}}}, 0.001);
  EXPECT_NEAR(rect.distance, 1.0, 0.01);
  EXPECT_NEAR(rect.point.y, 1.0, 0.01);
  // In a "C" 2 units thick the centroid falls in the gap; the pole does not:
  // it sits in a corner, where the widest circle fits (2·√2 / (1 + √2)).
  const double corner = 2 * std::sqrt(2.0) / (1 + std::sqrt(2.0));
  // In a corner the circle touches both outer walls, so its centre is (r, r), and it reaches the
  // inner corner (2, 2) when (2 − r)·√2 = r. That gives r ≈ 1.17, more than the 1 possible along a
  // straight arm. The square frame below is also 2 thick and has the same answer.
  const Ring c{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 8}, {10, 8}, {10, 10}, {0, 10}};
  const auto pole = kit::PoleOfInaccessibility({c}, 0.001);
  EXPECT_TRUE(kit::Inside({c}, pole.point, kit::FillRule::EvenOdd));
  EXPECT_NEAR(pole.distance, corner, 0.01);
  // A hole pushes the pole away from the centre, into a corner of the frame.
  const auto ring = kit::PoleOfInaccessibility({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 8}, {8, 8}, {8, 2}}}, 0.001);
  EXPECT_NEAR(ring.distance, corner, 0.01);
  EXPECT_FALSE(ring.point.x > 2 && ring.point.x < 8 && ring.point.y > 2 && ring.point.y < 8);
}

TEST(KitSamples, SetSpansTheRangeAndNumbersSitInsideTheirPieces) {
  std::size_t smallest = SIZE_MAX, largest = 0, bonus = 0, daily = 0;
  std::map<std::string, int> categories;
  for (const auto& [design, picture] : Samples()) {
    const auto& pic = picture.package;
    smallest = std::min(smallest, pic.pieces.size());
    largest = std::max(largest, pic.pieces.size());
    bonus += design.bonus;
    // A negative dailyAgo means the design is not a daily one; zero counts as daily.
    daily += design.dailyAgo >= 0;
    for (const auto& c : design.categories) ++categories[c];
    // The message is only evaluated when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(picture.warnings.empty()) << design.key << ": " << picture.warnings.front();
    // numbers[i] belongs to pieces[i]; the loop below indexes both, so a difference in size must
    // stop the test here.
    ASSERT_EQ(picture.numbers.size(), pic.pieces.size());
    for (std::size_t i = 0; i < pic.pieces.size(); ++i) {
      const auto& poly = pic.polygons[pic.pieces[i].polygon];
      std::vector<Ring> rings;
      for (const auto& r : poly.rings) {
        rings.emplace_back();
        for (const auto& v : r) rings.back().push_back({v.x, v.y});
      }
      const kit::NumberPlacement& n = picture.numbers[i];
      const DVec2 at{n.x, n.y};
      // Even-odd over all rings of the polygon also refuses a number that lands in a hole.
      EXPECT_TRUE(kit::Inside(rings, at, kit::FillRule::EvenOdd)) << design.key << " piece " << i;
      EXPECT_GT(n.scale, 0) << design.key << " piece " << i;
      // Numbers count from 1, so the last valid one equals the number of colours.
      EXPECT_GE(n.number, 1);
      EXPECT_LE(n.number, int(pic.colours.size()));
    }
  }
  EXPECT_GE(Samples().size(), 12u);
  EXPECT_LE(smallest, 25u);
  EXPECT_GE(largest, 3000u);
  EXPECT_EQ(bonus, 2u);
  EXPECT_GE(daily, 3u);
  EXPECT_GE(categories.size(), 5u);
}

TEST(KitFiles, NumbersFileReadsBackByPieceIndex) {
  const kit::BuiltPicture picture = BuildSvg(kHitDrawing);
  const auto bytes = kit::NumbersFile(picture);
  auto model = Serialization::Deserialize<colouring::NumbersModel>(bytes);
  ASSERT_TRUE(model);
  ASSERT_EQ(model->Numbers.size(), picture.package.pieces.size());
  // Keys must run 0, 1, 2 and so on without gaps, because each key is used as the index into the
  // pieces and their numbers.
  std::int32_t expectKey = 0;
  for (const auto& [key, value] : model->Numbers) {
    EXPECT_EQ(key, expectKey);
    ASSERT_TRUE(value);
    const kit::NumberPlacement& n = picture.numbers[std::size_t(key)];
    // Exact equality, without a tolerance: position and scale must pass through the file
    // unchanged.
    EXPECT_EQ(value->PositionX, n.x);
    EXPECT_EQ(value->PositionY, n.y);
    EXPECT_EQ(value->Scale, n.scale);
    EXPECT_EQ(value->Number, n.number);
    ++expectKey;
  }
}

TEST(KitFiles, PreviewsDecodeInTheFormsTheAppReads) {
  const kit::BuiltPicture picture = BuildSvg(kHitDrawing);
  std::string error;
  auto files = kit::MakePictureFiles(picture, true, false, &error);
  ASSERT_TRUE(files) << error;
  // 512 × 512 ETC1: decodes close to the picture it was made from.
  ASSERT_EQ(files->previewV2.size(), engine::etc::ImageSize(512, 512, false));
  std::vector<engine::Color32> decoded(512 * 512);
  ASSERT_TRUE(engine::etc::DecodeImage(files->previewV2, 512, 512, false, decoded.data()));
  kit::PreviewOptions opt;
  opt.size = 512;
  // Rendered at the same size as the decoded preview, so pixels can be compared index by index.
  // Only the green channel is used, and the mean difference must stay under 4 of 255.
  const auto source = kit::RenderPreview(picture.package, kit::PreviewLook::Uncoloured, opt);
  double err = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) err += std::abs(decoded[i].g - source[i].g);
  EXPECT_LT(err / decoded.size(), 4.0);
  // The old form: LZF of 1024 × 1024 ETC2 RGB.
  std::vector<std::uint8_t> raw(engine::etc::ImageSize(1024, 1024, false) + 16);
  const unsigned n = lzf_decompress(files->previewOld.data(), unsigned(files->previewOld.size()), raw.data(), unsigned(raw.size()));
  EXPECT_EQ(n, engine::etc::ImageSize(1024, 1024, false));
  // The finished picture: a 3 × 3 map of 256-pixel JPEG cells, row 0 at the bottom.
  auto map = Serialization::Deserialize<core::ImageMap>(files->colored);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->m_cellSize, 256);
  EXPECT_EQ(map->m_totalSize, 768);
  ASSERT_EQ(map->m_byteMap.size(), 3u);
  opt.size = 768;
  const auto done = kit::RenderPreview(picture.package, kit::PreviewLook::Coloured, opt);
  for (int row = 0; row < 3; ++row) {
    ASSERT_EQ(map->m_byteMap[row].size(), 3u);
    for (int col = 0; col < 3; ++col) {
      auto cell = engine::image::Decode(map->m_byteMap[row][col]);
      ASSERT_TRUE(cell);
      ASSERT_EQ(cell->width, 256);
      ASSERT_EQ(cell->height, 256);
      double got[3] = {0, 0, 0}, want[3] = {0, 0, 0};
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
          const engine::Color32 a = cell->pixels[std::size_t(y) * 256 + x];
          // Cell pixel (x, y) sits at row · 256 + y down the 768-wide render and col · 256 + x
          // across it: the first pixel of row 1, column 2 is 256 · 768 + 512 = 197120. Both images
          // must keep their rows in the same order for this to match.
          const engine::Color32 b = done[std::size_t(row * 256 + y) * 768 + col * 256 + x];
          got[0] += a.r, got[1] += a.g, got[2] += a.b;
          want[0] += b.r, want[1] += b.g, want[2] += b.b;
        }
      // 65536 is the 256 × 256 pixels of a cell. Comparing channel means ignores JPEG noise but
      // still catches a swapped cell or a wrong colour.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k] / 65536, want[k] / 65536, 4.0) << row << "," << col;
    }
  }
}

TEST(KitFiles, EtcEncodingStaysClose) {
  // The left half is flat and the right half a gradient. The border at x = 32 is a multiple of 4,
  // so no 4 × 4 ETC block mixes the two, and the flat half can be held to its worst pixel while
  // the gradient is judged by its mean.
  std::vector<engine::Color32> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      px[y * 64 + x] = x < 32 ? engine::Color32{200, 80, 40, 255}
                              : engine::Color32{std::uint8_t(x * 4), std::uint8_t(y * 4), std::uint8_t(255 - x * 2), 255};
  const auto etc = kit::EncodeEtc1(px.data(), 64, 64);
  std::vector<engine::Color32> out(64 * 64);
  ASSERT_TRUE(engine::etc::DecodeImage(etc, 64, 64, false, out.data()));
  int flatMax = 0;
  double gradient = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const auto a = px[y * 64 + x], b = out[y * 64 + x];
      // The error of a pixel is that of its worst channel, so a good match in two channels cannot
      // hide a bad third.
      const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
      if (x < 32) flatMax = std::max(flatMax, d);
      else gradient += d;
    }
  EXPECT_LE(flatMax, 6);
  EXPECT_LT(gradient / (32 * 64), 10.0);
}

}  // namespace
}  // namespace package_test
