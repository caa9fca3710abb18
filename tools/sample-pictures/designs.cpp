/*
 * Draws a set of pictures as SVG text, each in a function without arguments that adds shapes to
 * its own SvgWriter and returns the result of Finish. The small helpers at the top turn a few
 * measures into path text or corner points, which the pictures pass on to the writer with a
 * colour. Later shapes cover earlier ones, so the order of the calls is part of each picture:
 * backgrounds come first and details last. Pictures with scattered parts draw from a Random with a
 * fixed seed, so adding, removing or reordering draws changes what follows. AllDesigns lists the
 * functions with their settings.
 */
#include "tools/sample-pictures/designs.h"

#include <algorithm>
#include <cmath>

#include "tools/sample-pictures/svg_writer.h"

namespace samples {
namespace {

// A pointed lens from a to b, `width` across at its middle.
std::string Lens(P a, P b, double width) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  // Radius of the circle whose arc over the chord a-b rises width / 2 at its middle. Points 100
  // apart with width 50 give (2500 + 625) / 50 = 62.5. The width must be above zero and no more
  // than the length, since the arcs below ask for the shorter way round.
  const double r = (len * len / 4 + width * width / 4) / width;
  // Both arcs use the same sweep flag: the second runs back from b to a, so it bulges to the other
  // side and closes the lens.
  return PathBuilder().M(a).A(r, r, 0, false, true, b).A(r, r, 0, false, true, a).Z().str();
}

// A cloud: flat bottom, round bumps on top.
std::string Cloud(double cx, double cy, double w, double h) {
  // cy is the flat bottom, and y grows downwards, so the bumps sit at smaller y. The points run
  // from the right end p0 over the top to the left end p4, which is why the arcs below need a
  // false sweep flag to bulge outwards.
  const P p4{cx - w / 2, cy}, p0{cx + w / 2, cy};
  const P p1{cx + w * 0.28, cy - h * 0.62}, p2{cx - w * 0.02, cy - h}, p3{cx - w * 0.3, cy - h * 0.55};
  // An arc needs a radius of at least half its chord to reach both ends. At 0.58 of the chord each
  // bump is a little flatter than a half circle.
  auto r = [](P a, P b) { return std::hypot(b.x - a.x, b.y - a.y) * 0.58; };
  return PathBuilder()
      .M(p4)
      .L(p0)
      .A(r(p0, p1), r(p0, p1), 0, false, false, p1)
      .A(r(p1, p2), r(p1, p2), 0, false, false, p2)
      .A(r(p2, p3), r(p2, p3), 0, false, false, p3)
      .A(r(p3, p4), r(p3, p4), 0, false, false, p4)
      .Z()
      .str();
}

// Alternates outer and inner corners, so the result has twice `points` entries: 4 points give 8
// corners, 45 degrees apart. The rotation is in radians, and subtracting kPi / 2 puts the first
// tip straight up when it is 0.
std::vector<P> Star(P c, double outer, double inner, int points, double rotation) {
  std::vector<P> pts;
  for (int i = 0; i < points * 2; ++i)
    pts.push_back(Polar(c, i % 2 ? inner : outer, rotation + kPi * i / points - kPi / 2));
  return pts;
}

// Made of two half arcs, because an SVG arc that ends where it starts draws nothing. It returns
// path text rather than drawing, so that Owl can join two ellipses into one path.
std::string EllipsePath(P c, double rx, double ry) {
  return PathBuilder().M({c.x + rx, c.y}).A(rx, ry, 0, false, true, {c.x - rx, c.y}).A(rx, ry, 0, false, true, {c.x + rx, c.y}).Z().str();
}

// ---------------------------------------------------------------------------

std::string Balloons() {
  SvgWriter s(1000, 1000);
  s.Rect(0, 0, 1000, 1000, Hex("#9ed8f0"));
  s.Circle({840, 160}, 85, Hex("#ffd166"));
  s.Path(Cloud(250, 230, 300, 130), Hex("#ffffff"));
  s.Path(Cloud(640, 330, 220, 95), Hex("#ffffff"));
  // The curve is only the skyline; the two lines through the bottom corners of the page close it
  // into a hill that can be filled. The nearer hill follows and overlaps this one.
  s.Path(PathBuilder().M({0, 780}).Q({300, 640}, {600, 770}).Q({820, 860}, {1000, 730}).L({1000, 1000}).L({0, 1000}).Z().str(),
         Hex("#95d5b2"));
  s.Path(PathBuilder().M({0, 900}).Q({420, 760}, {1000, 880}).L({1000, 1000}).L({0, 1000}).Z().str(), Hex("#52b788"));
  const P knot{500, 840};
  struct B {
    P c;
    const char* colour;
    const char* light;
  };
  const B balloons[] = {{{330, 430}, "#e63946", "#ff8fa3"},
                        {{520, 330}, "#ffb703", "#ffe8a3"},
                        {{700, 470}, "#4361ee", "#9fb4ff"},
                        {{460, 560}, "#8338ec", "#cdb4ff"}};
  // Strings get a loop of their own before the balloons, so no string crosses a balloon. Each
  // starts at the balloon's lowest point and bows through a control point 30 right of the middle:
  // for the first, from (330, 525) by way of (445, 635) to the knot.
  for (const B& b : balloons) s.Stroke(PathBuilder().M({b.c.x, b.c.y + 95}).Q({(b.c.x + knot.x) / 2 + 30, (b.c.y + knot.y) / 2}, knot).str(), Hex("#555555"), 3);
  for (const B& b : balloons) {
    s.Ellipse(b.c, 75, 95, 0, Hex(b.colour));
    s.Ellipse({b.c.x - 28, b.c.y - 40}, 16, 30, 25, Hex(b.light));
    // The neck starts at 92, just inside the body's lower edge at 95, so no gap shows between
    // them.
    s.Polygon({{b.c.x, b.c.y + 92}, {b.c.x - 12, b.c.y + 112}, {b.c.x + 12, b.c.y + 112}}, Hex(b.colour));
  }
  s.Polygon({knot, {knot.x - 40, knot.y - 22}, {knot.x - 40, knot.y + 22}}, Hex("#f72585"));
  s.Polygon({knot, {knot.x + 40, knot.y - 22}, {knot.x + 40, knot.y + 22}}, Hex("#f72585"));
  return s.Finish();
}

std::string Rosette() {
  SvgWriter s(1000, 1000);
  const P c{500, 500};
  s.Rect(0, 0, 1000, 1000, Hex("#fdf0d5"));
  // The circles are centred on the page corners, so a quarter of each is visible. The larger set
  // must be drawn before the smaller one.
  for (P corner : {P{0, 0}, P{1000, 0}, P{1000, 1000}, P{0, 1000}}) s.Circle(corner, 190, Hex("#f4a261"));
  for (P corner : {P{0, 0}, P{1000, 0}, P{1000, 1000}, P{0, 1000}}) s.Circle(corner, 110, Hex("#e76f51"));
  // The beads cover radii 446 to 478, between the dark disc of 432 and the page edge at 500. Here
  // and in the rings below the count is even, so the two colours still alternate where the ring
  // closes.
  for (int i = 0; i < 24; ++i) s.Circle(Polar(c, 462, 2 * kPi * i / 24), 16, Hex(i % 2 ? "#2a9d8f" : "#e76f51"));
  s.Circle(c, 432, Hex("#264653"));
  // The rings are painted from the outside in. These petals start at radius 250, and the disc of
  // 262 drawn after them hides their inner tips; in the same way the innermost petals start at 40,
  // under the disc of 62.
  for (int i = 0; i < 16; ++i) {
    const double a = 2 * kPi * i / 16;
    s.Path(Lens(Polar(c, 250, a), Polar(c, 425, a), 120), Hex(i % 2 ? "#2a9d8f" : "#e9c46a"));
  }
  // The added half step puts each dot midway between two petals.
  for (int i = 0; i < 16; ++i) s.Circle(Polar(c, 330, 2 * kPi * (i + 0.5) / 16), 22, Hex("#f4a261"));
  s.Circle(c, 262, Hex("#e9c46a"));
  for (int i = 0; i < 12; ++i) {
    const double a = 2 * kPi * (i + 0.5) / 12;
    s.Path(Lens(Polar(c, 120, a), Polar(c, 255, a), 105), Hex(i % 2 ? "#e76f51" : "#f4a261"));
  }
  for (int i = 0; i < 8; ++i) {
    const double a = 2 * kPi * i / 8;
    s.Path(Lens(Polar(c, 40, a), Polar(c, 150, a), 70), Hex(i % 2 ? "#2a9d8f" : "#264653"));
  }
  s.Circle(c, 62, Hex("#e76f51"));
  s.Circle(c, 30, Hex("#fdf0d5"));
  return s.Finish();
}

std::string HexBlocks() {
  SvgWriter s(1000, 1000);
  s.Rect(0, 0, 1000, 1000, Hex("#f8edeb"));
  // For hexagons with a corner on top and corner radius R, w is the distance between neighbours in
  // a row, about 100.5 here. Rows lie 1.5 * R = 87 apart, so that their points interlock.
  const double R = 58, w = std::sqrt(3.0) * R;
  struct Family {
    const char *top, *left, *right;
  };
  const Family fam[] = {{"#a8dadc", "#457b9d", "#1d3557"},
                        {"#ffcdb2", "#e5989b", "#b5838d"},
                        {"#ffe8a3", "#f4a261", "#bc6c25"}};
  // Rows and columns start at -1 and run past the far edges, so cut-off blocks fill the page to
  // its borders.
  for (int j = -1; j * 1.5 * R < 1000 + R; ++j)
    for (int i = -1; i * w < 1000 + w; ++i) {
      // Odd rows move right by half a block. Row -1 is shifted too, since -1 % 2 is -1, which
      // counts as true.
      const P c{i * w + (j % 2 ? w / 2 : 0), j * 1.5 * R};
      // Adding 30, a multiple of 3, keeps the sum positive for i or j of -1 without changing the
      // pattern, so the index stays within 0 to 2. For i = 2 and j = 3 it is (2 + 1 + 30) % 3 = 0.
      const Family& f = fam[((i + (j / 2) + 30) % 3 + 3) % 3];
      // Pointy-top hexagon corners, from the top clockwise.
      P v[6];
      for (int k = 0; k < 6; ++k) v[k] = Polar(c, R, -kPi / 2 + k * kPi / 3);
      // Three rhombi that share the centre c fill the hexagon exactly and read as the top, left
      // and right faces of a cube. v[0] is the top corner and v[3] the bottom one.
      s.Polygon({v[0], v[1], c, v[5]}, Hex(f.top));
      s.Polygon({v[5], c, v[3], v[4]}, Hex(f.left));
      s.Polygon({v[1], v[2], v[3], c}, Hex(f.right));
    }
  return s.Finish();
}

std::string Daisies() {
  SvgWriter s(1000, 1000);
  s.Rect(0, 0, 1000, 1000, Hex("#cdeffd"));
  s.Circle({120, 120}, 150, Hex("#ffe066"));
  s.Path(Cloud(760, 170, 260, 110), Hex("#ffffff"));
  s.Path(PathBuilder().M({0, 760}).Q({260, 660}, {560, 730}).Q({820, 790}, {1000, 700}).L({1000, 1000}).L({0, 1000}).Z().str(),
         Hex("#99d98c"));
  s.Path(PathBuilder().M({0, 860}).Q({500, 780}, {1000, 870}).L({1000, 1000}).L({0, 1000}).Z().str(), Hex("#52b69a"));
  struct Flower {
    P c;
    double r;
    P root;
  };
  const Flower flowers[] = {{{290, 420}, 135, {330, 960}}, {{660, 330}, 155, {610, 960}}, {{500, 640}, 110, {470, 970}}};
  for (const Flower& f : flowers) {
    const auto spine = CubicPoints(f.root, {f.root.x - 40, (f.root.y + f.c.y) / 2 + 80}, {f.c.x + 30, f.c.y + 180}, f.c, 24);
    s.Polygon(Tube(spine, 22, 14), Hex("#40916c"));
    // The leaf grows from a sampled point of the stem, so the index must stay below the number of
    // points CubicPoints yields for the 24 above.
    const P mid = spine[10];
    // Leaves point away from the middle of the page: to the left for a flower left of 500,
    // otherwise to the right, as for the one at exactly 500.
    s.Path(Lens(mid, {mid.x + (f.c.x < 500 ? -150 : 150), mid.y - 70}, 60), Hex("#2d6a4f"));
  }
  // A second loop puts the blossoms above all stems and leaves, including those of the other
  // flowers.
  for (const Flower& f : flowers) {
    for (int i = 0; i < 12; ++i) {
      // The radius doubles as an angle offset in radians, which merely turns each flower
      // differently.
      const double a = 2 * kPi * i / 12 + f.r;
      // Petals run from 0.2 to 1 times the radius; for 155 that is 31 to 155, with a width of
      // 52.7. The disc of 0.3 times the radius hides their inner tips.
      s.Path(Lens(Polar(f.c, f.r * 0.2, a), Polar(f.c, f.r, a), f.r * 0.34), Hex(i % 2 ? "#ffe5ec" : "#ffffff"));
    }
    s.Circle(f.c, f.r * 0.3, Hex("#ffb703"));
    s.Circle(f.c, f.r * 0.14, Hex("#fb8500"));
  }
  return s.Finish();
}

std::string Tulips() {
  SvgWriter s(1000, 1000);
  for (int i = 0; i < 10; ++i) s.Rect(i * 100, 0, 100, 780, Hex(i % 2 ? "#fde2e4" : "#fad2e1"));
  s.Rect(0, 780, 1000, 40, Hex("#a47148"));
  s.Rect(0, 820, 1000, 180, Hex("#bc8a5f"));
  // The vase: half-width by height, cut into bands.
  auto half = [](double y) {  // y from 560 (mouth) to 860 (foot)
    const double t = (y - 560) / 300;
    // The half-width is 70 at the mouth, about 160 at y = 680 and 50 at the foot. The min stops
    // the sine at zero from about y = 821 on; without it the sine would turn negative and pinch
    // the foot to about 12.
    return 70 + 110 * std::sin(kPi * std::min(1.0, t * 1.15)) * (1 - 0.25 * t) - 20 * t;
  };
  // Six edges bound five bands, so the loop limit and bandColours must change along with this
  // list.
  const double bands[] = {560, 610, 680, 740, 800, 860};
  const char* bandColours[] = {"#1d3557", "#457b9d", "#a8dadc", "#457b9d", "#1d3557"};
  for (int b = 0; b < 5; ++b) {
    std::vector<P> poly;
    // The outline goes down the right side and back up the left. At k = 10 the height is exactly
    // the next band's first edge, so neighbouring bands meet without a gap.
    for (int k = 0; k <= 10; ++k) {
      const double y = bands[b] + (bands[b + 1] - bands[b]) * k / 10;
      poly.push_back({500 + half(y), y});
    }
    for (int k = 10; k >= 0; --k) {
      const double y = bands[b] + (bands[b + 1] - bands[b]) * k / 10;
      poly.push_back({500 - half(y), y});
    }
    s.Polygon(poly, Hex(bandColours[b]));
  }
  struct Tulip {
    P head;
    const char *dark, *light;
  };
  const Tulip tulips[] = {{{250, 250}, "#d00000", "#f25c54"},
                          {{390, 160}, "#ffba08", "#ffe066"},
                          {{520, 220}, "#ff4d6d", "#ff8fa3"},
                          {{660, 150}, "#7b2cbf", "#c77dff"},
                          {{770, 280}, "#f48c06", "#ffb347"}};
  for (const Tulip& t : tulips) {
    // Stems start at 12 percent of the head's distance from the middle, which gathers them in the
    // mouth, 430 to 570 wide: a head at x = 250 has its root at 470.
    const P root{500 + (t.head.x - 500) * 0.12, 575};
    // Each inner control point shares its x with the nearer end, so the stem leaves the vase and
    // meets the flower upright. It ends 40 below the head's centre, where the cup drawn later
    // covers it.
    const auto spine = CubicPoints(root, {root.x, 470}, {t.head.x, t.head.y + 200}, {t.head.x, t.head.y + 40}, 20);
    s.Polygon(Tube(spine, 16, 12), Hex("#2d6a4f"));
  }
  s.Path(Lens({480, 575}, {300, 420}, 70), Hex("#40916c"));
  s.Path(Lens({520, 575}, {720, 440}, 70), Hex("#40916c"));
  for (const Tulip& t : tulips) {
    const P h = t.head;
    // The dark outer petals come first, so that the light cup covers their inner parts.
    s.Path(Lens({h.x - 10, h.y + 70}, {h.x - 62, h.y - 55}, 70), Hex(t.dark));
    s.Path(Lens({h.x + 10, h.y + 70}, {h.x + 62, h.y - 55}, 70), Hex(t.dark));
    s.Path(PathBuilder().M({h.x - 45, h.y - 30}).L({h.x - 22, h.y - 70}).L({h.x, h.y - 40}).L({h.x + 22, h.y - 70})
               .L({h.x + 45, h.y - 30}).Q({h.x + 50, h.y + 60}, {h.x, h.y + 75}).Q({h.x - 50, h.y + 60}, {h.x - 45, h.y - 30}).Z().str(),
           Hex(t.light));
  }
  return s.Finish();
}

std::string Cat() {
  SvgWriter s(1000, 1000);
  s.Rect(0, 0, 1000, 720, Hex("#f1faee"));
  // Odd rows are shifted by 80, about half a column. The literals written 90.0 keep the sums in
  // double; a plain int sum inside the braces would be a narrowing conversion and would not
  // compile.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 6; ++i) s.Circle({90.0 + i * 165 + (j % 2) * 80, 90.0 + j * 170}, 26, Hex("#a8dadc"));
  s.Rect(0, 720, 1000, 280, Hex("#e9c46a"));
  s.Ellipse({480, 850}, 380, 95, 0, Hex("#e76f51"));
  s.Ellipse({480, 850}, 300, 65, 0, Hex("#f4a261"));
  const Rgb fur = Hex("#f08c2e"), cream = Hex("#fde4c4");
  // Tail.
  const auto tail = CubicPoints({600, 800}, {820, 820}, {860, 640}, {760, 560}, 30);
  s.Polygon(Tube(tail, 56, 34), fur);
  // Rounds off the tail: the radius 17 is half of the end width 34 given to Tube, and the centre
  // is the last point of the curve.
  s.Circle({760, 560}, 17, fur);
  s.Ellipse({470, 640}, 190, 200, 0, fur);
  s.Ellipse({470, 690}, 105, 150, 0, cream);
  s.Ellipse({400, 830}, 55, 32, 0, cream);
  s.Ellipse({540, 830}, 55, 32, 0, cream);
  // Head.
  s.Polygon({{330, 250}, {345, 100}, {445, 200}}, fur);
  s.Polygon({{610, 250}, {595, 100}, {495, 200}}, fur);
  s.Polygon({{350, 220}, {358, 140}, {415, 195}}, Hex("#f7b2bd"));
  s.Polygon({{590, 220}, {582, 140}, {525, 195}}, Hex("#f7b2bd"));
  // The head must follow the ears. Their lower corners lie within 165 of its centre, so the circle
  // hides them and the ears seem to grow out of the head.
  s.Circle({470, 330}, 165, fur);
  // Stripes on the forehead.
  for (int k = -1; k <= 1; ++k) s.Path(Lens({470.0 + k * 38, 175}, {470.0 + k * 30, 245}, 18), Hex("#c8691c"));
  // Side mirrors the parts about x = 470. The highlight is moved by +10 in both eyes instead, so
  // the light appears to come from one direction.
  for (int side : {-1, 1}) {
    const P eye{470.0 + side * 68, 310};
    s.Ellipse(eye, 38, 44, 0, Hex("#9bd770"));
    s.Ellipse(eye, 13, 36, 0, Hex("#1d3557"));
    s.Circle({eye.x + 10, eye.y - 16}, 8, Hex("#ffffff"));
    s.Circle({470.0 + side * 36, 398}, 44, cream);
  }
  s.Polygon({{448, 365}, {492, 365}, {470, 392}}, Hex("#e5989b"));
  s.Stroke(PathBuilder().M({470, 392}).Q({470, 420}, {440, 425}).str(), Hex("#6d3b16"), 4);
  s.Stroke(PathBuilder().M({470, 392}).Q({470, 420}, {500, 425}).str(), Hex("#6d3b16"), 4);
  // The whiskers start 14 apart and end 28 apart, so they fan out: the first rises by 20 and the
  // last falls by 8.
  for (int side : {-1, 1})
    for (int k = 0; k < 3; ++k)
      s.Line({470.0 + side * 60, 395.0 + k * 14}, {470.0 + side * 190, 375.0 + k * 28}, Hex("#6d3b16"), 3);
  // Yarn.
  s.Circle({200, 800}, 80, Hex("#8e7dbe"));
  for (int k = 0; k < 3; ++k)
    s.Stroke(PathBuilder().M({140.0 + k * 12, 745.0 + k * 8}).Q({230, 770.0 + k * 25}, {262.0 - k * 10, 860.0 - k * 8}).str(),
             Hex("#5e548e"), 4);
  s.Stroke(PathBuilder().M({270, 830}).Q({330, 900}, {380, 860}).str(), Hex("#8e7dbe"), 5);
  return s.Finish();
}

std::string Koi() {
  SvgWriter s(1000, 1000);
  Random rnd(7);
  // Scales first; the water frame then hides everything outside the body.
  const P bc{470, 500};
  const double brx = 290, bry = 125;
  // The grid reaches past the body on purpose, as the mask trims it. With rows 34 apart and
  // columns 40 apart, no point among the centres is more than about 22.9 from one, so circles of
  // radius 24 leave no gaps.
  for (int row = 0; row * 34 < 300; ++row)
    for (int col = 0; col * 40 < 640; ++col) {
      const P c{bc.x - 320 + col * 40 + (row % 2) * 20, bc.y - 150 + row * 34};
      // u and v give the position in units of the body's half-length and half-height. The markings
      // come from sines of these, not from random draws; a spot wins over a patch, and a patch
      // over the two alternating oranges.
      const double u = (c.x - bc.x) / brx, v = (c.y - bc.y) / bry;
      const bool patch = std::sin(u * 5.0 + 1.0) + std::cos(v * 3.0) > 0.9;
      const bool spot = std::sin(u * 9.0 - v * 4.0) > 0.85;
      s.Circle(c, 24, Hex(spot ? "#9d0208" : patch ? "#fff3e0" : (row + col) % 2 ? "#ff7b00" : "#ff8c1a"));
    }
  // The body: a teardrop pointing to the tail (left).
  const std::string body = PathBuilder()
                               .M({bc.x + brx, bc.y})
                               .C({bc.x + brx, bc.y - bry * 1.3}, {bc.x - brx * 0.6, bc.y - bry * 1.1}, {bc.x - brx, bc.y})
                               .C({bc.x - brx * 0.6, bc.y + bry * 1.1}, {bc.x + brx, bc.y + bry * 1.3}, {bc.x + brx, bc.y})
                               .Z()
                               .str();
  // The mask is also the water, as no background has been painted. It has to come after the scales
  // it trims and before whatever lies outside the body, such as ripples, fins and pads.
  s.Mask(body, Hex("#48cae4"));
  // Ripples on the water.
  for (int k = 0; k < 5; ++k) {
    // Both coordinates are drawn before the distance test, and braces fix their order as x, then
    // y. A skipped ripple therefore leaves the later ones in place, and fewer than five may
    // appear.
    const P c{rnd.Uniform(80, 920), rnd.Uniform(80, 920)};
    if (std::hypot(c.x - bc.x, c.y - bc.y) < 330) continue;
    s.Stroke(PathBuilder().M({c.x - 60, c.y}).Q({c.x, c.y - 25}, {c.x + 60, c.y}).str(), Hex("#90e0ef"), 5);
  }
  // Head, fins and tail over the body.
  s.Path(PathBuilder().M({bc.x + 150, bc.y - 112}).Q({bc.x + 330, bc.y - 60}, {bc.x + 300, bc.y}).Q({bc.x + 330, bc.y + 60}, {bc.x + 150, bc.y + 112})
             .Q({bc.x + 190, bc.y}, {bc.x + 150, bc.y - 112}).Z().str(),
         Hex("#fff3e0"));
  s.Circle({bc.x + 235, bc.y - 40}, 34, Hex("#ff4800"));
  s.Circle({bc.x + 240, bc.y + 35}, 14, Hex("#03045e"));
  s.Circle({bc.x + 245, bc.y + 30}, 5, Hex("#ffffff"));
  s.Path(Lens({bc.x + 80, bc.y - 110}, {bc.x - 20, bc.y - 230}, 70), Hex("#ffb347"));
  s.Path(Lens({bc.x + 80, bc.y + 110}, {bc.x - 20, bc.y + 230}, 70), Hex("#ffb347"));
  s.Path(Lens({bc.x - 120, bc.y - 95}, {bc.x - 200, bc.y - 160}, 40), Hex("#ffb347"));
  s.Path(Lens({bc.x - 120, bc.y + 95}, {bc.x - 200, bc.y + 160}, 40), Hex("#ffb347"));
  // The tail begins 10 inside the body's left tip, so the two shapes overlap instead of merely
  // touching.
  s.Path(PathBuilder().M({bc.x - brx + 10, bc.y}).Q({bc.x - brx - 60, bc.y - 40}, {bc.x - brx - 150, bc.y - 130})
             .Q({bc.x - brx - 110, bc.y}, {bc.x - brx - 150, bc.y + 130}).Q({bc.x - brx - 60, bc.y + 40}, {bc.x - brx + 10, bc.y}).Z().str(),
         Hex("#ff7b00"));
  s.Path(Lens({bc.x - brx - 20, bc.y}, {bc.x - brx - 125, bc.y}, 40), Hex("#fff3e0"));
  // Lily pads.
  struct Pad {
    P c;
    double r, notch;
  };
  const Pad pads[] = {{{160, 160}, 110, 0.3}, {{840, 170}, 90, 2.2}, {{820, 830}, 125, 4.0}, {{150, 850}, 80, 5.4}};
  for (const Pad& p : pads) {
    // The notch is an angle in radians, and a and b lie 0.24 to either side of it on the rim.
    const P a = Polar(p.c, p.r, p.notch - 0.24), b = Polar(p.c, p.r, p.notch + 0.24);
    // The large-arc flag with a false sweep takes the arc from a to b the long way round, leaving
    // out a wedge of 0.48 radians, about 27 degrees.
    s.Path(PathBuilder().M(p.c).L(a).A(p.r, p.r, 0, true, false, b).Z().str(), Hex("#52b788"));
    s.Path(Lens(p.c, Polar(p.c, p.r * 0.8, p.notch + kPi), 18), Hex("#40916c"));
  }
  // The blossom repeats the centre of the third pad as literals, so the two must be moved
  // together.
  for (int i = 0; i < 6; ++i)
    s.Path(Lens({820, 830}, Polar({820, 830}, 70, 2 * kPi * i / 6 + 0.3), 42), Hex(i % 2 ? "#ffafcc" : "#ffc8dd"));
  s.Circle({820, 830}, 16, Hex("#ffd166"));
  for (int i = 0; i < 6; ++i) s.Circle({620.0 + i * 28 + (i % 2) * 10, 300.0 - i * 38}, 9.0 + i * 1.5, Hex("#caf0f8"));
  return s.Finish();
}

std::string Owl() {
  SvgWriter s(1000, 1000);
  Random rnd(11);
  s.Rect(0, 0, 1000, 1000, Hex("#1b263b"));
  s.Circle({800, 190}, 110, Hex("#fefae0"));
  s.Circle({770, 160}, 22, Hex("#e9edc9"));
  s.Circle({835, 220}, 15, Hex("#e9edc9"));
  s.Circle({800, 255}, 10, Hex("#e9edc9"));
  // Places too near the moon or the owl are skipped, so fewer than 18 stars appear. Size and
  // rotation are drawn for kept stars only, so changing either distance also changes the stars
  // that follow.
  for (int i = 0; i < 18; ++i) {
    const P c{rnd.Uniform(40, 960), rnd.Uniform(40, 560)};
    if (std::hypot(c.x - 800, c.y - 190) < 150 || std::hypot(c.x - 470, c.y - 480) < 320) continue;
    const double r = rnd.Uniform(12, 22);
    s.Polygon(Star(c, r, r * 0.35, 4, rnd.Uniform(0, 1)), Hex("#ffd60a"));
  }
  // Branch and leaves.
  s.Path(PathBuilder().M({0, 800}).Q({400, 760}, {1000, 820}).L({1000, 860}).Q({420, 810}, {0, 850}).Z().str(), Hex("#7f5539"));
  s.Path(Lens({820, 815}, {940, 720}, 50), Hex("#588157"));
  s.Path(Lens({120, 810}, {20, 720}, 45), Hex("#588157"));
  const P bc{470, 560};
  const Rgb brown = Hex("#9c6644");
  s.Polygon({{300, 330}, {330, 180}, {400, 300}}, brown);
  s.Polygon({{640, 330}, {610, 180}, {540, 300}}, brown);
  s.Ellipse(bc, 215, 260, 0, brown);
  // Scallop feathers, then the body ring hides those outside the belly.
  const P belly{bc.x, bc.y + 55};
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      const P c{bc.x - 175 + col * 50 + (row % 2) * 25, bc.y - 120 + row * 46};
      // The sum is 1 on the edge of a 150 by 175 ellipse, and 1.05 lets in centres slightly
      // outside it. The first one, 175 off both ways, gives 1.36 + 1 = 2.36 and is skipped.
      if (std::pow((c.x - belly.x) / 150, 2) + std::pow((c.y - belly.y) / 175, 2) > 1.05) continue;
      s.Circle(c, 30, Hex((row + col) % 2 ? "#e6ccb2" : "#ddb892"));
    }
  // Both ellipses run the same way round, so SVG's default nonzero rule would fill the middle as
  // well; the final argument is what leaves the belly open. The opening is smaller than the
  // feathered area, so the ring covers its ragged rim.
  s.Path(EllipsePath(bc, 215, 260) + " " + EllipsePath(belly, 135, 165), brown, true);
  s.Ellipse({bc.x - 190, bc.y + 40}, 70, 170, 12, Hex("#7f5539"));
  s.Ellipse({bc.x + 190, bc.y + 40}, 70, 170, -12, Hex("#7f5539"));
  for (int side : {-1, 1})
    for (int k = 0; k < 3; ++k)
      s.Path(Lens({bc.x + side * (170.0 + k * 18), bc.y - 40 + k * 60.0}, {bc.x + side * (205.0 + k * 8), bc.y + 80 + k * 60.0}, 22),
             Hex("#6f4518"));
  // These discs have a radius of 98 and centres 164 apart, so they merge in the middle, while the
  // irises of 62 stay separate.
  for (int side : {-1, 1}) {
    const P e{bc.x + side * 82, 370};
    s.Circle(e, 98, Hex("#ede0d4"));
  }
  for (int side : {-1, 1}) {
    const P e{bc.x + side * 82, 370};
    s.Circle(e, 62, Hex("#ffb703"));
    s.Circle(e, 34, Hex("#111111"));
    s.Circle({e.x + 12, e.y - 14}, 11, Hex("#ffffff"));
  }
  s.Polygon({{bc.x - 24, 440}, {bc.x + 24, 440}, {bc.x, 495}}, Hex("#f4a261"));
  for (int side : {-1, 1})
    for (int k = -1; k <= 1; ++k) s.Ellipse({bc.x + side * 80 + k * 22.0, 812}, 12, 24, 0, Hex("#f4a261"));
  return s.Finish();
}

