// The support-desk bridge: the 20 s unread poll, its answers, the desk's
// screens and tickets, and the connection text of the support mail.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/application.h"
#include "engine/log.h"
#include "native/desktop_host.h"
#include "native/desktop_modules.h"
#include "platform/maker_wrapper.h"
#include "platform/nuvelo_zendesk.h"
#include "tests/platform/platform_support.h"

namespace {

using NV::NuveloModule::NuveloZendesk;
namespace maker = platform::maker;
using Zendesk = platform_test::PlatformTest;

// Exercises the support desk from both ends: outgoing calls are counted on the fake host, and
// unread answers are posted back as native messages to the object and method named in the poll.
// Starting the bridge twice must leave a single timer, and only game time moves it. An accepted
// answer updates the count and raises an event, while a rejected one leaves the count alone and
// logs an error. The last test replaces the fake with the desktop host and its files.
TEST_F(Zendesk, InitStartsOnePollEveryTwentySecondsOfGameTime) {
  NuveloZendesk::Init();
  NuveloZendesk::Init();
  NuveloZendesk::RequestUnreadMessagesCount();  // makes nothing new
  ASSERT_NE(engine::GameObject::Find("NuveloZendesk"), nullptr);
  const auto polls = [&] { return host->Count(maker::kZendesk, maker::method::kRequestZendeskUpdate); };
  EXPECT_EQ(polls(), 2u);
  EXPECT_EQ(host->CallsTo(maker::kZendesk, maker::method::kRequestZendeskUpdate)[0].args,
            (std::vector<native::Value>{std::string("NuveloZendesk"), std::string("OnRequestUnreadMessagesCount")}));
  frames().Advance(19.9);
  EXPECT_EQ(polls(), 2u);
  frames().Advance(0.2);
  // 20.0 s have passed, so one poll is added. A second timer from the second Init would have made
  // it four.
  EXPECT_EQ(polls(), 3u);
  // Three more intervals of 20 s give 3 + 3 = 6.
  for (int i = 0; i < 3; ++i) frames().Advance(20.0);
  EXPECT_EQ(polls(), 6u);
}

TEST_F(Zendesk, AnswersThatReadAsIntegersBecomeTheUnreadCount) {
  NuveloZendesk::Init();
  std::vector<int> raised;
  auto sub = NuveloZendesk::UnreadedMessagesUpdated().Subscribe([&](int n) { raised.push_back(n); });
  const struct {
    const char* answer;
    int count;  // afterwards
    // The first case sets the 3 that the rejected answers must keep. The whole text has to be an
    // integer that fits an int, so 99999999999 and "2 " with its trailing space are refused, while
    // -1 is accepted.
    bool taken;
  } cases[] = {
      {"3", 3, true}, {"abc", 3, false}, {"", 3, false}, {"99999999999", 3, false},
      {"2 ", 3, false}, {"-1", -1, true}, {"0", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    raised.clear();
    engine::LogCapture capture;
    host->Post({"NuveloZendesk", "OnRequestUnreadMessagesCount", c.answer});
    frames().RunFrames(1);
    EXPECT_EQ(NuveloZendesk::UnreadedCount(), c.count);
    EXPECT_EQ(raised, c.taken ? std::vector<int>{c.count} : std::vector<int>{});
    if (!c.taken) {
      EXPECT_TRUE(capture.Contains(engine::LogType::Error, "Wrong native message format"));
    }
  }
  // The last case left the count at 0, so it is raised to 5 to make the reset visible.
  host->Post({"NuveloZendesk", "OnRequestUnreadMessagesCount", "5"});
  frames().RunFrames(1);
  raised.clear();
  NuveloZendesk::SetMessagesAsReaded();
  EXPECT_EQ(NuveloZendesk::UnreadedCount(), 0);
  EXPECT_EQ(raised, std::vector<int>{0});
}

TEST_F(Zendesk, ScreensAndTicketsGoToTheDeskAndOnlyPlainTicketIdsPass) {
  NuveloZendesk::ShowConversation(NuveloZendesk::NuveloZendeskTheme::teal);
  EXPECT_EQ(host->Count(maker::kZendesk, maker::method::kShowZendeskSupport), 1u);
  NuveloZendesk::ShowFAQs();
  // Letters, digits, underscore and hyphen get through. An empty id, a slash, a space or dots stop
  // the call before it reaches the desk.
  for (const char* id : {"", "4711", "a/b", "1 2", "..", "ticket_9-x"}) {
    engine::LogCapture capture;
    NuveloZendesk::ShowArticle(id);
  }
  std::vector<std::string> opened;
  for (const auto& call : host->CallsTo(maker::kZendesk, maker::method::kShowZendeskTicket))
    opened.push_back(std::get<std::string>(call.args.at(0)));
  EXPECT_EQ(opened, (std::vector<std::string>{"4711", "ticket_9-x"}));
}

TEST_F(Zendesk, TheConnectionIsToldAsTheSupportMailNamesIt) {
  const struct {
    engine::NetworkReachability reach;
    const char* text;
  } cases[] = {
      {engine::NetworkReachability::NotReachable, "Not Reachable"},
      {engine::NetworkReachability::ReachableViaCarrierDataNetwork, "Mobile"},
      {engine::NetworkReachability::ReachableViaLocalAreaNetwork, "WiFi"},
  };
  for (const auto& c : cases) {
    // The text is worked out on each call, so a change of connection shows at once without
    // starting the bridge again.
    app().Application().SetInternetReachability(c.reach);
    EXPECT_EQ(NuveloZendesk::HelperConnection(), c.text);
  }
}

TEST_F(Zendesk, OnTheDesktopTheCountComesFromTheDataFolder) {
  auto desktop = std::make_shared<native::DesktopHost>(native::DesktopOptions::For(app()));
  native::InstallHost(desktop);
  std::filesystem::create_directories(desktop->SupportDesk().Folder());
  // The temporary stream closes at the end of this statement, so the file is complete before Init
  // polls it. The folder is made first because a stream does not create directories.
  std::ofstream(desktop->SupportDesk().UnreadFile()) << R"({"unread":2})";
  NuveloZendesk::Init();
  frames().RunFrames(1);
  EXPECT_EQ(NuveloZendesk::UnreadedCount(), 2);
  std::ofstream(desktop->SupportDesk().UnreadFile()) << R"({"unread":7})";
  // The new number is read only when the next poll falls due; the extra frame lets its answer be
  // delivered.
  frames().Advance(20.0);
  frames().RunFrames(1);
  EXPECT_EQ(NuveloZendesk::UnreadedCount(), 7) << "the next poll";
  NuveloZendesk::ShowArticle("4711");
  const auto requests = desktop->SupportDesk().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].ticket, "4711");
}

}  // namespace
