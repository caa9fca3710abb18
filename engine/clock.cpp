/*
 * Real time from the steady clock, whose readings mean something only as differences; zero or
 * negative sleeps return at once.
 */
#include "engine/clock.h"

#include <chrono>
#include <thread>

namespace engine {

double RealClock::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::Sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace engine
