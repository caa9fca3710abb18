// The order in which components get their callbacks.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/task.h"
#include "engine/templates.h"
#include "objects_support.h"

namespace {

using engine::GameObject;
using objects_test::Probe;
using Log = std::vector<std::string>;

// One row of the table. The expected list holds the whole log, markers pushed by the script
// included, so an extra callback fails the case just as a missing or misplaced one does.
struct LifecycleCase {
  const char* name;
  // Runs the scenario; the probes write into `log`.
  std::function<void(objects_test::AppTest&, Log& log)> script;
  Log expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name on a failure; without it
// the struct would appear as raw bytes.
void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.name; }

class Lifecycle : public objects_test::AppTest, public ::testing::WithParamInterface<LifecycleCase> {
 public:
  // The scripts are lambdas outside the fixture, so they need a public way to run frames. They
  // receive the base class and cast down, which is valid because CallsInOrder passes a Lifecycle.
  void RunFrames(int n) { frames().RunFrames(n); }
};

TEST_P(Lifecycle, CallsInOrder) {
  GetParam().script(*this, events);
  // Checked as soon as the script returns, so callbacks that come later, during teardown, are not
  // part of the expected lists.
  EXPECT_EQ(events, GetParam().expected);
}

// A component that uses none of the per-frame callbacks.
class Quiet : public engine::Component {};

LifecycleCase kCases[] = {
    {"LateJoinerStartsBeforeItsFirstUpdate",
     [](objects_test::AppTest& t, Log& log) {
       // Three frames pass with only a component that has no per-frame callbacks. The probe is
       // then the first to need Start and Update, and it must still get them in order.
       auto quiet = GameObject::Create("quiet");
       quiet->AddComponent<Quiet>();
       static_cast<Lifecycle&>(t).RunFrames(3);
       auto go = GameObject::Create("a");
       auto* probe = go->AddComponent<Probe>(&log, "a");
       // Awake and OnEnable have already run inside AddComponent, so only OnDisable follows. The
       // two frames after it must bring no Start.
       probe->SetEnabled(false);
       static_cast<Lifecycle&>(t).RunFrames(2);
       log.push_back("enable");
       probe->SetEnabled(true);
       static_cast<Lifecycle&>(t).RunFrames(1);
     },
     {"a:Awake", "a:OnEnable", "a:OnDisable", "enable", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}},

    {"CreatedActive",
     [](objects_test::AppTest& t, Log& log) {
       auto go = GameObject::Create("a");
       go->AddComponent<Probe>(&log, "a");
       log.push_back("frame1");
       static_cast<Lifecycle&>(t).RunFrames(1);
       log.push_back("frame2");
       static_cast<Lifecycle&>(t).RunFrames(1);
       // Destroy defers the callbacks to the end of the next frame, which is why they come after
       // the marker. The object gets no Update in that frame.
       engine::Destroy(go);
       log.push_back("destroyed");
       static_cast<Lifecycle&>(t).RunFrames(1);
     },
     {"a:Awake", "a:OnEnable", "frame1", "a:Start", "a:Update", "a:LateUpdate", "frame2", "a:Update",
      "a:LateUpdate", "destroyed", "a:OnDisable", "a:OnDestroy"}},

    {"CreatedInactiveWaitsForActivation",
     [](objects_test::AppTest& t, Log& log) {
       auto go = GameObject::Create("a");
       // The object must be inactive before the probe is added, because on an active one
       // AddComponent would call Awake at once.
       go->SetActive(false);
       go->AddComponent<Probe>(&log, "a");
       static_cast<Lifecycle&>(t).RunFrames(2);
       log.push_back("activate");
       go->SetActive(true);
       static_cast<Lifecycle&>(t).RunFrames(1);
     },
     {"activate", "a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}},

    {"NeverActiveGetsNoOnDestroy",
     [](objects_test::AppTest& t, Log& log) {
       auto go = GameObject::Create("a");
       go->SetActive(false);
       go->AddComponent<Probe>(&log, "a");
       // Awake has not run, so there is nothing to undo, and the probe gets neither OnDisable nor
       // OnDestroy.
       engine::Destroy(go);
       static_cast<Lifecycle&>(t).RunFrames(1);
       log.push_back("end");
     },
     {"end"}},

    {"DisabledBeforeFirstFrameStartsWhenEnabled",
     [](objects_test::AppTest& t, Log& log) {
       auto go = GameObject::Create("a");
       auto* p = go->AddComponent<Probe>(&log, "a");
       // Start waits for the first frame in which the component is enabled, not the first frame of
       // its life.
       p->SetEnabled(false);
       static_cast<Lifecycle&>(t).RunFrames(2);
       log.push_back("enable");
       p->SetEnabled(true);
       static_cast<Lifecycle&>(t).RunFrames(1);
     },
     {"a:Awake", "a:OnEnable", "a:OnDisable", "enable", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}},

    {"AddedDuringUpdateJoinsNextFrame",
     [](objects_test::AppTest& t, Log& log) {
       auto go = GameObject::Create("a");
       auto* a = go->AddComponent<Probe>(&log, "a");
       // The flag keeps this to one addition; otherwise each Update would add another probe. The
       // pointer is raw because a shared one, stored in a component of the same object, would keep
       // the object alive through itself.
       a->onUpdate = [&log, once = true, go = go.get()]() mutable {
         if (std::exchange(once, false)) go->AddComponent<Probe>(&log, "b");
       };
       // b wakes inside a's Update, but gets neither Start, Update nor LateUpdate in that frame.
       // In the second frame its Start comes before the Updates, a's included.
       static_cast<Lifecycle&>(t).RunFrames(2);
     },
     {"a:Awake", "a:OnEnable", "a:Start", "a:Update", "b:Awake", "b:OnEnable", "a:LateUpdate", "b:Start",
      "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}},

    {"StartsOfAFrameRunBeforeItsUpdates",
     [](objects_test::AppTest& t, Log& log) {
       GameObject::Create("a")->AddComponent<Probe>(&log, "a");
       GameObject::Create("b")->AddComponent<Probe>(&log, "b");
       // Drops the Awake and OnEnable entries, so the list shows only the frame.
       log.clear();
       static_cast<Lifecycle&>(t).RunFrames(1);
     },
     {"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}},

    {"ParentDeactivationReachesChildren",
     [](objects_test::AppTest& t, Log& log) {
       auto parent = GameObject::Create("p");
       parent->AddComponent<Probe>(&log, "p");
       auto child = GameObject::Create("c", parent->transform());
       child->AddComponent<Probe>(&log, "c");
       static_cast<Lifecycle&>(t).RunFrames(1);
       log.clear();
       // The parent's OnDisable comes first, then the child's, both inside this call. The frame
       // that follows adds nothing.
       parent->SetActive(false);
       static_cast<Lifecycle&>(t).RunFrames(1);
       log.push_back("reactivate");
       // OnEnable comes again but Start does not: it ran in the first frame and runs only once.
       parent->SetActive(true);
       static_cast<Lifecycle&>(t).RunFrames(1);
     },
     {"p:OnDisable", "c:OnDisable", "reactivate", "p:OnEnable", "c:OnEnable", "p:Update", "c:Update",
      "p:LateUpdate", "c:LateUpdate"}},

    {"InactiveChildStaysDisabledWhenParentReturns",
     [](objects_test::AppTest& t, Log& log) {
       auto parent = GameObject::Create("p");
       auto child = GameObject::Create("c", parent->transform());
       child->AddComponent<Probe>(&log, "c");
       child->SetActive(false);
       parent->SetActive(false);
       // The child's own flag is still off, so toggling the parent gives it no callback. It has
       // not started either, and no frame follows its activation, so the list ends with OnEnable.
       parent->SetActive(true);
       static_cast<Lifecycle&>(t).RunFrames(1);
       log.push_back("child on");
       child->SetActive(true);
     },
     {"c:Awake", "c:OnEnable", "c:OnDisable", "child on", "c:OnEnable"}},

    {"MovingUnderAnInactiveParentDisables",
     [](objects_test::AppTest& t, Log& log) {
       auto hidden = GameObject::Create("hidden");
       hidden->SetActive(false);
       auto go = GameObject::Create("a");
       go->AddComponent<Probe>(&log, "a");
       // Activity is worked out anew inside SetParent, so OnDisable comes before the marker and
       // not with the next frame. Moving the object back to the top level enables it in the same
       // way.
       go->transform()->SetParent(hidden->transform());
       log.push_back("moved");
       static_cast<Lifecycle&>(t).RunFrames(1);
       go->transform()->SetParent(nullptr);
     },
     {"a:Awake", "a:OnEnable", "a:OnDisable", "moved", "a:OnEnable"}},

    {"DestroyingAParentDestroysChildrenAtEndOfFrame",
     [](objects_test::AppTest& t, Log& log) {
       auto parent = GameObject::Create("p");
       parent->AddComponent<Probe>(&log, "p");
       GameObject::Create("c", parent->transform())->AddComponent<Probe>(&log, "c");
       auto* p = parent->GetComponent<Probe>();
       // The object is marked during its own first Update, so neither probe gets a LateUpdate. At
       // the end of the frame OnDisable goes to both before the first OnDestroy.
       p->onUpdate = [p] { engine::Destroy(p->gameObject()); };
       // The second frame must add nothing.
       static_cast<Lifecycle&>(t).RunFrames(2);
     },
     // The child's Update of that frame is skipped: it is already destroyed.
     {"p:Awake", "p:OnEnable", "c:Awake", "c:OnEnable", "p:Start", "c:Start", "p:Update", "p:OnDisable",
      "c:OnDisable", "p:OnDestroy", "c:OnDestroy"}},

    {"DestroyingOneComponentKeepsTheObject",
     [](objects_test::AppTest& t, Log& log) {
       auto go = GameObject::Create("a");
       auto* a = go->AddComponent<Probe>(&log, "a");
       go->AddComponent<Probe>(&log, "b");
       log.clear();
       // Destroying the component stops its Start and Update at once, while b on the same object
       // runs its whole frame. a's OnDisable and OnDestroy follow at the end.
       engine::Destroy(a);
       static_cast<Lifecycle&>(t).RunFrames(1);
     },
     {"b:Start", "b:Update", "b:LateUpdate", "a:OnDisable", "a:OnDestroy"}},

    {"ApplicationNotifications",
     [](objects_test::AppTest& t, Log& log) {
       auto go = GameObject::Create("a");
       go->AddComponent<Probe>(&log, "a");
       auto off = GameObject::Create("off");
       off->AddComponent<Probe>(&log, "off");
       // off has been awake, so it still gets OnDestroy on shutdown. It gets no second OnDisable,
       // and while inactive it hears nothing of focus, pause or quit.
       off->SetActive(false);
       log.clear();
       t.app().SetFocused(false);
       t.app().SetPaused(true);
       t.app().SetPaused(true);  // no repeat
       t.app().SetPaused(false);
       // The app is not paused at this point, so shutdown first reports a pause, then the quit,
       // and only then disables and destroys.
       t.app().Shutdown();
     },
     {"a:Focus(false)", "a:Pause(true)", "a:Pause(false)", "a:Pause(true)", "a:Quit", "a:OnDisable",
      "a:OnDestroy", "off:OnDestroy"}},
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Objects, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- building trees ----

class Panel : public engine::Component {
 public:
  engine::Handle<GameObject> m_title;  // set by the builder
  bool sawTitle = false;
  bool sawChildProbe = false;

 protected:
  // Notes what can be seen at the moment of Awake; looking later would prove nothing. Alive is
  // tested first, so an unset handle is not followed.
  void Awake() override {
    sawTitle = engine::Alive(m_title) && m_title->name() == "Title";
    sawChildProbe = GetComponentInChildren<Probe>() != nullptr;
  }
};

using ObjectsBuild = objects_test::AppTest;

TEST_F(ObjectsBuild, TemplateComponentsWakeAfterTheWholeTreeStands) {
  Log& log = events;
  engine::Templates::Register("test.Panel", [&log] {
    auto root = GameObject::Create("Panel");
    // Outside a template this would wake the panel here, before Title exists and m_title is set.
    // Instantiate holds Awake back until the builder has returned.
    auto* panel = root->AddComponent<Panel>();
    auto title = GameObject::Create("Title", root->transform());
    title->AddComponent<Probe>(&log, "title");
    log.push_back("built");
    panel->m_title = title.get();
    return root;
  });
  auto parent = GameObject::Create("Parent");
  auto panel = engine::Instantiate("test.Panel", parent->transform());
  // The registry keeps the builder beyond this test, and the builder refers to a local of the
  // test, so it must go before that local does.
  engine::Templates::Unregister("test.Panel");

  // Stops the test here on null, since the lines below dereference the pointer.
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->transform()->parent(), parent->transform());
  const Panel* p = panel->GetComponent<Panel>();
  EXPECT_TRUE(p->sawTitle);
  EXPECT_TRUE(p->sawChildProbe);
  // The marker comes before the first Awake, which shows that the probe was held back together
  // with the panel.
  EXPECT_EQ(log, (Log{"built", "title:Awake", "title:OnEnable"}));
}

TEST_F(ObjectsBuild, TemplateUnderAnInactiveParentWaitsForActivation) {
  Log& log = events;
  engine::Templates::Register("test.Probe", [&log] {
    auto root = GameObject::Create("P");
    root->AddComponent<Probe>(&log, "p");
    return root;
  });
  auto parent = GameObject::Create("Parent");
  parent->SetActive(false);
  // The new root is active itself, but its parent is not, so Awake stays pending after the build.
  // Activating the parent delivers it.
  auto made = engine::Instantiate("test.Probe", parent->transform());
  engine::Templates::Unregister("test.Probe");
  EXPECT_TRUE(log.empty());
  parent->SetActive(true);
  EXPECT_EQ(log, (Log{"p:Awake", "p:OnEnable"}));
}

TEST_F(ObjectsBuild, UnknownOrFailingTemplateIsLoggedAndNull) {
  engine::LogCapture capture;
  EXPECT_EQ(engine::Instantiate("test.Nothing"), nullptr);
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "test.Nothing"));

  // The return type is spelled out because the body only throws, and the lambda would otherwise be
  // deduced to return void.
  engine::Templates::Register("test.Throws", []() -> std::shared_ptr<GameObject> { throw std::runtime_error("boom"); });
  // The builder's exception must not reach the caller. It is logged under Exception, unlike the
  // plain Error for an unknown name.
  EXPECT_EQ(engine::Instantiate("test.Throws"), nullptr);
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "boom"));
  engine::Templates::Unregister("test.Throws");
}

// ---- lifetime ----

using ObjectsLifetime = objects_test::AppTest;

TEST_F(ObjectsLifetime, DestroyedObjectIsDeadAtOnceAndFreedAtEndOfFrame) {
  auto go = GameObject::Create("a");
  auto* probe = go->AddComponent<Probe>(&events, "a");
  engine::Handle<Probe> handle = probe;
  // Watches the memory without keeping it, apart from the handle, which tells whether the object
  // counts as alive.
  std::weak_ptr<GameObject> weak = go;
  go.reset();  // the scene owns it

  ASSERT_TRUE(engine::Alive(handle));
  // From here on the handle reads as null and Find skips the object, although its memory is still
  // there. Code later in the same frame therefore cannot pick it up again.
  engine::Destroy(handle->gameObject());
  EXPECT_FALSE(engine::Alive(handle));
  EXPECT_EQ(handle.get(), nullptr);
  EXPECT_FALSE(weak.expired()) << "memory stays until the end of the frame";
  EXPECT_EQ(GameObject::Find("a"), nullptr);

  frames().RunFrames(1);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(engine::Alive(handle));
}

TEST_F(ObjectsLifetime, ExceptionInACallbackIsLoggedAndOthersGoOn) {
  engine::LogCapture capture;
  Log& log = events;
  auto go = GameObject::Create("a");
  // The throw ends only this one call. b's Update in the same frame and even a's own LateUpdate
  // must still come.
  go->AddComponent<Probe>(&log, "a")->onUpdate = [] { throw std::runtime_error("update failed"); };
  go->AddComponent<Probe>(&log, "b");
  log.clear();
  frames().RunFrames(1);
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "update failed"));
  EXPECT_EQ(log, (Log{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

// A component whose coroutine touches its own state after each wait.
class Waiter : public engine::Component {
 public:
  // The output is shared because the coroutine outlives the component and still has to write
  // "ended".
  explicit Waiter(std::shared_ptr<std::vector<std::string>> out) : m_out(std::move(out)) {}
  int ticks = 0;

 protected:
  // Nothing awaits the task, so it runs on by itself and has to notice the end of its component.
  void Start() override { engine::Forget(Run(m_out)); }

 private:
  // The list comes in by value, so the coroutine frame holds its own reference. Reading m_out
  // instead would go through this, which may be freed by the time "ended" is written.
  engine::Task<void> Run(std::shared_ptr<std::vector<std::string>> out) {
    // Taken before the first wait, while this is surely valid. It lives in the coroutine frame,
    // not in the component.
    auto self = engine::Ref(this);
    for (;;) {
      co_await engine::NextFrame();
      // The component may have been destroyed during the wait, so this test has to come before any
      // use of a member such as ticks.
      if (!engine::Alive(self)) {
        out->push_back("ended");
        co_return;
      }
      ++ticks;
      out->push_back("tick");
    }
  }
  std::shared_ptr<std::vector<std::string>> m_out;
};

TEST_F(ObjectsLifetime, CoroutineOfADestroyedComponentEndsAtItsNextCheck) {
  auto out = std::make_shared<std::vector<std::string>>();
  auto go = GameObject::Create("w");
  go->AddComponent<Waiter>(out);
  std::weak_ptr<GameObject> weak = go;
  go.reset();
  // Makes sure that the coroutine is in its loop before the kill; with fewer ticks the rest would
  // prove nothing.
  ASSERT_TRUE(frames().RunUntil([&] { return out->size() >= 2; }, 10));

  // Destroyed after this frame's resumption, so the object is freed at the
  // end of the frame while the coroutine waits for the next one.
  bool kill = true;
  const auto hook = app().AddHook(engine::FramePhase::Layout, [&] {
    // The flag limits this to one frame. The pointer from lock() is a temporary, so the test does
    // not keep the object's memory past this statement.
    if (std::exchange(kill, false)) engine::Destroy(weak.lock());
  });
  frames().RunFrames(1);
  // The hook refers to locals of this test, so it is removed before they go out of scope.
  app().RemoveHook(hook);
  ASSERT_TRUE(weak.expired());
  const std::size_t ticks = std::count(out->begin(), out->end(), "tick");

  // The first of these frames resumes the coroutine, which finds its handle dead, writes "ended"
  // and returns. The others show that it does not come back.
  frames().RunFrames(3);
  EXPECT_EQ(std::count(out->begin(), out->end(), "tick"), static_cast<std::ptrdiff_t>(ticks));
  EXPECT_EQ(std::count(out->begin(), out->end(), "ended"), 1);
  EXPECT_EQ(out->back(), "ended");
}

TEST_F(ObjectsLifetime, DestroyImmediateRunsCallbacksAtOnceAndKeepsCallerSafe) {
  Log& log = events;
  auto go = GameObject::Create("a");
  auto* a = go->AddComponent<Probe>(&log, "a");
  std::weak_ptr<GameObject> weak = go;
  go.reset();
  a->onUpdate = [&log, a] {
    // Runs OnDisable and OnDestroy before it returns, so both stand before "after" in the log. The
    // lambda is kept in the probe it destroys, and the probe's Update is still on the stack, so
    // the memory has to last until that call is over.
    engine::DestroyImmediate(a->gameObject());
    log.push_back("after");  // still inside a's Update
  };
  log.clear();
  frames().RunFrames(1);
  EXPECT_EQ(log, (Log{"a:Start", "a:Update", "a:OnDisable", "a:OnDestroy", "after"}));
  // Keeping the caller's memory must not become a leak: by the end of the frame the object is
  // freed.
  EXPECT_TRUE(weak.expired());
}

TEST_F(ObjectsLifetime, DestroyingATransformIsRefused) {
  engine::LogCapture capture;
  auto go = GameObject::Create("a");
  engine::Destroy(go->transform());
  // The frame gives a wrongly deferred destruction the chance to happen before the checks.
  frames().RunFrames(1);
  EXPECT_TRUE(engine::Alive(go));
  EXPECT_NE(go->transform(), nullptr);
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "transform"));
}

TEST_F(ObjectsLifetime, PointerKeptToAChildOfADestroyedObjectStaysSafe) {
  auto parent = GameObject::Create("p");
  auto child = GameObject::Create("c", parent->transform());
  child->transform()->SetLocalPosition({1, 2, 3});
  engine::Destroy(parent);
  // Drops the last reference held here to the parent, so the end of the frame really frees it.
  parent.reset();
  frames().RunFrames(1);
  // The parent is freed; the child is dead but its memory is held here.
  EXPECT_FALSE(engine::Alive(child));
  // The link up must be cleared when the parent goes, or position() below would read freed memory.
  // With no parent the world position is the local one, (1, 2, 3).
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_EQ(child->transform()->position(), (engine::Vector3{1, 2, 3}));
}

}  // namespace
