/*
 * Shuffles at most the first ten characters of a string by chained swaps, each step working on the
 * previous result, and logs the collected lines on start.
 */
#include "debug/test_shuffle.h"

#include <algorithm>
#include <utility>

#include "engine/log.h"

namespace debug {

std::string TestShuffle::ShuffleStep(std::string text, int i, int l) {
  const int n = static_cast<int>(text.size());
  auto swap = [&](int a, int b) {
    if (a >= 0 && b >= 0 && a < n && b < n) std::swap(text[a], text[b]);
  };
  swap(i, i + l);
  // The mirrored pair is skipped when its lower end falls on i or i + l. With n = 9, i = 2 and l =
  // 4 it would be 6 and 2 again, undoing the swap just made.
  if (n - l - i != i + 1 && n - l - i != i + l + 1) swap(n - 1 - i, n - 1 - (i + l));
  return text;
}

std::vector<std::string> TestShuffle::Run(std::string_view value) {
  const std::string first(value.substr(0, std::min<std::size_t>(value.size(), kLength)));
  const int n = static_cast<int>(first.size());
  std::vector<std::string> lines;
  std::string result = first;
  for (int i = 0, l = 2; i + l < std::min(n, static_cast<int>(kLength)); ++i, ++l) {
    result = ShuffleStep(result, i, l);
    lines.push_back("`" + result + "`");
  }
  lines.push_back(first + " -> " + result);
  lines.push_back("end");
  return lines;
}

void TestShuffle::Start() {
  for (const std::string& line : Run(value)) engine::Log::Info(line);
}

}  // namespace debug