std::string Mountains() {
  SvgWriter s(1000, 1000);
  const char* sky[] = {"#ffcad4", "#ffd6a5", "#fdffb6", "#caffbf"};
  for (int i = 0; i < 4; ++i) s.Rect(0, i * 170, 1000, 170, Hex(sky[i]));
  s.Circle({590, 250}, 85, Hex("#ffb703"));
  s.Path(Cloud(230, 160, 260, 100), Hex("#ffffff"));
  s.Path(Cloud(800, 110, 200, 80), Hex("#ffffff"));
  const std::vector<P> back{{0, 600}, {0, 420}, {140, 300}, {230, 380}, {360, 220}, {470, 360}, {560, 300}, {720, 180}, {860, 340}, {1000, 260}, {1000, 600}};
  s.Polygon(back, Hex("#8d99ae"));
  // The first corner of each snow cap is a peak from `back`, so moving a peak means moving its
  // cap.
  s.Polygon({{360, 220}, {320, 272}, {345, 262}, {372, 282}, {405, 262}}, Hex("#ffffff"));
  s.Polygon({{720, 180}, {668, 248}, {700, 236}, {728, 262}, {765, 232}}, Hex("#ffffff"));
  s.Polygon({{140, 300}, {106, 330}, {132, 326}, {160, 340}, {175, 331}}, Hex("#ffffff"));
  s.Polygon({{0, 680}, {0, 500}, {180, 420}, {300, 480}, {420, 400}, {600, 500}, {780, 420}, {1000, 480}, {1000, 680}}, Hex("#5c677d"));
  s.Path(PathBuilder().M({0, 640}).Q({250, 560}, {500, 610}).Q({750, 650}, {1000, 590}).L({1000, 660}).L({0, 660}).Z().str(), Hex("#52b788"));
  s.Rect(0, 660, 1000, 340, Hex("#90e0ef"));
  // The strip from 650 to 674 covers the seam at 660 where the hill ends and the lake begins.
  s.Rect(0, 650, 1000, 24, Hex("#b7b7a4"));
  for (int i = 0; i < 6; ++i) s.Path(Lens({120.0 + i * 150, 740.0 + (i % 3) * 70}, {220.0 + i * 150, 740.0 + (i % 3) * 70}, 10), Hex("#caf0f8"));
  s.Path(Lens({560, 720}, {740, 720}, 22), Hex("#ffd166"));
  const double trees[][2] = {{60, 660}, {140, 670}, {230, 655}, {330, 668}, {780, 662}, {860, 672}, {940, 658}};
  for (const auto& t : trees) {
    const double x = t[0], y = t[1];
    s.Rect(x - 8, y - 30, 16, 34, Hex("#6f4e37"));
    for (int k = 0; k < 3; ++k) {
      // Each tier sits 45 higher and is narrower than the one below, overlapping it by 25. For y =
      // 660 they span 560 to 630, 515 to 585 and 470 to 540.
      const double top = y - 40 - 45 * k - 60, base = y - 30 - 45 * k;
      s.Polygon({{x, top}, {x - 48 + k * 10, base}, {x + 48 - k * 10, base}}, Hex(k % 2 ? "#1b4332" : "#2d6a4f"));
    }
  }
  return s.Finish();
}

