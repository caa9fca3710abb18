/*
 * Forwards each native consent callback to the matching slot of the current world's Slots through
 * one helper, Run, which takes a pointer to the slot's member. A slot assigned through the
 * reference that Callbacks returns takes effect on the next call. ShowPrivacySettings bypasses the
 * slots and calls the wrapper.
 */
#include "platform/nuve_gdpr_native_bridge.h"

#include "engine/slots.h"
#include "platform/maker_wrapper.h"

namespace platform {

namespace {
void Run(NuveGdprNativeBridge::Action NuveGdprNativeBridge::Slots::*slot) {
  const auto& action = NuveGdprNativeBridge::Callbacks().*slot;
  // Calling an empty std::function throws std::bad_function_call; this test lets a slot stay
  // unbound.
  if (action) action();
}
}  // namespace

NuveGdprNativeBridge::Slots& NuveGdprNativeBridge::Callbacks() { return engine::World().Get<Slots>(); }

void NuveGdprNativeBridge::ShowTermsScreenCallback() { Run(&Slots::ShowTermsScreen); }
void NuveGdprNativeBridge::ShowTermsOptionsScreenCallback() { Run(&Slots::ShowTermsOptionsScreen); }
void NuveGdprNativeBridge::ShowAdsExperienceMainScreenCallback() { Run(&Slots::ShowAdsExperienceMainScreen); }
void NuveGdprNativeBridge::ShowAdsExperienceIntermediateScreenCallback() {
  Run(&Slots::ShowAdsExperienceIntermediateScreen);
}
void NuveGdprNativeBridge::ShowAdsAdvertisingPreferenceScreenCallback() {
  Run(&Slots::ShowAdsAdvertisingPreferenceScreen);
}
void NuveGdprNativeBridge::CloseCurrentScreenCallback() { Run(&Slots::CloseCurrentScreen); }
void NuveGdprNativeBridge::GdprFinishedCallback() { Run(&Slots::GdprFinished); }

void NuveGdprNativeBridge::ShowPrivacySettings() { MakerWrapper::ShowPrivacyPolicy(); }

}  // namespace platform
