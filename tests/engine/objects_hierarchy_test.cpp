// Transforms, the hierarchy, lookups and SendMessage.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "engine/object.h"
#include "engine/scene_manager.h"
#include "objects_support.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// Compares each axis with an absolute tolerance, because rotations and divisions leave small
// rounding errors. The text tells which check failed, as failures are reported at these lines and
// not at the caller's.
void ExpectNear(Vector3 a, Vector3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

using ObjectsTransform = objects_test::AppTest;

TEST_F(ObjectsTransform, WorldAndLocalThroughARotatedScaledParent) {
  auto parent = GameObject::Create("p");
  parent->transform()->SetLocalPosition({10, 0, 5});
  parent->transform()->SetLocalEulerAngles({0, 0, 90});
  parent->transform()->SetLocalScale({2, 2, 1});
  auto child = GameObject::Create("c", parent->transform());
  child->transform()->SetLocalPosition({1, 0, 1});

  // (1,0) scaled to (2,0), turned 90° counter-clockwise to (0,2), moved by (10,0,5).
  ExpectNear(child->transform()->position(), {10, 2, 6}, "position");
  // The same point by two more routes: the parent's matrix applied to the child's local position,
  // and the child's own matrix applied to its origin. Both have to agree with position().
  ExpectNear(parent->transform()->localToWorldMatrix().MultiplyPoint({1, 0, 1}), {10, 2, 6}, "matrix");
  ExpectNear(child->transform()->localToWorldMatrix().MultiplyPoint({0, 0, 0}), {10, 2, 6}, "child matrix");
  // From the child, the parent lies at (0, -2, -1) in world axes. Turned back by 90 degrees that
  // is (-2, 0, -1), and divided by the scale (2, 2, 1) it is (-1, 0, -1).
  ExpectNear(child->transform()->InverseTransformPoint(parent->transform()->position()), {-1, 0, -1}, "inverse");
  // The child has no rotation or scale of its own, so both world values come from the parent.
  EXPECT_NEAR(child->transform()->eulerAngles().z, 90, 1e-3f);
  ExpectNear(child->transform()->lossyScale(), {2, 2, 1}, "scale");

  // The world position set here is the parent's own, so the local one must become zero.
  child->transform()->SetPosition({10, 0, 5});
  ExpectNear(child->transform()->localPosition(), {0, 0, 0}, "set world");
  ExpectNear(parent->transform()->worldToLocalMatrix().MultiplyPoint({10, 2, 6}), {1, 0, 1}, "world to local");
}

TEST_F(ObjectsTransform, SetParentKeepsWorldPlacementOrLocalOnRequest) {
  auto parent = GameObject::Create("p");
  parent->transform()->SetLocalPosition({5, 5, 0});
  parent->transform()->SetLocalScale({2, 2, 2});
  auto a = GameObject::Create("a");
  a->transform()->SetLocalPosition({7, 5, 1});
  auto b = GameObject::Create("b");
  b->transform()->SetLocalPosition({7, 5, 1});

  // Keeping the world placement means undoing the parent: (7-5)/2 = 1, (5-5)/2 = 0 and 1/2 = 0.5.
  // The local scale becomes 1/2 to cancel the parent's 2.
  a->transform()->SetParent(parent->transform(), true);
  ExpectNear(a->transform()->position(), {7, 5, 1}, "world kept");
  ExpectNear(a->transform()->localPosition(), {1, 0, 0.5f}, "local adjusted");
  ExpectNear(a->transform()->localScale(), {0.5f, 0.5f, 0.5f}, "scale adjusted");

  // The local values stay, so the parent now acts on them: 5+7*2 = 19, 5+5*2 = 15 and 1*2 = 2.
  b->transform()->SetParent(parent->transform(), false);
  ExpectNear(b->transform()->localPosition(), {7, 5, 1}, "local kept");
  ExpectNear(b->transform()->position(), {19, 15, 2}, "world moved");
}

TEST_F(ObjectsTransform, HierarchyOrderLookupsAndCycles) {
  engine::LogCapture capture;
  auto root = GameObject::Create("root");
  auto a = GameObject::Create("a", root->transform());
  auto b = GameObject::Create("b", root->transform());
  auto c = GameObject::Create("c", root->transform());
  auto deep = GameObject::Create("deep", b->transform());

  // The path names one child per level, starting below the transform itself. A path whose last
  // part is missing gives null, not the part that was found.
  EXPECT_EQ(root->transform()->Find("b/deep"), deep->transform());
  EXPECT_EQ(root->transform()->Find("b/none"), nullptr);
  EXPECT_TRUE(deep->transform()->IsChildOf(root->transform()));
  EXPECT_EQ(deep->transform()->root(), root->transform());

  // The order goes from a, b, c to c, a, b, which puts a at index 1.
  c->transform()->SetAsFirstSibling();
  EXPECT_EQ(root->GetChild(0), c.get());
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
  // An index past the end is clamped to the last place, so c lands at 2 of 0 to 2.
  c->transform()->SetSiblingIndex(99);
  EXPECT_EQ(root->GetChild(2), c.get());

  root->transform()->SetParent(deep->transform());  // would make a cycle
  // The refused call leaves the hierarchy as it was; root stays a root.
  EXPECT_EQ(root->transform()->parent(), nullptr);
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "descendant"));

  // Only b's own flag changes. deep keeps its activeSelf but counts as inactive through its
  // parent, and GameObject::Find skips it for that reason.
  b->SetActive(false);
  EXPECT_FALSE(deep->activeInHierarchy());
  EXPECT_TRUE(deep->activeSelf());
  EXPECT_EQ(GameObject::Find("deep"), nullptr);
  EXPECT_EQ(GameObject::Find("c"), c.get());
}