std::string NightCity() {
  SvgWriter s(1000, 1000);
  Random rnd(3);
  s.Rect(0, 0, 1000, 260, Hex("#03045e"));
  s.Rect(0, 260, 1000, 240, Hex("#023e8a"));
  s.Rect(0, 500, 1000, 300, Hex("#0077b6"));
  s.Circle({180, 160}, 85, Hex("#fff3b0"));
  s.Circle({155, 140}, 16, Hex("#f6e7a1"));
  s.Circle({205, 190}, 11, Hex("#f6e7a1"));
  for (int i = 0; i < 30; ++i) {
    const P c{rnd.Uniform(30, 970), rnd.Uniform(30, 430)};
    if (std::hypot(c.x - 180, c.y - 160) < 120) continue;
    const double r = rnd.Uniform(7, 15);
    s.Polygon(Star(c, r, r * 0.4, rnd.Int(0, 1) ? 4 : 5, 0), Hex("#ffffff"));
  }
  const char* walls[] = {"#22223b", "#4a4e69", "#3d405b"};
  // Starting at -10 lets the first building run off the left edge, and the loop goes on until a
  // building would start at 1000 or beyond.
  double x = -10;
  int b = 0;
  while (x < 1000) {
    const double w = rnd.Uniform(80, 130), h = rnd.Uniform(220, 520);
    // A building's height sets its top, so all of them stand on y = 800, where the ground drawn
    // later begins.
    const double top = 800 - h;
    s.Rect(x, top, w, h, Hex(walls[b % 3]));
    // Every fourth building, from the second on, gets a pointed roof in the next wall colour.
    if (b % 4 == 1) s.Polygon({{x + 10, top}, {x + w / 2, top - 60}, {x + w - 10, top}}, Hex(walls[(b + 1) % 3]));
    // Truncation keeps only whole windows: a width of 80 gives 2 columns and 130 gives 4, while a
    // height of 220 gives 4 rows.
    const int cols = int((w - 20) / 26), rows = int((h - 40) / 40);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        // One number is drawn for each window, so a change to the window grid also alters every
        // building after it.
        const bool lit = rnd.Uniform() < 0.45;
        s.Rect(x + 14 + c * 26, top + 24 + r * 40, 14, 22, Hex(lit ? "#ffd166" : "#5c5f7a"));
      }
    x += w + rnd.Uniform(4, 16);
    ++b;
  }
  s.Rect(0, 800, 1000, 200, Hex("#1d3557"));
  for (int i = 0; i < 7; ++i) s.Path(Lens({90.0 + i * 130, 860.0 + (i % 2) * 60}, {170.0 + i * 130, 860.0 + (i % 2) * 60}, 9), Hex("#ffd166"));
  return s.Finish();
}

