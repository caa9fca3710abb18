#pragma once
// The localisation table (core/lockit_info.h).

#include "core/lockit_info.h"

namespace shell {

using core::LockitInfo;

}  // namespace shell
