/*
 * Hands callers the one logger held by the engine's world.
 */
#include "debug/custom_logger.h"

#include "engine/slots.h"

namespace debug {

CustomLogger& CustomLogger::Instance() { return engine::World().Get<CustomLogger>(); }

}  // namespace debug
