#pragma once
// The cloud manager's side of the saved-games transport: the wrapper answers
// a request by calling the handler whose name the request carries, with the
// request's folder followed by its record name on success, the name alone on
// failure. An empty name calls nothing. Main thread only.

#include <string>
#include <string_view>

namespace works {

class CloudHandlers {
 public:
  virtual ~CloudHandlers() = default;

  // Calls the handler `methodName` with `message`; an unknown name is a
  // logged error on the implementer's side and otherwise ignored.
  virtual void CallMethod(std::string_view methodName, const std::string& message) = 0;
};

}  // namespace works
