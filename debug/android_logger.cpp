/*
 * Hooks a handler to the message name "Log", so text sent under it reaches the debug log.
 */
#include "debug/android_logger.h"

#include "core/ddebug.h"

namespace debug {

void AndroidLogger::Awake() { RegisterMessage("Log", &AndroidLogger::Log); }

void AndroidLogger::Start() { engine::DontDestroyOnLoad(gameObject()); }

void AndroidLogger::Log(const std::string& message) { core::DDebug::Log("Android: " + message); }

}  // namespace debug
