// The logging facade's switch, the text forms, and SafeInvoke's catching rules.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ddebug.h"
#include "core/game_config.h"
#include "core/system_extends.h"
#include "engine/event.h"
#include "engine/log.h"

namespace core {
namespace {

using engine::LogType;

// Captures what the logging facade writes, so that tests can check the entries in order. The
// configuration member counts only after Init has registered it, which Debug does and which one
// test leaves out on purpose. Standard error is switched off for the length of a test, and the
// capture is new for each one.
class Logging : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::SetStderr(false); }
  // The switch is static and outlives the fixture, so it has to be turned back on for later tests.
  void TearDown() override { engine::Log::SetStderr(true); }
  void Debug(bool on) {
    config_.SimpleDebug = on;
    config_.Init();
  }
  GameConfig config_;
  engine::LogCapture log_;
};

// Counts how often it is turned into text, to prove the gate formats nothing.
struct Probe {
  // A pointer, so that copies made on the way to the formatter still add to the test's own
  // counter.
  int* count;
  std::string ToString() const {
    ++*count;
    return "probe";
  }
};

TEST_F(Logging, GatedOperationsFollowSimpleDebugAtEveryCall) {
  int formatted = 0;
  Debug(false);
  DDebug::Log(Probe{&formatted});
  DDebug::LogWarning(Probe{&formatted});
  DDebug::LogFormat("{0}", Probe{&formatted});
  EXPECT_TRUE(log_.Entries().empty());
  // An empty log alone wouldn't show this: the argument must not even be turned into text while
  // the switch is off.
  EXPECT_EQ(formatted, 0);

  DDebug::LogError("always");
  ASSERT_EQ(log_.Entries().size(), 1u);
  EXPECT_EQ(log_.Entries()[0].type, LogType::Error);
  EXPECT_EQ(log_.Entries()[0].message, "always");

  config_.SimpleDebug = true;  // read anew, no Init needed
  DDebug::Log(Probe{&formatted});
  DDebug::LogWarning(42);
  DDebug::LogFormat("a={0} b={1}", 1, "two");
  const auto entries = log_.Entries();
  // The earlier error plus the three calls made after the switch was turned on.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].type, LogType::Log);
  EXPECT_EQ(entries[1].message, "probe");
  EXPECT_EQ(entries[2].type, LogType::Warning);
  EXPECT_EQ(entries[2].message, "42");
  EXPECT_EQ(entries[3].type, LogType::Log);
  EXPECT_EQ(entries[3].message, "a=1 b=two");
}

TEST_F(Logging, WithoutAConfigurationOnlyErrorsAreWritten) {
  // No Init: there is no registered configuration.
  ASSERT_EQ(GameConfig::Instance(), nullptr);
  DDebug::Log("quiet");
  // An exception is logged by its what() text.
  DDebug::LogError(std::runtime_error("loud"));
  ASSERT_EQ(log_.Entries().size(), 1u);
  EXPECT_EQ(log_.Entries()[0].message, "loud");
}

TEST(TextForms, ValuesAsTheLogWritesThem) {
  enum class Kind { A = 3 };
  EXPECT_EQ(ToText(true), "True");
  EXPECT_EQ(ToText(false), "False");
  EXPECT_EQ(ToText(-7), "-7");
  // An 8-bit value must come out as a number, not as the character with that code.
  EXPECT_EQ(ToText(static_cast<std::uint8_t>(200)), "200");
  EXPECT_EQ(ToText(0.5f), "0.5");
  EXPECT_EQ(ToText(0.1), "0.1");
  EXPECT_EQ(ToText(1e20), "1E+20");
  // An enum value is written as its underlying number, not by name.
  EXPECT_EQ(ToText(Kind::A), "3");
  EXPECT_EQ(ToText(DateTime::Create(2024, 5, 7, 9, 5, 3)), "2024-05-07 09:05:03");
  EXPECT_EQ(ToText(std::logic_error("bad")), "bad");
}

