/*
 * Keeps a per-world table of A/B tests and fills in each test's group, from the SDK when it
 * answers and from the default when time runs out. Init starts one waiting task per test and
 * watches their flags; the tasks poll GetABTest once a frame. They learn that the time is up from
 * haveTimeToInit, which Init clears at its end. The news predicates go through the same GetABTest,
 * so they too may fetch and store a group.
 */
#include "platform/nuvelo_ab_test.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "core/core_hooks.h"
#include "core/ddebug.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "platform/maker_wrapper.h"

namespace platform {

namespace {

struct AbState {
  std::vector<NuveloAbTest::AbTestConfig> tests{
      {NuveloAbTest::kNewsTest,
       {"ab_news_out", "ab_news_off_control", "ab_news_page_test", "ab_news_group_test", "ab_news_group_open_test"},
       "ab_news_out",
       ""},
  };
  bool inited = false;
  bool haveTimeToInit = true;
};

AbState& State() { return engine::World().Get<AbState>(); }

// Returns a pointer into the tests vector, so it holds only while that vector is not resized; null
// for an unknown name.
NuveloAbTest::AbTestConfig* Find(const std::string& test) {
  auto& tests = State().tests;
  const auto it = std::find_if(tests.begin(), tests.end(), [&](const auto& t) { return t.Name == test; });
  return it == tests.end() ? nullptr : &*it;
}

// An unassigned group reads as "", which makes all three news predicates false.
std::string NewsGroup() { return NuveloAbTest::GetABTest(NuveloAbTest::kNewsTest).value_or(""); }

}  // namespace

const std::vector<NuveloAbTest::AbTestConfig>& NuveloAbTest::Tests() { return State().tests; }

bool NuveloAbTest::Inited() { return State().inited; }

std::optional<std::string> NuveloAbTest::GetABTest(const std::string& test) {
  AbTestConfig* config = Find(test);
  if (!config) return std::nullopt;
  // Only a non-empty answer ends the asking: an empty one leaves CurrentValue empty, and the next
  // call asks again.
  if (config->CurrentValue.empty()) config->CurrentValue = MakerWrapper::GetAbGroup(test);
  return config->CurrentValue;
}

void NuveloAbTest::SetABTest(const std::string& test, const std::string& group) {
  AbTestConfig* config = Find(test);
  if (!config) return;
  config->CurrentValue = group;
  MakerWrapper::SetAbGroup(test, group);
}

void NuveloAbTest::IncrementAbTest(const std::string& test) {
  AbTestConfig* config = Find(test);
  if (!config || config->Values.empty()) return;
  const std::string current = GetABTest(test).value_or("");
  const auto it = std::find(config->Values.begin(), config->Values.end(), current);
  // With five values, index 1 leads to 2 and index 4 to (4 + 1) % 5 = 0; an unknown or empty group
  // starts at 0.
  const std::size_t next = it == config->Values.end() ? 0 : (static_cast<std::size_t>(it - config->Values.begin()) + 1) % config->Values.size();
  SetABTest(test, config->Values[next]);
}

bool NuveloAbTest::IsNewsEnabled() {
  const std::string g = NewsGroup();
  return g == "ab_news_group_test" || g == "ab_news_page_test" || g == "ab_news_group_open_test";
}

// The page group has news enabled but is not counted here, while the open group passes all three
// predicates.
bool NuveloAbTest::IsOpenInGroup() {
  const std::string g = NewsGroup();
  return g == "ab_news_group_test" || g == "ab_news_group_open_test";
}

bool NuveloAbTest::IsOpenInOpenGroup() { return NewsGroup() == "ab_news_group_open_test"; }

int NuveloAbTest::GetDelaySeconds() {
  const int timeout = MakerWrapper::GetLibraryTimeout();
  core::DDebug::Log("library_timeout = " + std::to_string(timeout));
  return timeout <= 0 ? std::numeric_limits<int>::max() : timeout;
}

// Needs a registered test and a non-empty default, since a non-empty group is the only way out of
// the loop.
engine::Task<void> NuveloAbTest::WaitAbTestGroupOrSetDefault(std::string test, std::string defaultValue) {
  core::DDebug::Log("NuveloAbTest start waiting " + test);
  for (;;) {
    const std::string group = GetABTest(test).value_or("");
    if (!group.empty()) {
      core::DDebug::Log("NuveloAbTest set " + group + " for " + test);
      co_return;
    }
    if (!State().haveTimeToInit) {
      // There is no return here: the next frame's pass finds the stored default and ends the task.
      SetABTest(test, defaultValue);
      core::DDebug::Log("NuveloAbTest " + test + " set default value " + defaultValue);
    }
    co_await engine::NextFrame();
  }
}

engine::Task<void> NuveloAbTest::Init(float maxInitTime) {
  const float end = engine::Time::unscaledTime() + maxInitTime;
  // The waits run on after Init returns (a test past the limit takes its
  // default a frame later), so they belong to the scheduler.
  auto done = std::make_shared<std::vector<bool>>();
  for (const AbTestConfig& test : State().tests) {
    const std::size_t index = done->size();
    done->push_back(false);
    // The lambda captures nothing because its task outlives it; arguments are copied into the
    // coroutine's frame, whereas captures would die with the lambda at the end of this loop pass.
    auto wait = [](std::string name, std::string value, std::shared_ptr<std::vector<bool>> flags,
                   std::size_t i) -> engine::Task<void> {
      co_await WaitAbTestGroupOrSetDefault(std::move(name), std::move(value));
      (*flags)[i] = true;
    };
    engine::Forget(wait(test.Name, test.DefaultValue, done, index));
  }
  auto finished = [done, end] {
    if (!core::CallHook(&core::CoreHooks::appControllerExists)) return true;
    if (engine::Time::unscaledTime() > end) return true;
    return std::all_of(done->begin(), done->end(), [](bool d) { return d; });
  };
  co_await engine::Until(finished);
  // Lets the tasks still waiting take their defaults. Inited turns true in the same step, so it
  // can be true shortly before those defaults are stored.
  State().haveTimeToInit = false;
  State().inited = true;
}

}  // namespace platform