std::string Lighthouse() {
  SvgWriter s(800, 1000);
  s.Rect(0, 0, 800, 1000, Hex("#a2d2ff"));
  s.Path(Cloud(180, 200, 240, 90), Hex("#ffffff"));
  s.Path(Cloud(620, 140, 180, 70), Hex("#ffffff"));
  s.Polygon({{430, 255}, {800, 120}, {800, 330}}, Hex("#fff3b0"));
  s.Polygon({{370, 255}, {0, 150}, {0, 330}}, Hex("#fff3b0"));
  // Eight curves of 100 each span the 800 wide page, with crests and troughs taking turns. A
  // quadratic curve gets only halfway to its control point, so amp 18 moves the line by 9. The
  // phase is added to the height of the control points, and the calls below pass 0.
  auto wave = [](double y, double amp, double phase) {
    PathBuilder p;
    p.M({0, y});
    for (int i = 0; i < 8; ++i) p.Q({i * 100 + 50.0, y - amp * (i % 2 ? -1 : 1) + phase}, {(i + 1) * 100.0, y});
    p.L({800, 1000}).L({0, 1000}).Z();
    return p.str();
  };
  // The tower: stripes cut from a trapezoid.
  const double topY = 300, footY = 780, topHalf = 55, footHalf = 95;
  // Linear between the ends: 55 at the top, 75 at y = 540 and 95 at the foot. Adjacent stripes use
  // the same edge heights, so the sides stay straight.
  auto halfAt = [&](double y) { return topHalf + (footHalf - topHalf) * (y - topY) / (footY - topY); };
  for (int k = 0; k < 5; ++k) {
    const double y0 = topY + (footY - topY) * k / 5, y1 = topY + (footY - topY) * (k + 1) / 5;
    s.Polygon({{400 - halfAt(y0), y0}, {400 + halfAt(y0), y0}, {400 + halfAt(y1), y1}, {400 - halfAt(y1), y1}},
              Hex(k % 2 ? "#ffffff" : "#d62828"));
  }
  s.Rect(370, 430, 60, 40, Hex("#343a40"), 8);
  s.Rect(360, 620, 80, 50, Hex("#343a40"), 8);
  s.Rect(325, 280, 150, 24, Hex("#343a40"));
  s.Rect(355, 210, 90, 70, Hex("#ffd60a"));
  s.Polygon({{340, 212}, {400, 140}, {460, 212}}, Hex("#d62828"));
  // The rocks hide the foot of the tower, and the waves then hide the foot of the rocks. Each wave
  // is filled to the bottom of the page, so they must go from the farthest to the nearest.
  s.Polygon({{150, 1000}, {230, 760}, {330, 740}, {470, 760}, {560, 740}, {650, 1000}}, Hex("#6c757d"));
  s.Polygon({{250, 1000}, {300, 840}, {420, 820}, {520, 1000}}, Hex("#495057"));
  s.Path(wave(830, 18, 0), Hex("#00b4d8"));
  s.Path(wave(890, 16, 0), Hex("#0096c7"));
  s.Path(wave(950, 14, 0), Hex("#0077b6"));
  for (const P g : {P{600, 420}, P{680, 470}, P{160, 470}})
    s.Stroke(PathBuilder().M({g.x - 28, g.y}).Q({g.x - 14, g.y - 14}, g).Q({g.x + 14, g.y - 14}, {g.x + 28, g.y}).str(), Hex("#343a40"), 4);
  return s.Finish();
}

