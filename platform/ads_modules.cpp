/*
 * Picks an ads module from the configuration and the platform, then adds it to the facade's
 * object, binds it and starts it. Binding must come before starting, because the facade's
 * InitModule works on the bound module and throws without one.
 */
#include "platform/ads_modules.h"

#include <exception>

#include "core/ddebug.h"
#include "platform/android_ads_provider.h"
#include "platform/ios_ads_provider.h"
#include "platform/mock_ads_provider.h"

namespace platform {

AdsModuleKind ChooseAdsModule(bool disableAds, bool inEditor, bool isIos, bool isAndroid) {
  // Tested before the platform, so an iOS device with ads disabled still gets the simulated
  // module.
  if (disableAds || inEditor) return AdsModuleKind::Mock;
  if (isIos) return AdsModuleKind::Ios;
  if (isAndroid) return AdsModuleKind::Android;
  return AdsModuleKind::Mock;
}

std::string_view AdsModuleName(AdsModuleKind kind) {
  switch (kind) {
    case AdsModuleKind::Ios: return "IosAdsProvider";
    case AdsModuleKind::Android: return "AndroidAdsProvider";
    case AdsModuleKind::Mock: break;
  }
  return "MockAdsProvider";
}

IAdsProvider* InitNuveAds(AdsProvider& ads, AdsModuleKind kind) {
  engine::GameObject& object = *ads.gameObject();
  IAdsProvider* module = nullptr;
  switch (kind) {
    case AdsModuleKind::Ios: module = object.AddComponent<IosAdsProvider>(); break;
    case AdsModuleKind::Android: module = object.AddComponent<AndroidAdsProvider>(); break;
    case AdsModuleKind::Mock: module = object.AddComponent<MockAdsProvider>(); break;
  }
  ads.SetInstantiate(module);
  try {
    ads.InitModule();
  } catch (const std::exception& e) {
    // Logged and not rethrown, so start-up goes on with the module still bound.
    core::DDebug::LogError("MainManager.InitNuveAds: " + std::string(AdsModuleName(kind)) + " failed to start: " +
                           e.what());
  }
  // Reached after a failed start as well; the facade catches what the module throws here.
  ads.SetAdsEnable(true);
  return module;
}

}  // namespace platform
