// What a run's state and work belong to: a component's tasks end with it,
// subscriptions end with their holder, slots live as long as their App, and
// waiting for real work leaves the fake clock alone.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/event.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/task.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"
#include "engine/time.h"
#include "runtime_support.h"

namespace {

using engine::Task;
using Log = std::vector<std::string>;

class RuntimeScope : public ::testing::Test {
 protected:
  RuntimeScope() { engine::Log::SetStderr(false); }
  ~RuntimeScope() override { engine::Log::SetStderr(true); }

  Log log;  // outlives the App, whose end destroys what a test left
  std::unique_ptr<engine::App> app =
      std::make_unique<engine::App>(runtime_test::TestOptions(), std::make_shared<engine::testing::FakeClock>());
  engine::testing::FrameDriver frames{*app};
};

// A component whose memory is checked by what its tasks leave behind.
class Owner : public engine::Component {
 public:
  explicit Owner(Log* log) : log(log) {}
  ~Owner() override { whole = false; }
  Log* log;
  bool whole = true;
  std::string State() const { return whole ? "owner still there" : "owner gone"; }

 protected:
  void OnDestroy() override { log->push_back("OnDestroy"); }
};

// A coroutine local that records, from its destructor, what it still sees
// of its owner: under ASan a freed owner fails the test here.
struct Witness {
  Witness(Owner* owner, std::string what) : owner(owner), what(std::move(what)) {}
  Witness(const Witness&) = delete;
  ~Witness() { owner->log->push_back(what + " gone, " + owner->State()); }
  Owner* owner;
  std::string what;
};

Task<void> Forever(Owner* owner, std::string what) {
  Witness witness(owner, what);
  auto never = [] { return false; };
  co_await engine::Until(never);
}

Task<void> AwaitsForever(Owner* owner) {
  Witness witness(owner, "outer");
  auto inner = Forever(owner, "inner");
  co_await inner;
}

TEST_F(RuntimeScope, AComponentsTaskEndsRightAfterItsOnDestroy) {
  auto object = engine::GameObject::Create("Holder");
  auto* owner = object->AddComponent<Owner>(&log);
  owner->StartTask(AwaitsForever(owner));
  frames.RunFrames(2);
  EXPECT_EQ(owner->RunningTasks(), 1u);
  EXPECT_TRUE(log.empty());

  engine::Destroy(object.get());
  object.reset();
  frames.RunFrames(1);
  // OnDestroy first, then the task with its awaited sub-task, while the
  // component's memory is still there.
  EXPECT_EQ(log, (Log{"OnDestroy", "inner gone, owner still there", "outer gone, owner still there"}));
}

TEST_F(RuntimeScope, OwnedTasksThatEndAreLetGoAndTheirExceptionsLogged) {
  auto object = engine::GameObject::Create("Holder");
  auto* owner = object->AddComponent<Owner>(&log);
  engine::LogCapture capture;
  auto throwsLater = []() -> Task<void> {
    co_await engine::NextFrame();
    throw std::runtime_error("late failure");
  };
  auto throwsAtOnce = []() -> Task<int> {
    throw std::runtime_error("early failure");
    co_return 0;
  };
  auto endsLater = []() -> Task<void> { co_await engine::Frames(2); };
  owner->StartTask(throwsLater());
  owner->StartTask(throwsAtOnce());
  owner->StartTask(endsLater());
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "early failure"));
  EXPECT_EQ(owner->RunningTasks(), 2u);
  frames.RunFrames(1);
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "late failure"));
  EXPECT_EQ(owner->RunningTasks(), 1u);
  frames.RunFrames(1);
  EXPECT_EQ(owner->RunningTasks(), 0u);
}

TEST_F(RuntimeScope, ATaskHandedToADestroyedComponentIsDropped) {
  auto object = engine::GameObject::Create("Holder");
  auto* owner = object->AddComponent<Owner>(&log);
  engine::DestroyImmediate(owner);
  log.clear();
  owner->StartTask(Forever(owner, "late"));  // its memory lasts until the frame ends
  EXPECT_EQ(log, (Log{"late gone, owner still there"}));
  EXPECT_EQ(owner->RunningTasks(), 0u);
}