std::string Butterfly() {
  SvgWriter s(1000, 1000);
  Random rnd(5);
  const P body{500, 500};
  // Wing cells first; the frame then keeps only what lies inside the wings.
  std::vector<P> sites;
  // Each site gets a mirror image about x = 500, which makes the two wings match. Stopping at 490
  // keeps the pair at least 20 apart.
  for (int i = 0; i < 110; ++i) {
    const P p{rnd.Uniform(0, 490), rnd.Uniform(80, 920)};
    sites.push_back(p);
    sites.push_back({1000 - p.x, p.y});
  }
  const auto cells = Voronoi(sites, 1000, 1000, 0);
  for (const auto& c : cells) {
    if (c.polygon.size() < 3) continue;
    const P m = Centroid(c.polygon);
    // Dividing the vertical distance by 1.2 stretches the colour bands upright: a cell 180 above
    // the centre counts as 150 away and falls in the innermost band.
    const double d = std::hypot((m.x - body.x) / 1.0, (m.y - body.y) / 1.2);
    const char* col = d < 170 ? "#ffba08" : d < 290 ? "#f48c06" : d < 390 ? "#dc2f02" : "#370617";
    s.Polygon(c.polygon, Hex(col));
  }
  std::string wings;
  for (int side : {-1, 1}) {
    const double x = body.x;
    PathBuilder upper, lower;
    upper.M({x, 470}).C({x + side * 120, 200}, {x + side * 330, 60}, {x + side * 440, 150})
        .C({x + side * 500, 210}, {x + side * 430, 420}, {x, 500}).Z();
    lower.M({x, 510}).C({x + side * 380, 500}, {x + side * 420, 720}, {x + side * 330, 840})
        .C({x + side * 260, 930}, {x + side * 60, 800}, {x, 530}).Z();
    wings += upper.str() + " " + lower.str() + " ";
  }
  // All four wing outlines go into one mask, since a separate mask for each would cover the other
  // wings. It also paints the backdrop, so the body, feelers and flowers have to follow.
  s.Mask(wings, Hex("#d8f3dc"));
  // Spots near the wing edges.
  for (int side : {-1, 1}) {
    // Here p.x is a distance from the body and p.y a page height: 380 gives spots at x = 120 and
    // 880.
    for (const P p : {P{380, 170}, P{330, 260}, P{245, 330}, P{300, 740}, P{230, 810}}) s.Circle({body.x + side * p.x, p.y}, 20, Hex("#ffffff"));
  }
  s.Ellipse({500, 560}, 26, 150, 0, Hex("#370617"));
  s.Circle({500, 400}, 38, Hex("#370617"));
  s.Stroke(PathBuilder().M({490, 370}).Q({460, 280}, {400, 250}).str(), Hex("#370617"), 7);
  s.Stroke(PathBuilder().M({510, 370}).Q({540, 280}, {600, 250}).str(), Hex("#370617"), 7);
  s.Circle({400, 250}, 12, Hex("#370617"));
  s.Circle({600, 250}, 12, Hex("#370617"));
  // Flowers in the corners.
  for (const P c : {P{95, 905}, P{905, 905}, P{500, 900}}) {
    for (int i = 0; i < 5; ++i) s.Circle(Polar(c, 38, 2 * kPi * i / 5), 30, Hex(i % 2 ? "#ff8fab" : "#ffb3c6"));
    s.Circle(c, 22, Hex("#fff3b0"));
  }
  return s.Finish();
}

