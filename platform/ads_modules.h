#pragma once
// Choosing and binding the ads module at start-up.
//
//   const auto kind = platform::ChooseAdsModule(config.DisableAds, false, DeviceTools::IsIos, DeviceTools::IsAndroid);
//   platform::InitNuveAds(*controller.AdsProvider(), kind);

#include <string_view>

#include "engine/object.h"
#include "platform/ads_provider.h"

namespace platform {

enum class AdsModuleKind { Mock, Ios, Android };

// Ads switched off or the editor: the simulated module; otherwise the
// platform's module, and the simulated one on any other platform.
AdsModuleKind ChooseAdsModule(bool disableAds, bool inEditor, bool isIos, bool isAndroid);
std::string_view AdsModuleName(AdsModuleKind kind);

// Adds the module to the facade's object, binds it, starts it (a failure is
// logged and the facade answers its safe defaults) and enables ads.
// Returns the module.
IAdsProvider* InitNuveAds(AdsProvider& ads, AdsModuleKind kind);

}  // namespace platform