class Marker : public engine::Component {};
class Other : public engine::Component {};

// A change of placement moves the version of the transform and of its whole
// subtree, and nothing else; setting a value it already has moves nothing.
TEST_F(ObjectsTransform, VersionFollowsChangesOfTheTransformAndItsAncestors) {
  auto root = GameObject::Create("root");
  auto mid = GameObject::Create("mid", root->transform());
  auto leaf = GameObject::Create("leaf", mid->transform());
  auto other = GameObject::Create("other", root->transform());
  auto elsewhere = GameObject::Create("elsewhere");
  // The order here must match the columns of Case::moves, which are read by the same index.
  engine::Transform* all[] = {root->transform(), mid->transform(), leaf->transform(), other->transform(),
                              elsewhere->transform()};
  // The cases run in order on one tree, and each builds on the state the last one left. "mid
  // position again" changes nothing only because the step before it set that value, so reordering
  // the rows changes what they test.
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<bool> moves;  // root, mid, leaf, other, elsewhere
  } cases[] = {
      {"mid position", [&] { mid->transform()->SetLocalPosition({1, 2, 3}); }, {false, true, true, false, false}},
      {"mid position again", [&] { mid->transform()->SetLocalPosition({1, 2, 3}); }, {false, false, false, false, false}},
      {"root rotation", [&] { root->transform()->SetLocalEulerAngles({0, 0, 30}); }, {true, true, true, true, false}},
      {"leaf scale", [&] { leaf->transform()->SetLocalScale({2, 2, 2}); }, {false, false, true, false, false}},
      {"leaf world position", [&] { leaf->transform()->SetPosition({5, 5, 5}); }, {false, false, true, false, false}},
      {"mid to another parent", [&] { mid->transform()->SetParent(elsewhere->transform()); },
       {false, true, true, false, false}},
      {"mid to another parent, local kept", [&] { mid->transform()->SetParent(root->transform(), false); },
       {false, true, true, false, false}},
      {"sibling order", [&] { other->transform()->SetAsFirstSibling(); }, {false, false, false, false, false}},
      {"a new child", [&] { GameObject::Create("new", leaf->transform()); }, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The snapshot is taken anew for each case, so a row answers only for its own change.
    std::vector<std::uint64_t> before;
    for (auto* t : all) before.push_back(t->Version());
    // Versions come from one counter shared by the transforms. A moved transform must get a number
    // above any handed out before the change, not merely a different one.
    const std::uint64_t latest = engine::Transform::LatestVersion();
    c.change();
    for (std::size_t i = 0; i < std::size(all); ++i) {
      // Comparing the two flags makes the check fail both for a version that should have moved and
      // for one that should not.
      EXPECT_EQ(all[i]->Version() != before[i], c.moves[i]) << all[i]->name();
      if (c.moves[i]) {
        EXPECT_GT(all[i]->Version(), latest) << all[i]->name();
      }
      EXPECT_LE(all[i]->Version(), engine::Transform::LatestVersion());
    }
  }
  // Only the transform's own changes move its local version.
  const std::uint64_t leafLocal = leaf->transform()->LocalVersion();
  // This moves the leaf in the world, yet its placement relative to its parent is untouched.
  root->transform()->SetLocalPosition({9, 9, 9});
  EXPECT_EQ(leaf->transform()->LocalVersion(), leafLocal);
  // The value has to differ from the leaf's present local position, since setting an equal one
  // would leave the version alone.
  leaf->transform()->SetLocalPosition({0, 0, 1});
  EXPECT_NE(leaf->transform()->LocalVersion(), leafLocal);
}