std::string StainedGlass() {
  SvgWriter s(1000, 1000);
  Random rnd(21);
  std::vector<P> sites;
  for (int i = 0; i < 620; ++i) sites.push_back({rnd.Uniform(0, 1000), rnd.Uniform(0, 1000)});
  const auto cells = Voronoi(sites, 1000, 1000, 3);
  const P c{500, 470};
  for (const auto& cell : cells) {
    if (cell.polygon.size() < 3) continue;
    const P m = Centroid(cell.polygon);
    const double dx = m.x - c.x, dy = m.y - c.y, r = std::hypot(dx, dy), a = std::atan2(dy, dx);
    // The absolute cosine repeats every 72 degrees, which makes five petals. Their edge lies at
    // 330 for a = 0 and falls to 165 at 36 degrees, between two petals.
    const double petal = 330 * (0.5 + 0.5 * std::fabs(std::cos(2.5 * a)));
    const char* col;
    // The first match wins, from the centre outwards, so stem and leaves show only beyond the
    // petals. The leaves centre on x = 350 and 650 at y = 800, with 2.2 flattening them to about
    // 59 either way; the background takes turns by 30 degree sectors, swapped beyond radius 430.
    if (r < 70) col = int((a + kPi) / (kPi / 4)) % 2 ? "#ffb703" : "#fb8500";
    else if (r < petal * 0.55) col = "#9d0208";
    else if (r < petal) col = "#e63946";
    else if (m.y > 720 && std::fabs(m.x - 500) < 30) col = "#2d6a4f";  // stem
    else if (m.y > 700 && std::hypot(m.x - 500 + (m.x < 500 ? 150 : -150), (m.y - 800) * 2.2) < 130) col = "#52b788";
    else col = int((a + kPi) / (kPi / 6) + (r > 430 ? 1 : 0)) % 2 ? "#023e8a" : "#0077b6";
    // Applied after the chain, so the gold ring also runs over the stem and the background.
    if (r > 470 && r < 500) col = "#ffd166";
    s.Polygon(cell.polygon, Hex(col));
  }
  return s.Finish();
}

