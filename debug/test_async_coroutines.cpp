/*
 * Logs the time rounded down to whole seconds, waits a second and repeats, in a coroutine loop
 * that has no exit.
 */
#include "debug/test_async_coroutines.h"

#include <cmath>

#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/time.h"

namespace debug {

void TestAsyncCoroutines::Start() { StartTask(asdasd()); }

engine::Task<void> TestAsyncCoroutines::asdasd() {
  for (;;) {
    engine::Log::Info(std::to_string(static_cast<long long>(std::floor(engine::Time::time()))));
    co_await engine::Seconds(1);
  }
}

}  // namespace debug
