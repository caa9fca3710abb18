#pragma once
// The kind of bytes a preview request delivers, and so how they are decoded.

#include <cstdint>

namespace catalogue {

enum class PreviewResultType : std::uint8_t {
  Undefined = 0,       // nothing found
  PreviewV2 = 1,       // raw 512 x 512 ETC1 RGB data (".asi2")
  ScreenshotV2 = 2,    // a record file whose root is an ImageMap (".pimp")
  Preview_old = 3,     // raw 1024 x 1024 ETC2 RGB data (".asi")
  Screenshot_old = 4,  // raw 1024 x 1024 RGB24 data (".asi1")
};

}  // namespace catalogue