std::string SunsetMosaic() {
  SvgWriter s(1000, 1000);
  Random rnd(99);
  std::vector<P> sites;
  const int n = 58;  // 58 × 58 jittered grid: 3364 cells
  // The jitter of 0.15 to 0.85 keeps each site inside its own square of about 17.2, so sites are
  // irregular but never coincide.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) sites.push_back({(i + rnd.Uniform(0.15, 0.85)) * 1000.0 / n, (j + rnd.Uniform(0.15, 0.85)) * 1000.0 / n});
  const auto cells = Voronoi(sites, 1000, 1000, 2);
  const char* sky[] = {"#2b2d6e", "#4b3f8f", "#7b4f9d", "#b85c9e", "#e0709b", "#f2937a", "#f7b267"};
  const char* sea[] = {"#3b82a8", "#31688f", "#274c77", "#1d3557"};
  const P sun{500, 560};
  const double horizon = 600;
  for (const auto& cell : cells) {
    if (cell.polygon.size() < 3) continue;
    const P m = Centroid(cell.polygon);
    const char* col;
    const double spread = std::min(1.0, std::fabs(m.x - sun.x) / 420);
    // Both ridges lie on the horizon below the sun and rise with spread, which is full from 420
    // away. There the far ridge stands 45 to 145 high and the near one 30 to 60; the near one is
    // tested first so that it covers the far one.
    const double ridge1 = 600 - spread * (95 + 30 * std::sin(m.x / 41.0 + 1) + 20 * std::sin(m.x / 17.0));
    const double ridge2 = 600 - spread * (45 + 15 * std::sin(m.x / 29.0 + 2));
    if (m.y < horizon) {
      const double d = std::hypot(m.x - sun.x, m.y - sun.y);
      if (m.y > ridge2) col = "#3c2a4d";
      else if (m.y > ridge1) col = "#5a3e6b";
      else if (d < 105) col = "#ffe169";
      else if (d < 150) col = "#ffc53d";
      else {
        const double t = (m.y + 18 * std::sin(m.x / 120.0)) / horizon;
        // The sine shifts the height by up to 18, so t can fall just below 0 or reach past 1; the
        // clamp keeps the index within the seven colours.
        col = sky[std::clamp(int(t * 7), 0, 6)];
      }
    } else {
      const double depth = (m.y - horizon) / (1000 - horizon);
      const double halfWidth = 150 * (1 - 0.55 * depth) + 12 * std::sin(m.y / 9.0);
      // The sun's reflection is made of bars 28 high, every other one lit, starting at the
      // horizon: 600 to 628 is lit, 628 to 656 is sea. Its half-width shrinks from about 150 to
      // about 67, give or take 12.
      if (std::fabs(m.x - sun.x) < halfWidth && int((m.y - horizon) / 28) % 2 == 0) col = depth < 0.4 ? "#ffc53d" : "#f7b267";
      else col = sea[std::clamp(int(depth * 4), 0, 3)];
    }
    s.Polygon(cell.polygon, Hex(col));
  }
  return s.Finish();
}

}  // namespace