TEST(CompositeFormat, PlaceholdersAlignmentAndSpecifiers) {
  struct Case {
    std::string got, want;
  };
  // The 420 milliseconds appear as "4200" under the four-digit fraction "ffff".
  const DateTime d = DateTime::Create(2024, 5, 7, 9, 5, 3, 420);
  // A positive width pads on the left and a negative one on the right, so 7 gives "   7" and "7
  // ". F without a count means two decimals. D4 pads the digits and leaves the sign out of the
  // count: -42 becomes "-0042". An index beyond the arguments, like {2} with a single one, is kept
  // as text.
  const Case cases[] = {
      {FormatComposite("TripleTest today={0} not equal last={1} is {2}", {7, 12, true}),
       "TripleTest today=7 not equal last=12 is True"},
      {FormatComposite("{1}{0}{1}", {"a", "b"}), "bab"},
      {FormatComposite("{{{0}}}", {5}), "{5}"},
      {FormatComposite("[{0,4}|{0,-4}]", {7}), "[   7|7   ]"},
      {FormatComposite("{0:F} {0:F1} {1:F3}", {2.345, 1}), "2.35 2.3 1.000"},
      {FormatComposite("{0:D4} {1:X} {1:x4} {2:N0}", {-42, 255, 1234567.0}), "-0042 FF 00ff 1,234,567"},
      {FormatComposite("{0:yyyy-MM-dd HH:mm:ss:ffff}", {d}), "2024-05-07 09:05:03:4200"},
      // Malformed or missing placeholders stay as they are.
      {FormatComposite("{2} {x} {0", {1}), "{2} {x} {0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(Logging, SafeInvokeWithoutArgumentsCatchesAndSkipsTheRest) {
  engine::Event<> event;
  std::vector<int> calls;
  event += [&] { calls.push_back(1); };
  event += [&] {
    calls.push_back(2);
    throw std::runtime_error("listener failed");
  };
  event += [&] { calls.push_back(3); };

  EXPECT_NO_THROW(SystemExtends::SafeInvoke(event));
  // The third listener doesn't run: the exception ends the whole round, not just the listener that
  // threw.
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_EQ(log_.Count(LogType::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogType::Error, "listener failed"));

  // A plain callback, and a throw of something that is not an exception class.
  std::function<void()> callback = [] { throw 7; };
  EXPECT_NO_THROW(SystemExtends::SafeInvoke(callback));
  // The count includes the error from the event above. An int has no what(), yet the throw is
  // caught and logged too.
  EXPECT_EQ(log_.Count(LogType::Error), 2u);
}

TEST_F(Logging, SafeInvokeWithArgumentsLetsTheExceptionReachTheRaiser) {
  engine::Event<bool> one;
  engine::Event<int, std::string> two;
  engine::Event<int, int, int> three;
  std::vector<std::string> seen;
  one += [&](bool b) { seen.push_back(ToText(b)); };
  two += [&](int i, std::string s) { seen.push_back(ToText(i) + s); };
  three += [&](int a, int b, int c) { seen.push_back(ToText(a + b + c)); };
  SystemExtends::SafeInvoke(one, true);
  SystemExtends::SafeInvoke(two, 4, std::string("x"));
  SystemExtends::SafeInvoke(three, 1, 2, 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"True", "4x", "6"}));

  // Added after `seen` was checked, because the first listener runs again in the next call and
  // appends "False" to it.
  one += [](bool) { throw std::runtime_error("to the raiser"); };
  bool after = false;
  one += [&](bool) { after = true; };
  EXPECT_THROW(SystemExtends::SafeInvoke(one, false), std::runtime_error);
  EXPECT_FALSE(after);

  std::function<void(int)> callback = [](int) { throw std::logic_error("callback"); };
  EXPECT_THROW(SystemExtends::SafeInvoke(callback, 1), std::logic_error);
  // With arguments, the exception goes to the raiser only and isn't logged as well.
  EXPECT_EQ(log_.Count(LogType::Error), 0u);
}

TEST_F(Logging, SafeInvokeOfAnUnsetCallbackDoesNothing) {
  EXPECT_NO_THROW(SystemExtends::SafeInvoke(engine::Event<>{}));
  // Calling an empty std::function throws std::bad_function_call. This overload would catch and
  // log that, so the empty log at the end shows that the callback was not called at all.
  EXPECT_NO_THROW(SystemExtends::SafeInvoke(std::function<void()>{}));
  EXPECT_NO_THROW(SystemExtends::SafeInvoke(engine::Event<int>{}, 1));
  EXPECT_NO_THROW(SystemExtends::SafeInvoke(std::function<void(int, int)>{}, 1, 2));
  EXPECT_TRUE(log_.Entries().empty());
}

}  // namespace
}  // namespace core
