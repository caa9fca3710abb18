// Command-line parsing: accepted forms, values, and the errors that end in usage.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/app.h"

namespace {

struct Parsed {
  std::optional<engine::AppOptions> options;
  // Starts at a value that no test expects, so a parser that left it unset would be noticed.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Takes the arguments by value because argv needs writable char pointers, and these point into the
// strings of this copy.
Parsed Parse(std::vector<std::string> args) {
  // Fills the program name's place, argv[0]. This has to come before the pointers are collected,
  // since inserting moves the strings.
  args.insert(args.begin(), "zelvo");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // Ends argv with a null as main's does; argc is taken from args and does not count it.
  argv.push_back(nullptr);
  Parsed p;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  p.options = engine::ParseCommandLine(static_cast<int>(args.size()), argv.data(), p.exitCode);
  p.out = ::testing::internal::GetCapturedStdout();
  p.err = ::testing::internal::GetCapturedStderr();
  return p;
}

TEST(RuntimeCommandLine, AcceptsEveryOption) {
  // Mixes the two accepted forms, "--name value" and "--name=value", with plain flags.
  const Parsed p = Parse({"--data-dir", "/tmp/d", "--assets-dir=/opt/assets", "--headless", "--frames", "120",
                          "--screenshot", "out.png", "--script=play.json", "--verbose"});
  ASSERT_TRUE(p.options);
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_EQ(p.options->dataDir, "/tmp/d");
  EXPECT_EQ(p.options->assetsDir, "/opt/assets");
  EXPECT_TRUE(p.options->headless);
  EXPECT_EQ(p.options->frames, 120);
  EXPECT_EQ(p.options->screenshot, "out.png");
  EXPECT_EQ(p.options->script, "play.json");
  EXPECT_TRUE(p.options->verbose);
  EXPECT_TRUE(p.out.empty() && p.err.empty());
}

TEST(RuntimeCommandLine, DefaultsWithoutArguments) {
  const Parsed p = Parse({});
  ASSERT_TRUE(p.options);
  EXPECT_FALSE(p.options->headless);
  EXPECT_FALSE(p.options->frames);
  EXPECT_TRUE(p.options->dataDir.empty());
}

TEST(RuntimeCommandLine, TheLastOfARepeatedOptionWins) {
  // The two forms count as the same option, and zero is a valid frame count, unlike the -1 among
  // the bad arguments below.
  const Parsed p = Parse({"--frames", "3", "--frames=0"});
  ASSERT_TRUE(p.options);
  EXPECT_EQ(p.options->frames, 0);
}

TEST(RuntimeCommandLine, HelpPrintsUsageToStdoutAndExitsWithZero) {
  // Help wins over what surrounds it: the valid flag before it yields no options, and the unknown
  // one after it raises no error.
  const Parsed p = Parse({"--headless", "--help", "--bogus"});
  EXPECT_FALSE(p.options);
  EXPECT_EQ(p.exitCode, 0);
  EXPECT_EQ(p.out, engine::Usage());
  EXPECT_TRUE(p.err.empty());
  for (const char* option : {"--data-dir DIR", "--assets-dir DIR", "--headless", "--frames N", "--screenshot FILE",
                             "--script FILE", "--help"}) {
    EXPECT_NE(p.out.find(option), std::string::npos) << option;
  }
  const Parsed h = Parse({"-h"});
  EXPECT_FALSE(h.options);
  EXPECT_EQ(h.exitCode, 0) << "-h is --help";
  EXPECT_EQ(h.out, engine::Usage());
}

TEST(RuntimeCommandLine, BadArgumentsPrintUsageAndExitWithTwo) {
  // The numeric cases cover text, a negative, trailing characters, an empty value and a number too
  // large for 64 bits.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--tablet-mode"},      // not an option
      {"headless"},           // not an option at all
      {"-x"},
      {"--tablet", "--phone"},  // they exclude each other
      {"--screenshot", "out.gif"},
      {"--screenshot", "out"},
      {"--frames"},           // value missing
      {"--frames", "ten"},
      {"--frames", "-1"},
      {"--frames", "12x"},
      {"--frames", "99999999999999999999"},
      {"--frames="},
      {"--data-dir"},
      {"--data-dir="},
      {"--script", ""},
      {"--headless=yes"},     // a flag takes no value
      {"--help=1"},
  };
  for (const auto& args : cases) {
    const Parsed p = Parse(args);
    // Names the failing case in the message by its first two arguments, for example "--frames
    // ten".
    const std::string shown = args.empty() ? "" : args[0] + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_FALSE(p.options) << shown;
    EXPECT_EQ(p.exitCode, 2) << shown;
    // Searches for the usage instead of comparing the whole output, so other text may stand beside
    // it on stderr. Help, by contrast, must print exactly the usage.
    EXPECT_NE(p.err.find(engine::Usage()), std::string::npos) << shown;
    EXPECT_TRUE(p.out.empty()) << shown;
  }
}

TEST(RuntimeCommandLine, ExtraOptionsAreFoundByName) {
  engine::AppOptions o;
  // A bare name is found with an empty value, which differs from not being found. The last of a
  // repeated name wins, and names match whole: "content-url" does not pick up "content-urls", nor
  // does "content" find either.
  o.extra = {"tablet", "content-url=http://a", "content-url=http://b", "content-urls=x"};
  EXPECT_EQ(o.Extra("tablet"), "");
  EXPECT_EQ(o.Extra("content-url"), "http://b");
  EXPECT_FALSE(o.Extra("phone"));
  EXPECT_FALSE(o.Extra("content"));
}

}  // namespace
