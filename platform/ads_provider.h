#pragma once
// The ads facade: the component the app controller references for the whole
// run. It binds the ads module and shows banners, interstitials and rewarded
// videos; those operations arrive with the ads module itself.

#include "engine/object.h"

namespace platform {

class AdsProvider : public engine::Component {};

}  // namespace platform
