#pragma once
// Shared helpers of the package tests: a temporary folder, an App on a fake
// clock, and pictures built by the kit from small drawings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "tests/support/app_fixture.h"
#include "tools/picture-kit/picture_build.h"
#include "tools/picture-kit/svg.h"
#include "tools/sample-pictures/designs.h"

namespace package_test {

using TempDir = zelvo_test::TempDir;

class AppTest : public zelvo_test::AppTest {
 protected:
  AppTest() : zelvo_test::AppTest("zelvo-package") {}
};

// Builds a picture from SVG text; fails the test when the kit refuses it.
inline kit::BuiltPicture BuildSvg(const std::string& svg, const std::string& key = "test") {
  std::string error;
  auto doc = kit::ParseSvg(svg, 0.0004, &error);
  if (!doc) throw std::runtime_error("svg: " + error);
  kit::BuildOptions options;
  options.key = key;
  auto picture = kit::BuildPicture(*doc, options, &error);
  if (!picture) throw std::runtime_error("build: " + error);
  return std::move(*picture);
}

// A drawing with concave pieces and holes, on a 100 × 100 view box (world
// units are 0.2 of it, y up, centred):
//   background square; a "C" (concave) on the left; a ring on the right with
//   a disc in its hole; a square with a square hole at the bottom.
inline const char* kHitDrawing = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <rect width="100" height="100" fill="#ffffff"/>
  <path d="M10 10 H40 V20 H20 V40 H40 V50 H10 Z" fill="#ff0000"/>
  <path fill-rule="evenodd" d="M70 10 A20 20 0 1 1 70 50 A20 20 0 1 1 70 10 Z M70 20 A10 10 0 1 1 70 40 A10 10 0 1 1 70 20 Z" fill="#00ff00"/>
  <circle cx="70" cy="30" r="5" fill="#0000ff"/>
  <path fill-rule="evenodd" d="M30 60 H70 V90 H30 Z M40 70 H60 V80 H40 Z" fill="#ffff00"/>
</svg>)";

// Document point (y down, 100 × 100) to world (20 units, y up, centred).
inline engine::Vector2 World(double x, double y) { return {float((x - 50) * 0.2), float(-(y - 50) * 0.2)}; }

// Every sample picture, built once per test run.
inline const std::vector<std::pair<samples::Design, kit::BuiltPicture>>& Samples() {
  static const auto all = [] {
    std::vector<std::pair<samples::Design, kit::BuiltPicture>> out;
    for (const samples::Design& d : samples::AllDesigns()) {
      kit::BuildOptions options;
      options.key = d.key;
      options.outlineWidth = d.outlineWidth;
      std::string error;
      auto doc = kit::ParseSvg(d.draw(), 0.0004, &error);
      if (!doc) throw std::runtime_error(d.key + ": " + error);
      auto picture = kit::BuildPicture(*doc, options, &error);
      if (!picture) throw std::runtime_error(d.key + ": " + error);
      out.emplace_back(d, std::move(*picture));
    }
    return out;
  }();
  return all;
}

}  // namespace package_test
