#pragma once
// Whether network work is worth trying: true unless the engine reports that
// the network is not reachable. No request is made.

namespace catalogue {

class InternetConnection {
 public:
  static bool IsAvailable();
};

}  // namespace catalogue
