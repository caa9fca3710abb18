// The test double of the device side: records calls, answers on cue.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "native/testing/fake_host.h"
#include "tests/native/native_support.h"

namespace {

using native::Call;
using native::CallKind;
using native::Value;
using native::testing::FakeHost;
using NativeFakeHost = native_test::NativeTest;

// The fake needs no list of known classes, so a made-up name will do.
constexpr std::string_view kPlugin = "io.test.Plugin";

TEST_F(NativeFakeHost, RecordsEveryCallWithTypedArguments) {
  // After this the fake is what GetHost() gives out, so calls made through the usual host end up
  // in its record.
  auto fake = FakeHost::Install();
  auto host = native::GetHost();
  // One argument of each kind a call can carry. On the way 7 becomes a 32-bit int, the double 0.5
  // becomes a float, and nullptr becomes an empty value.
  host->CallStatic(kPlugin, "Mixed", "text", true, 7, std::int64_t{8}, 0.5, nullptr, native::Bytes{1, 2},
                   native::Texts{"a", "b"}, native::Activity{});
  host->CallActivity("moveTaskToBack", true);
  host->GetStatic<std::string>(kPlugin, "field");
  host->CallStatic(kPlugin, "Mixed");

  // Calls are kept in the order made. An activity call is recorded as an instance call on the
  // activity class, and a field read as a call without arguments.
  const std::vector<Call> expected = {
      {CallKind::Static, std::string(kPlugin), "Mixed",
       {Value(std::string("text")), Value(true), Value(std::int32_t{7}), Value(std::int64_t{8}), Value(0.5f), Value(),
        Value(native::Bytes{1, 2}), Value(native::Texts{"a", "b"}), Value(native::Activity{})}},
      {CallKind::Instance, std::string(native::classes::kActivity), "moveTaskToBack", {Value(true)}},
      {CallKind::Field, std::string(kPlugin), "field", {}},
      {CallKind::Static, std::string(kPlugin), "Mixed", {}},
  };
  EXPECT_EQ(fake->Calls(), expected);
  // Counts by class and method whatever the arguments: the call with nine and the one with none
  // both count.
  EXPECT_EQ(fake->Count(kPlugin, "Mixed"), 2u);
  EXPECT_EQ(fake->CallsTo(native::classes::kActivity, "moveTaskToBack").size(), 1u);
  fake->ClearCalls();
  EXPECT_TRUE(fake->Calls().empty());
}

TEST_F(NativeFakeHost, AnswersWhatIsSetAndTheDefaultOtherwise) {
  engine::LogCapture capture;
  auto fake = FakeHost::Install();
  auto host = native::GetHost();
  // A member with no result set answers the default of the type asked for, here an empty string
  // and then 0.
  EXPECT_EQ(host->CallStatic<std::string>(kPlugin, "Name"), "");
  EXPECT_EQ(host->CallStatic<float>(kPlugin, "Density"), 0.0f);
  EXPECT_EQ(capture.Count(engine::LogType::Error), 0u) << "an unset member is no error";

  fake->SetResult(kPlugin, "Name", std::string("desk"));
  fake->SetResult(kPlugin, "Density", 2.5f);
  fake->SetResult(native::classes::kActivity, "Depth", std::int32_t{3});
  EXPECT_EQ(host->CallStatic<std::string>(kPlugin, "Name"), "desk");
  EXPECT_EQ(host->CallStatic<float>(kPlugin, "Density"), 2.5f);
  EXPECT_EQ(host->CallActivity<std::int32_t>("Depth"), 3);

  // A result of another kind than the caller reads is the caller's fault, logged.
  EXPECT_EQ(host->CallStatic<bool>(kPlugin, "Name"), false);
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "answered text, not bool"));

  // The failure takes the place of the "desk" set earlier. TryCall then returns no value, where
  // CallStatic would have to give a default.
  fake->SetFailure(kPlugin, "Name", "no such plugin on this device");
  EXPECT_FALSE(host->TryCall<std::string>(Call::Static(kPlugin, "Name")).has_value());
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "no such plugin on this device"));
}

TEST_F(NativeFakeHost, CuedAnswersArriveBySendMessageOnTheMainThread) {
  auto fake = FakeHost::Install();
  auto* listener = Listen("Bridge", {"OnPermit", "Later", "Worker"});
  // The cue names the object, the method and the text to send, and goes off when the plugin method
  // is called.
  fake->AnswerOnCall(kPlugin, "requestPermission", {"Bridge", "OnPermit", "CAMERA"});

  native::GetHost()->CallStatic(kPlugin, "requestPermission", "CAMERA");
  EXPECT_TRUE(listener->got.empty()) << "never inside the call";
  frames().RunFrames(1);
  EXPECT_EQ(listener->got, std::vector<std::string>{"OnPermit:CAMERA"});

  // Unlike a cued answer, a held one does not arrive with the frames, however many are run.
  fake->Hold({"Bridge", "Later", "held"});
  frames().RunFrames(3);
  EXPECT_EQ(listener->got.size(), 1u) << "held until the test says";
  // Delivers at once, with no frame in between, and returns how many were sent. The second call
  // finds nothing left and returns 0.
  EXPECT_EQ(fake->DeliverHeld(), 1u);
  EXPECT_EQ(listener->got.back(), "Later:held");
  EXPECT_EQ(fake->DeliverHeld(), 0u);

  std::thread worker([&] { fake->Post({"Bridge", "Worker", "from a thread"}); });
  // The post is complete once the thread has joined, yet the count is still 2: the message waits
  // for the next frame.
  worker.join();
  EXPECT_EQ(listener->got.size(), 2u);
  frames().RunFrames(1);
  EXPECT_EQ(listener->got.back(), "Worker:from a thread");
  // The listener notes the thread of each message, so this covers the one posted by the worker as
  // well.
  for (const auto& id : listener->threads) EXPECT_EQ(id, std::this_thread::get_id());
}

}  // namespace