// A task may destroy its own component at once (a scene load, DestroyImmediate):
// it runs on to its next wait, and ends there.
TEST_F(RuntimeScope, ATaskThatDestroysItsOwnComponentEndsAtItsNextWait) {
  app->Scenes().RegisterScene("Next", [] {});
  struct Case {
    const char* name;
    void (*destroy)(Owner*);
  };
  const Case cases[] = {
      {"DestroyImmediate", [](Owner* o) { engine::DestroyImmediate(o->gameObject()); }},
      {"LoadScene", [](Owner*) { engine::SceneManager::Get().LoadScene("Next"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    auto object = engine::GameObject::Create("Holder");
    auto* owner = object->AddComponent<Owner>(&log);
    auto body = [](Owner* o, void (*destroy)(Owner*)) -> Task<void> {
      Witness witness(o, "task");
      co_await engine::NextFrame();
      destroy(o);
      o->log->push_back("after destroy, " + o->State());
      co_await engine::NextFrame();
      o->log->push_back("resumed after its component went");
    };
    owner->StartTask(body(owner, c.destroy));
    object.reset();
    frames.RunFrames(3);
    EXPECT_EQ(log, (Log{"OnDestroy", "after destroy, owner still there", "task gone, owner still there"}));
  }
}

// Without an App (tools, a few tests) an object may simply be dropped: its
// components' tasks go while the components are whole.
TEST(RuntimeScopeWithoutApp, ADroppedObjectsTasksGoBeforeItsComponents) {
  Log log;
  {
    auto object = engine::GameObject::Create("Loose");
    auto* owner = object->AddComponent<Owner>(&log);
    auto suspended = [](Owner* o) -> Task<void> {
      Witness witness(o, "task");
      co_await std::suspend_always{};
    };
    owner->StartTask(suspended(owner));
    EXPECT_EQ(owner->RunningTasks(), 1u);
  }
  EXPECT_EQ(log, (Log{"task gone, owner still there"}));
}

TEST_F(RuntimeScope, ASubscriptionEndsItsHandlerAndOutlivesItsEvent) {
  engine::Event<int> event;
  std::vector<int> seen;
  {
    engine::Subscription s = event.Subscribe([&](int v) { seen.push_back(v); });
    EXPECT_TRUE(s.Active());
    event.Invoke(1);
    engine::Subscription moved = std::move(s);  // the handler goes with the move
    EXPECT_FALSE(s.Active());
    event.Invoke(2);
  }
  event.Invoke(3);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_TRUE(event.Empty());

  engine::Subscriptions several;
  several += event.Subscribe([&](int v) { seen.push_back(10 * v); });
  several += event.Subscribe([&](int v) { seen.push_back(100 * v); });
  event.Invoke(4);
  several.Clear();
  event.Invoke(5);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 40, 400}));

  engine::Subscription late;
  {
    engine::Event<> gone;
    late = gone.Subscribe([] {});
    several += gone.Subscribe([] {});
  }
  EXPECT_FALSE(late.Active());
  late.Reset();
  several.Clear();
}

// Records its end; the first one made asks for another slot while it goes.
struct FirstSlot {
  static inline Log* log = nullptr;
  int value = 0;
  ~FirstSlot();
};
struct SecondSlot {
  ~SecondSlot() {
    if (FirstSlot::log) FirstSlot::log->push_back("second");
  }
};
struct LateSlot {
  ~LateSlot() {
    if (FirstSlot::log) FirstSlot::log->push_back("late");
  }
};
FirstSlot::~FirstSlot() {
  if (!log) return;
  log->push_back("first");
  engine::World().Get<LateSlot>();
}

TEST_F(RuntimeScope, SlotsAreFreshPerAppAndGoNewestFirst) {
  FirstSlot::log = &log;
  engine::World().Get<FirstSlot>().value = 7;
  engine::World().Get<SecondSlot>();
  EXPECT_EQ(&engine::World(), &app->Slots());
  EXPECT_EQ(app->Slots().Find<FirstSlot>()->value, 7);

  app.reset();
  EXPECT_EQ(log, (Log{"second", "first", "late"}));
  app = std::make_unique<engine::App>(runtime_test::TestOptions(), std::make_shared<engine::testing::FakeClock>());
  EXPECT_EQ(app->Slots().Find<FirstSlot>(), nullptr);
  EXPECT_EQ(engine::World().Get<FirstSlot>().value, 0);
  FirstSlot::log = nullptr;
}

// A slot whose end waits for another thread that reaches its store.
struct JoiningSlot {
  static inline engine::SlotStore* store = nullptr;
  ~JoiningSlot() {
    if (!store) return;
    auto reach = std::async(std::launch::async, [] { store->Get<LateSlot>(); });
    reach.wait();
  }
};

TEST_F(RuntimeScope, ASlotMayWaitForAnotherThreadThatReachesTheWorld) {
  engine::SlotStore store;
  JoiningSlot::store = &store;
  store.Get<JoiningSlot>();
  store.Clear();
  EXPECT_EQ(store.Find<JoiningSlot>(), nullptr);
  EXPECT_EQ(store.Find<LateSlot>(), nullptr);  // made while the store emptied: gone with it
  JoiningSlot::store = nullptr;
}

TEST_F(RuntimeScope, WaitForLetsRealWorkEndWithoutMovingFakeTime) {
  frames.RunFrames(3);
  const double time = engine::Time::timeAsDouble();
  const auto frame = engine::Time::frameCount();

  zelvo_test::PoolGate gate(app->Pool());
  auto onPool = []() -> Task<int> {
    auto work = [] { return 5; };
    const int v = co_await engine::RunOnPool(work);
    co_return v;
  };
  auto task = onPool();
  bool timerEnded = false;
  auto timer = [](bool& ended) -> Task<void> {
    co_await engine::Seconds(0.001);
    ended = true;
  }(timerEnded);

  // The pool is held: the wait gives up at its cap in real time.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(frames.WaitFor([&] { return task.IsCompleted(); }, 0.05));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  gate.Open();
  ASSERT_TRUE(frames.WaitFor([&] { return task.IsCompleted(); }));
  EXPECT_EQ(task.Result(), 5);
  EXPECT_TRUE(frames.WaitFor([] { return true; }));

  EXPECT_EQ(engine::Time::timeAsDouble(), time);
  EXPECT_GT(engine::Time::frameCount(), frame);
  EXPECT_FALSE(timerEnded) << "game time stood still";
}

}  // namespace