// The last item of each row is the drawing function itself, not its result, so building this list
// draws nothing. Items are matched by position, so a new setting has to be placed the same way in
// every row.
std::vector<Design> AllDesigns() {
  return {
      {"zv_balloons", "Balloons", {"Landscapes"}, 40, -1, false, false, true, 950, 0, Balloons},
      {"zv_rosette", "Rosette", {"Geometric"}, 38, -1, false, true, true, 870, 0, Rosette},
      {"zv_daisies", "Daisies", {"Floral"}, 36, -1, false, false, true, 910, 0, Daisies},
      {"zv_cat", "Ginger Cat", {"Animals"}, 34, -1, false, false, true, 990, 0, Cat},
      {"zv_hexblocks", "Tumbling Blocks", {"Geometric"}, 36, 36, false, true, false, 640, 0, HexBlocks},
      {"zv_tulips", "Tulips", {"Floral"}, 4, 4, false, false, false, 720, 0, Tulips},
      {"zv_koi", "Koi Pond", {"Animals"}, 1, 1, false, true, false, 800, 0, Koi},
      {"zv_owl", "Night Owl", {"Animals"}, 0, 0, false, false, false, 850, 0, Owl},
      {"zv_mountains", "Mountain Lake", {"Landscapes"}, 2, 2, false, true, false, 760, 0, Mountains},
      {"zv_nightcity", "City at Night", {"Landscapes"}, 12, -1, false, true, false, 690, 0, NightCity},
      {"zv_stainedglass", "Stained Glass Rose", {"Mosaic", "Floral"}, 20, -1, false, true, false, 610, 0.1, StainedGlass},
      {"zv_sunsetmosaic", "Sunset Mosaic", {"Mosaic", "Landscapes"}, 15, -1, false, true, false, 580, 0.03, SunsetMosaic},
      {"zv_lighthouse", "Lighthouse", {"Landscapes"}, 9, -1, true, false, false, 400, 0, Lighthouse},
      {"zv_butterfly", "Butterfly", {"Animals"}, 6, -1, true, true, false, 420, 0, Butterfly},
  };
}

}  // namespace samples
