#pragma once
// A device side for tests: records every call and answers on cue.
//
//   auto host = native::testing::FakeHost::Install();
//   host->SetResult(native::classes::kVibro, "IsVibroAvailable", true);
//   host->AnswerOnCall(native::classes::kPermissions, "requestPermission",
//                      {"WrapperPlugins", "NotPermit", ""});
//   ... the code under test calls the host ...
//   frames.RunFrames(1);  // posted answers arrive
//   EXPECT_EQ(host->Count(native::classes::kVibro, "PlayVibroRight"), 1u);
//
// A member with no result set answers its type's default. Activity calls
// are recorded under classes::kActivity.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/host.h"

namespace native {
// How GoogleTest shows a call.
inline void PrintTo(const Call& call, std::ostream* out) { *out << Describe(call); }
}  // namespace native

namespace native::testing {

class FakeHost : public Host {
 public:
  struct Answer {
    std::string object;
    std::string method;
    std::string text;
  };

  // A new FakeHost, installed as the current App's host.
  static std::shared_ptr<FakeHost> Install();

  // Every call so far, in order.
  std::vector<Call> Calls() const;
  // The calls of one member, in order.
  std::vector<Call> CallsTo(std::string_view className, std::string_view member) const;
  std::size_t Count(std::string_view className, std::string_view member) const;
  void ClearCalls();

  // What the member answers from now on.
  void SetResult(std::string_view className, std::string_view member, Value result);
  // The member fails from now on: logged as an error, answered with the
  // default (TryCall answers nothing).
  void SetFailure(std::string_view className, std::string_view member, std::string message);
  // Each call of the member posts `answer`, delivered in the next frame.
  void AnswerOnCall(std::string_view className, std::string_view member, Answer answer);

  // Posts `answer` now: delivered by SendMessage in the next frame.
  void Post(Answer answer);
  // Keeps `answer` until DeliverHeld.
  void Hold(Answer answer);
  // Sends every held answer now, in order, on the calling (main) thread;
  // returns how many.
  std::size_t DeliverHeld();

 protected:
  Value Invoke(const Call& call, std::optional<ValueType> result) override;

 private:
  struct Cue {
    std::optional<Value> result;
    std::optional<std::string> failure;
    std::vector<Answer> answers;
  };
  using Key = std::pair<std::string, std::string>;
  Cue& CueOf(std::string_view className, std::string_view member);

  mutable std::mutex m_mutex;
  std::vector<Call> m_calls;
  std::map<Key, Cue> m_cues;
  std::vector<Answer> m_held;
};

}  // namespace native::testing
