#pragma once
// The Arabic shaper the localisation uses (core/arabic_shaper.h).

#include "core/arabic_shaper.h"

namespace shell {

using core::ArabicShaper;
using core::Utf32ToUtf8;
using core::Utf8ToUtf32;

}  // namespace shell
