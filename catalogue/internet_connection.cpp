/*
 * Asks the engine for its current reachability on each call and caches nothing.
 */
#include "catalogue/internet_connection.h"

#include "engine/application.h"

namespace catalogue {

bool InternetConnection::IsAvailable() {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

}  // namespace catalogue
