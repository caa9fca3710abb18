#pragma once
// TestShuffle: a developer's check of a string shuffle step, logged step by
// step when the component starts.

#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace debug {

class TestShuffle : public engine::Component {
 public:
  // Characters of `value` the shuffle works on.
  static constexpr int kLength = 10;

  std::string value;
  int i = 0;
  int l = 2;

  // One shuffle step of `text`: swaps the characters at i and i + l and,
  // unless n - l - i equals i + 1 or i + l + 1 (n the length), the same
  // pair mirrored from the end. Positions outside the text are left alone.
  static std::string ShuffleStep(std::string text, int i, int l);
  // The lines the shuffle logs for `value`: each step's result between
  // backquotes, then "<first 10> -> <result>", then "end". A value shorter
  // than 10 characters is shuffled as far as it reaches.
  static std::vector<std::string> Run(std::string_view value);

 protected:
  void Start() override;
};

}  // namespace debug
