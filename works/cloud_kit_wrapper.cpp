/*
 * Completes Init at once, as there is nothing to sign in.
 */
#include "works/cloud_kit_wrapper.h"

namespace works {

engine::Task<void> CloudKitWrapper::Init() { co_return; }

}  // namespace works