TEST_F(ObjectsTransform, ComponentLookupsInChildrenAndParents) {
  auto root = GameObject::Create("root");
  auto mid = GameObject::Create("mid", root->transform());
  auto leaf = GameObject::Create("leaf", mid->transform());
  // The two components sit at opposite ends of the chain, with mid between them holding neither.
  // Each lookup therefore has to pass through a level without a match.
  auto* leafMarker = leaf->AddComponent<Marker>();
  auto* rootOther = root->AddComponent<Other>();

  EXPECT_EQ(root->GetComponentInChildren<Marker>(), leafMarker);
  EXPECT_EQ(leafMarker->GetComponentInParent<Other>(), rootOther);
  EXPECT_EQ(mid->GetComponent<Marker>(), nullptr);
  // The leaf is still active itself but becomes inactive through mid. The default lookups then
  // skip it, and passing true includes it again.
  mid->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Marker>(true), leafMarker);
  EXPECT_EQ(engine::FindObjectsOfType<Marker>().size(), 0u);
  EXPECT_EQ(engine::FindObjectsOfType<Marker>(true).size(), 1u);
}

// ---- SendMessage ----

class Receiver : public engine::Component {
 public:
  // The deliveries in order, with a prefix that tells which handler ran.
  std::vector<std::string> got;
  std::thread::id thread;

 protected:
  // Shows both forms of registration, a member function and a callable. Awake runs inside
  // AddComponent on an active object, so messages can arrive as soon as that call returns.
  void Awake() override {
    RegisterMessage("OnShareDone", &Receiver::OnShareDone);
    RegisterMessage("OnLambda", [this](const std::string& text) { got.push_back("lambda:" + text); });
  }

 public:
  void OnShareDone(const std::string& text) {
    got.push_back("share:" + text);
    thread = std::this_thread::get_id();
  }
  // Public but not registered, so its name is unknown to SendMessage. A wrong delivery would show
  // as an extra entry in got.
  void NotRegistered(const std::string& text) { got.push_back("unregistered:" + text); }
};

using ObjectsSendMessage = objects_test::AppTest;

TEST_F(ObjectsSendMessage, ReachesOnlyRegisteredMethodsOfAnActiveObject) {
  engine::LogCapture capture;
  auto go = GameObject::Create("Bridge");
  auto* r = go->AddComponent<Receiver>();

  // On the main thread the handler runs inside the call, so the result can be checked without a
  // frame.
  engine::SendMessage("Bridge", "OnShareDone", "ok");
  engine::SendMessage("Bridge", "OnLambda", "x");
  EXPECT_EQ(r->got, (std::vector<std::string>{"share:ok", "lambda:x"}));

  engine::SendMessage("Bridge", "NotRegistered", "y");
  EXPECT_TRUE(capture.Contains(engine::LogType::Warning, "NotRegistered"));
  engine::SendMessage("Nobody", "OnShareDone", "z");
  EXPECT_TRUE(capture.Contains(engine::LogType::Warning, "Nobody"));

  go->SetActive(false);
  // An earlier warning may already name the object, so the capture is emptied to make sure the
  // match below is new.
  capture.Clear();
  engine::SendMessage("Bridge", "OnShareDone", "hidden");
  EXPECT_TRUE(capture.Contains(engine::LogType::Warning, "Bridge"));
  // Still the two deliveries from the start: the unregistered name, the unknown object and the
  // inactive object added nothing.
  EXPECT_EQ(r->got.size(), 2u);
}

TEST_F(ObjectsSendMessage, FromAnotherThreadIsQueuedToTheMainThread) {
  auto go = GameObject::Create("Bridge");
  auto* r = go->AddComponent<Receiver>();
  std::thread worker([] { engine::SendMessage("Bridge", "OnShareDone", "from worker"); });
  // After the join the send has surely finished. An empty list then means that the message is
  // queued, not that the worker was slow.
  worker.join();
  EXPECT_TRUE(r->got.empty()) << "delivered only in the frame";
  frames().RunFrames(1);
  EXPECT_EQ(r->got, (std::vector<std::string>{"share:from worker"}));
  // The test's thread runs the frame, so it must be the one the handler saw.
  EXPECT_EQ(r->thread, std::this_thread::get_id());
}

TEST_F(ObjectsSendMessage, HandlerThatDestroysItsObjectIsSafe) {
  auto go = GameObject::Create("Bridge");
  auto* a = go->AddComponent<Receiver>();
  int second = 0;
  // The handler destroys the object of the component that registered it while the call is still
  // running. Nothing after DestroyImmediate may use a.
  a->RegisterMessage("Close", [a](const std::string&) { engine::DestroyImmediate(a->gameObject()); });
  // A second component on the same object answers to the same message name. Dispatch must notice
  // that the object is gone and not go on to this handler.
  go->AddComponent<Receiver>()->RegisterMessage("Close", [&second](const std::string&) { ++second; });
  // Leaves the scene as the owner, so that the destruction is not masked by a reference held here.
  go.reset();
  engine::SendMessage("Bridge", "Close", "");
  EXPECT_EQ(second, 0) << "the object is gone before the second handler";
  // One more frame, to show that nothing left over from the destroyed object is still called.
  frames().RunFrames(1);
}

}  // namespace
