/*
 * Stands in for the device in tests: Invoke records each call, then looks up the cue stored under
 * its class and member name to decide what to post, throw or return. Tests prepare cues first, run
 * the code under test, then read the recorded calls. Calls, cues and held answers share one mutex,
 * which is released before messages are sent or posted.
 */
#include "native/testing/fake_host.h"

#include "engine/object.h"

namespace native::testing {

std::shared_ptr<FakeHost> FakeHost::Install() {
  auto host = std::make_shared<FakeHost>();
  InstallHost(host);
  return host;
}

std::vector<Call> FakeHost::Calls() const {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

std::vector<Call> FakeHost::CallsTo(std::string_view className, std::string_view member) const {
  std::lock_guard lock(m_mutex);
  std::vector<Call> out;
  for (const Call& c : m_calls)
    if (c.className == className && c.member == member) out.push_back(c);
  return out;
}

std::size_t FakeHost::Count(std::string_view className, std::string_view member) const {
  return CallsTo(className, member).size();
}

void FakeHost::ClearCalls() {
  std::lock_guard lock(m_mutex);
  m_calls.clear();
}

// Takes no lock itself, so callers must already hold m_mutex. The first use of a pair creates an
// empty cue.
FakeHost::Cue& FakeHost::CueOf(std::string_view className, std::string_view member) {
  return m_cues[{std::string(className), std::string(member)}];
}

void FakeHost::SetResult(std::string_view className, std::string_view member, Value result) {
  std::lock_guard lock(m_mutex);
  Cue& cue = CueOf(className, member);
  cue.result = std::move(result);
  // Invoke tests failure before result, so an old failure left here would hide the new result.
  cue.failure.reset();
}

void FakeHost::SetFailure(std::string_view className, std::string_view member, std::string message) {
  std::lock_guard lock(m_mutex);
  CueOf(className, member).failure = std::move(message);
}

void FakeHost::AnswerOnCall(std::string_view className, std::string_view member, Answer answer) {
  std::lock_guard lock(m_mutex);
  CueOf(className, member).answers.push_back(std::move(answer));
}

void FakeHost::Post(Answer answer) { PostAnswer(answer.object, answer.method, answer.text); }

void FakeHost::Hold(Answer answer) {
  std::lock_guard lock(m_mutex);
  m_held.push_back(std::move(answer));
}

std::size_t FakeHost::DeliverHeld() {
  std::vector<Answer> held;
  {
    std::lock_guard lock(m_mutex);
    // Swapping empties the list under the lock and sends without it: a receiver that calls this
    // host again would otherwise block on the mutex in Invoke. Answers held during delivery wait
    // for the next DeliverHeld.
    held.swap(m_held);
  }
  for (const Answer& a : held) engine::SendMessage(a.object, a.method, a.text);
  return held.size();
}

Value FakeHost::Invoke(const Call& call, std::optional<ValueType> result) {
  Cue cue;
  {
    std::lock_guard lock(m_mutex);
    // Recorded before the cue is applied, so failing calls count too.
    m_calls.push_back(call);
    if (auto it = m_cues.find({call.className, call.member}); it != m_cues.end()) cue = it->second;
  }
  for (const Answer& a : cue.answers) Post(a);
  if (cue.failure) throw CallError(*cue.failure);
  if (cue.result) return *cue.result;
  return result ? DefaultValue(*result) : Value();
}

}  // namespace native::testing
