// Scene loading: at once and over frames, objects kept across loads, the
// scene-loaded event, and the release of unused assets.

#include <gtest/gtest.h>

#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/task.h"
#include "objects_support.h"

namespace {

using engine::GameObject;
using objects_test::Probe;

// Registers three scenes, each building a root object named after it, with a Probe that writes its
// lifecycle calls to events. The scene-loaded handler writes to the same list, so one vector shows
// the order of teardown, wake-up and notification. Registration order gives Initializing, Menu and
// Game the build indices 0, 1 and 2.
class Scenes : public objects_test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    for (const char* name : {"Initializing", "Menu", "Game"}) {
      // The builder runs later, at load time. Capturing name by value copies a pointer to a string
      // literal, which stays valid after the loop.
      scenes().RegisterScene(name, [this, name] {
        auto root = GameObject::Create(std::string(name) + "Root");
        root->AddComponent<Probe>(&events, name);
      });
    }
    scenes().OnSceneLoaded() += [this](const std::string& name) { events.push_back("loaded:" + name); };
  }
  engine::SceneManager& scenes() { return app().Scenes(); }
};

TEST_F(Scenes, LoadReplacesTheSceneButKeepsObjectsMarkedToSurvive) {
  ASSERT_TRUE(scenes().LoadScene("Initializing"));
  GameObject* kept = GameObject::Find("InitializingRoot");
  ASSERT_NE(kept, nullptr);
  engine::DontDestroyOnLoad(kept);
  // Created under an object already marked to survive, the child belongs to the same kept scene
  // without a mark of its own.
  auto child = GameObject::Create("KeptChild", kept->transform());
  auto loose = GameObject::Create("Loose");
  loose->AddComponent<Probe>(&events, "loose");
  std::weak_ptr<GameObject> weakLoose = loose;
  // With the test's strong reference gone, weakLoose can expire as soon as the engine lets go of
  // the object.
  loose.reset();
  events.clear();

  ASSERT_TRUE(scenes().LoadScene(1));
  // The old scene goes first, then the new one wakes, then the event.
  EXPECT_EQ(events, (std::vector<std::string>{"loose:OnDisable", "loose:OnDestroy", "Menu:Awake", "Menu:OnEnable",
                                              "loaded:Menu"}));
  EXPECT_EQ(scenes().GetActiveScene().name, "Menu");
  EXPECT_EQ(scenes().GetActiveScene().buildIndex, 1);
  EXPECT_TRUE(engine::Alive(engine::Ref(kept)));
  EXPECT_TRUE(engine::Alive(child));
  EXPECT_EQ(scenes().SceneOf(child.get()).name, "DontDestroyOnLoad");
  // Destroyed objects count as not alive straight after the load; their memory is checked only
  // after a frame has run.
  EXPECT_FALSE(engine::Alive(weakLoose));
  frames().RunFrames(1);
  EXPECT_TRUE(weakLoose.expired());

  // A second load shows that the mark lasts, while MenuRoot, which has none, goes with its scene.
  ASSERT_TRUE(scenes().LoadScene("Game"));
  EXPECT_EQ(GameObject::Find("MenuRoot"), nullptr);
  EXPECT_NE(GameObject::Find("InitializingRoot"), nullptr);
  EXPECT_NE(GameObject::Find("GameRoot"), nullptr);
}

TEST_F(Scenes, UnknownSceneIsLoggedAndNothingChanges) {
  engine::LogCapture capture;
  scenes().LoadScene("Menu");
  EXPECT_FALSE(scenes().LoadScene("Nowhere"));
  EXPECT_FALSE(scenes().LoadScene(7));
  const engine::AsyncOperation op = scenes().LoadSceneAsync("Nowhere");
  // A failed async load returns an operation that is invalid but already done, so code polling
  // isDone() does not wait forever.
  EXPECT_FALSE(op.valid());
  EXPECT_TRUE(op.isDone());
  EXPECT_EQ(capture.Count(engine::LogType::Error), 3u);
  EXPECT_EQ(scenes().GetActiveScene().name, "Menu");
  EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
}

TEST_F(Scenes, HeldAsyncLoadWaitsAtNinetyPercentUntilActivation) {
  scenes().LoadScene("Initializing");
  engine::AsyncOperation op = scenes().LoadSceneAsync("Menu");
  // Activation has to be held before any frame runs, or the load could finish on its own.
  op.SetAllowSceneActivation(false);
  EXPECT_LT(op.progress(), 0.9f);

  frames().RunFrames(1);
  EXPECT_GT(op.progress(), 0.0f);
  EXPECT_LT(op.progress(), 0.9f) << "a load takes more than a frame";
  // Thirty frames are ample for the loading part, so progress rests at 0.9 and the old scene stays
  // active until activation is allowed.
  frames().RunFrames(30);
  EXPECT_FLOAT_EQ(op.progress(), 0.9f);
  EXPECT_GT(op.progress(), 0.89f);
  EXPECT_FALSE(op.isDone());
  EXPECT_EQ(scenes().GetActiveScene().name, "Initializing");
  EXPECT_EQ(GameObject::Find("MenuRoot"), nullptr);

  op.SetAllowSceneActivation(true);
  frames().RunFrames(1);
  EXPECT_TRUE(op.isDone());
  EXPECT_FLOAT_EQ(op.progress(), 1.0f);
  EXPECT_EQ(scenes().GetActiveScene().name, "Menu");
  EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
}

// The operation is taken by value so that the coroutine keeps its own handle while suspended. The
// events vector must outlive the task.
engine::Task<void> AwaitLoad(engine::AsyncOperation op, std::vector<std::string>* events) {
  co_await op;
  events->push_back("awaited");
}

TEST_F(Scenes, AwaitingALoadResumesAfterItIsDone) {
  engine::AsyncOperation op = scenes().LoadSceneAsync("Game");
  engine::Task<void> task = AwaitLoad(op, &events);
  ASSERT_TRUE(frames().RunUntil([&] { return task.IsCompleted(); }, 20));
  EXPECT_TRUE(op.isDone());
  const auto loaded = std::find(events.begin(), events.end(), "loaded:Game");
  const auto awaited = std::find(events.begin(), events.end(), "awaited");
  ASSERT_NE(loaded, events.end());
  // Without this check a missing "awaited" would pass the comparison below, since end() lies after
  // every element.
  ASSERT_NE(awaited, events.end());
  EXPECT_LT(loaded, awaited);
}

TEST_F(Scenes, UnloadUnusedAssetsReachesSubscribersAndCompletes) {
  int calls = 0;
  scenes().OnUnloadUnusedAssets() += [&] { ++calls; };
  const engine::AsyncOperation op = scenes().UnloadUnusedAssets();
  // The subscriber is called inside UnloadUnusedAssets itself, as no frame has run yet.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(op.isDone());
  EXPECT_TRUE(op.valid());
}

TEST_F(Scenes, BuildIndexFollowsRegistrationOrder) {
  EXPECT_EQ(scenes().sceneCountInBuildSettings(), 3);
  EXPECT_EQ(scenes().SceneNameAt(2), "Game");
  // Registering a known name keeps its index, here 1, and does not raise the count.
  EXPECT_EQ(scenes().RegisterScene("Menu", [] {}), 1) << "registering again replaces";
  EXPECT_EQ(scenes().sceneCountInBuildSettings(), 3);
}

}  // namespace
