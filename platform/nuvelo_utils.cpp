/*
 * Passes the cross-promotion and current-screen calls straight to MakerWrapper, adding no checks
 * or state.
 */
#include "platform/nuvelo_utils.h"

#include "platform/maker_wrapper.h"

namespace platform {

void NuveloUtils::ShowCrossPromotion() { MakerWrapper::ShowCrossPromo(); }

void NuveloUtils::SetCurrentScreen(const std::string& screenId) { MakerWrapper::SetActiveScreen(screenId); }

}  // namespace platform
