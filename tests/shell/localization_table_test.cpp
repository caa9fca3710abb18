// The localisation table: its record file, the shipped copy, the server's
// whole-table and per-locale updates, and what survives a restart.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/app_data.h"
#include "core/app_paths_config.h"
#include "core/serialization/serializer.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "shell/localization_manager.h"
#include "shell/localize_keys.h"
#include "core/lockit_info.h"
#include "tests/shell/localization_support.h"

namespace {

using shell::LocalizeKeys;
using core::LockitInfo;
using l10n_test::FakeSource;

// Reads the table back from the downloads folder instead of asking the manager, so a test checks
// what was really saved and not the live copy. Callers assert the pointer before they use it.
std::shared_ptr<LockitInfo> StoredTable() {
  return Serialization::Serializer::LoadFromFile<LockitInfo>(core::AppPathsConfig::DownloadsPath() + "lockit.bin");
}

TEST(LocalizationRecord, ReadsTheReferenceRecordFile) {
  engine::Log::SetStderr(false);
  // Logging to stderr is off only for the load. It is switched on again before the first ASSERT,
  // because a failing ASSERT leaves the test at once and would keep it off for the tests that
  // follow.
  const auto table = Serialization::Serializer::LoadFromFile<LockitInfo>(
      std::string(ZELVO_SOURCE_DIR) + "/tests/fixtures/nrbf/lockit.nrbf");
  engine::Log::SetStderr(true);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->m_dict.size(), 2u);
  // Find has two levels of absence, hence the two stars: a null pointer means there is no such
  // key, while an empty value behind a valid pointer means the key is there without a text.
  EXPECT_EQ(**table->Find("en-US", "play"), "Play");
  EXPECT_EQ(**table->Find("ru", "play"), "\u0418\u0433\u0440\u0430\u0442\u044c");
  ASSERT_NE(table->Find("ru", "settings"), nullptr);
  EXPECT_FALSE(*table->Find("ru", "settings"));  // stored null
  EXPECT_FALSE(table->Version);
  // A null text counts as missing: "settings" comes from en-US.
  EXPECT_EQ(table->Get("settings", "ru"), "Settings");
}

TEST(LocalizationRecord, ServerFileParsing) {
  const auto table = l10n_test::FixtureTable();
  EXPECT_FALSE(table->m_dict.ContainsKey("broken"));
  EXPECT_TRUE(table->m_dict.ContainsKey("tr"));
  ASSERT_NE(table->Find("tr", "ok"), nullptr);
  EXPECT_FALSE(*table->Find("tr", "ok"));  // a number is stored as absent
  EXPECT_EQ(table->m_dict.begin()->first, "en-US");  // file order kept

  // Three ways not to be a table: no "localization" member, JSON that is cut off, and an array at
  // the top. Each one throws instead of giving an empty table.
  EXPECT_THROW(LockitInfo::Parse(R"({"texts": {}})"), std::exception);
  EXPECT_THROW(LockitInfo::Parse("{\"localization\": "), std::exception);
  EXPECT_THROW(LockitInfo::Parse("[1, 2]"), std::exception);

  // One locale: only non-empty strings are kept; unknown locales change nothing.
  auto copy = std::make_shared<LockitInfo>(*table);
  // Of the three entries only "yes" is kept, since "no" is empty and "ok" is a number. The size of
  // 1 also shows that nothing from before the update is left in the locale.
  EXPECT_TRUE(copy->UpdateLocal("ru", nlohmann::json::parse(R"({"yes": "Da", "no": "", "ok": 3})")));
  EXPECT_EQ(copy->m_dict.Find("ru")->size(), 1u);
  EXPECT_EQ(**copy->Find("ru", "yes"), "Da");
  EXPECT_FALSE(copy->UpdateLocal("fr", nlohmann::json::parse(R"({"yes": "Oui"})")));
  EXPECT_FALSE(copy->m_dict.ContainsKey("fr"));
  // Valid JSON that is not an object is refused with false, where Parse would throw.
  EXPECT_FALSE(copy->UpdateLocal("ru", nlohmann::json::parse("[]")));
}

class LocalizationTableTest : public l10n_test::LocalizationTest {};

TEST_F(LocalizationTableTest, ShippedTableIsUsedForTheDeviceLocale) {
  ShipFixture();
  InitWith("pt_BR.UTF-8");
  EXPECT_EQ(Manager().CurrentLocale(), "pt-BR");
  EXPECT_EQ(Manager().CurrentLanguage(), "Portuguese");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::library_tab_new), "Novidades");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::no), "N\u00e3o");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::ok), "OK");
  // A key without a text in the table is shown by its own name, so a gap is visible on screen but
  // never blank.
  EXPECT_EQ(Manager().GetString(LocalizeKeys::empty_works_header), "empty_works_header");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::backup_title), "backup_title");
  // The enumerator needs its trailing underscore because delete is a C++ keyword; the name looked
  // up and shown is without it.
  EXPECT_EQ(Manager().GetString(LocalizeKeys::delete_), "delete");
}

TEST_F(LocalizationTableTest, DeviceLocaleMatching) {
  ShipFixture();
  // One row: the device's locale string, the locale the manager should report for it, and the text
  // of "yes" that proves which texts are used.
  struct Case {
    const char* device;
    const char* locale;
    const char* yes;
  };
  // The reported locale need not be the device's own: Japanese becomes "jp", and both an unknown
  // locale and "C" end at "en-US". Russian keeps its region as "ru-RU", although the per-locale
  // updates in the tests below ask for "ru".
  const Case cases[] = {
      {"ja_JP.UTF-8", "jp", "\u306f\u3044"},
      {"ru_RU.UTF-8", "ru-RU", "\u0414\u0430"},
      {"fr_FR.UTF-8", "en-US", "Yes"},  // not in the table
      {"C", "en-US", "Yes"},            // no locale
  };
  for (const Case& c : cases) {
    Restart();  // a run of its own for each device
    InitWith(c.device);
    EXPECT_EQ(Manager().CurrentLocale(), c.locale) << c.device;
    EXPECT_EQ(Manager().GetString(LocalizeKeys::yes), c.yes) << c.device;
  }
}

TEST_F(LocalizationTableTest, DownloadedTableWinsOverTheShippedOne) {
  ShipFixture();
  auto downloaded = l10n_test::FixtureTable();
  downloaded->UpdateLocal("en-US", nlohmann::json::parse(R"({"yes": "Sure"})"));
  // The file has to be in place before InitWith, which picks the table. "Sure" exists only in this
  // copy, as the shipped one says "Yes", so the text tells which table won.
  ASSERT_TRUE(Serialization::Serializer::SaveToFile(core::AppPathsConfig::DownloadsPath() + "lockit.bin", *downloaded));
  InitWith("en_US.UTF-8");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::yes), "Sure");
}

TEST_F(LocalizationTableTest, NoTableShowsKeys) {
  engine::LogCapture log;
  InitWith("en_US.UTF-8");
  EXPECT_EQ(Manager().Lockit(), nullptr);
  EXPECT_EQ(Manager().GetString(LocalizeKeys::yes), "yes");
  // The format is applied to the fallback too: the bare key "yes" comes out as "YES".
  EXPECT_EQ(Manager().GetString(LocalizeKeys::yes, shell::LocalizationManager::Format::Caps), "YES");
}

TEST_F(LocalizationTableTest, WholeTableFromTheServerIsLiveStoredAndAnnounced) {
  ShipFixture();
  FakeSource source;
  InitWith("ru_RU.UTF-8", &source);
  // Set after InitWith, so that the requests counted below come from the explicit UpdateFromServer
  // call.
  source.needWhole = true;
  source.version = 5;
  // The first reply is not a table: the update waits 60 s and asks again.
  source.wholeReplies = {std::string(R"({"texts": {}})"),
                         std::string(R"({"localization": {"en-US": {"yes": "Yes!"}, "ru": {"yes": "Da!"}}})")};
  int updated = 0;
  Manager().OnUpdated.Add([&] { ++updated; });

  Manager().UpdateFromServer();
  ASSERT_TRUE(frames_->WaitFor([&] { return source.wholeAnswered == 1; }));
  // The reply has been handed over; two more frames give the update time to reject it. A bad reply
  // must not announce anything.
  frames_->RunFrames(2);
  EXPECT_EQ(source.wholeRequests, 1);
  EXPECT_EQ(updated, 0);
  // One second more than the 60 s wait, so the retry is due and takes the second reply.
  frames_->Advance(61);
  ASSERT_TRUE(frames_->WaitFor([&] { return updated > 0; }));
  EXPECT_EQ(source.wholeRequests, 2);
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(Manager().GetString(LocalizeKeys::yes), "Da!");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::library_tab_new), "library_tab_new");  // the old table is gone
  // The version is recorded along with the stored table. The file holds exactly the two locales of
  // the reply, so nothing of the shipped table was merged in.
  EXPECT_EQ(core::AppData::VersionLocalization(), 5);
  const auto stored = StoredTable();
  ASSERT_TRUE(stored);
  EXPECT_EQ(**stored->Find("ru", "yes"), "Da!");
  EXPECT_EQ(stored->m_dict.size(), 2u);
}

TEST_F(LocalizationTableTest, NothingIsFetchedWhenTheVersionIsCurrent) {
  ShipFixture();
  FakeSource source;
  InitWith("ru_RU.UTF-8", &source);
  // A few frames are run after the start and again after the call, so that a request made late by
  // either of them would still be counted.
  frames_->RunFrames(5);
  EXPECT_TRUE(source.localeRequests.empty());
  Manager().UpdateFromServer();
  frames_->RunFrames(5);
  EXPECT_EQ(source.wholeRequests, 0);
  // The shipped table is not copied to the downloads folder; that file appears only once an update
  // has been stored.
  EXPECT_FALSE(std::filesystem::exists(core::AppPathsConfig::DownloadsPath() + "lockit.bin"));
}

TEST_F(LocalizationTableTest, PerLocaleUpdatesOfInitSurviveARestart) {
  ShipFixture();
  {
    FakeSource source;
    source.needLocale = true;
    source.version = 7;
    source.localeReplies["ru"] = R"({"yes": "\u0414\u0430!", "library_tab_new": "\u0421\u0432\u0435\u0436\u0438\u0435"})";
    source.localeReplies["en-US"] = R"({"yes": "Yes!", "ok": "Okay"})";
    int updated = 0;
    // The listener is added before InitWith because the per-locale updates start from there, and
    // both announcements have to be counted.
    Manager().OnUpdated.Add([&] { ++updated; });
    InitWith("ru_RU.UTF-8", &source);
    // The device's locale first, then the English fallback.
    ASSERT_TRUE(frames_->WaitFor([&] { return source.localeRequests.size() == 2 && updated == 2; }));
    EXPECT_EQ(source.localeRequests, (std::vector<std::string>{"ru", "en-US"}));
    EXPECT_EQ(Manager().GetString(LocalizeKeys::library_tab_new), "\u0421\u0432\u0435\u0436\u0438\u0435");
    // The "ru" reply has no "ok" and replaced that locale's texts, so "Okay" comes from the
    // updated English fallback. This is why both locales are fetched.
    EXPECT_EQ(Manager().GetString(LocalizeKeys::ok), "Okay");
    EXPECT_EQ(core::AppData::GetVersionLocalizationByLocal("ru"), 7);
    EXPECT_EQ(core::AppData::GetVersionLocalizationByLocal("en-US"), 7);
    frames_->RunFrames(2);
    // The source is destroyed at the end of this block, so the manager has to let go of it first.
    Manager().SetDataSource(nullptr);
  }

  Restart();
  // No source this time: the new texts and versions can only come from what the previous run
  // saved.
  InitWith("ru_RU.UTF-8");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::yes), "\u0414\u0430!");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::library_tab_new), "\u0421\u0432\u0435\u0436\u0438\u0435");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::ok), "Okay");
  EXPECT_EQ(core::AppData::GetVersionLocalizationByLocal("ru"), 7);
  EXPECT_EQ(core::AppData::GetVersionLocalizationByLocal("en-US"), 7);
}

TEST_F(LocalizationTableTest, LocaleVersionIsNotStoredWhenTheTableCouldNotBe) {
  ShipFixture();
  // A folder where the temporary file goes makes every save fail.
  std::filesystem::create_directories(core::AppPathsConfig::DownloadsPath() + "lockit.bin.tmp");
  FakeSource source;
  source.needLocale = true;
  source.version = 7;
  source.localeReplies["ru"] = R"({"yes": "Da!"})";
  engine::LogCapture log;
  InitWith("ru_RU.UTF-8", &source);
  ASSERT_TRUE(frames_->WaitFor([&] { return source.localeRequests.size() == 2; }));
  frames_->RunFrames(5);
  EXPECT_EQ(Manager().GetString(LocalizeKeys::yes), "Da!");  // live in memory
  // The version may be recorded only after the table is safely on disk. With 7 stored and no file,
  // the next start would take the shipped texts for current and never fetch the update.
  EXPECT_EQ(core::AppData::GetVersionLocalizationByLocal("ru"), 0);  // so the next start asks again
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "could not be stored"));
  Manager().SetDataSource(nullptr);
}

TEST_F(LocalizationTableTest, FailedLocaleUpdateRetriesEveryMinuteUntilANewerOneStarts) {
  ShipFixture();
  FakeSource source;
  InitWith("en_US.UTF-8", &source);
  // Switched on after InitWith, so the start itself requests nothing and the list below holds only
  // this test's calls.
  source.needLocale = true;
  int updated = 0;
  Manager().OnUpdated.Add([&] { ++updated; });

  auto first = Manager().UpdateFromServer("fr");  // the table has no "fr": fails every time
  frames_->RunFrames(5);
  EXPECT_EQ(source.localeRequests.size(), 1u);
  // Past the one-minute wait: the same update asks for "fr" a second time.
  frames_->Advance(61);
  frames_->RunFrames(5);
  EXPECT_EQ(source.localeRequests.size(), 2u);

  source.localeReplies["ru"] = R"({"yes": "Da!"})";
  auto second = Manager().UpdateFromServer("ru");
  ASSERT_TRUE(frames_->WaitFor([&] { return second.IsCompleted(); }));
  // Another minute, in which "fr" would be due again. The newer update has made it stale, so it
  // ends without a third request, and the list stays at fr, fr, ru.
  frames_->Advance(61);
  frames_->RunFrames(5);
  EXPECT_TRUE(first.IsCompleted());  // stale: it stopped
  EXPECT_EQ(source.localeRequests, (std::vector<std::string>{"fr", "fr", "ru"}));
  // Only the successful "ru" update announces itself; the failed tries stay silent.
  EXPECT_EQ(updated, 1);
  Manager().SetDataSource(nullptr);
}

TEST_F(LocalizationTableTest, OnlyTheLatestOfTwoUpdatesAnnouncesIt) {
  ShipFixture();
  FakeSource source;
  InitWith("en_US.UTF-8", &source);
  source.needLocale = true;
  source.localeReplies["ru"] = R"({"yes": "Da!"})";
  source.localeReplies["en-US"] = R"({"yes": "Yes!"})";
  int updated = 0;
  Manager().OnUpdated.Add([&] { ++updated; });
  auto first = Manager().UpdateFromServer("ru");
  // Started with no frame in between, so the first update is overtaken while still under way. It
  // must complete all the same, but leave the announcement to the second.
  auto second = Manager().UpdateFromServer("en-US");
  ASSERT_TRUE(frames_->WaitFor([&] { return first.IsCompleted() && second.IsCompleted(); }));
  // Extra frames, so that a late second announcement would be caught by the count.
  frames_->RunFrames(3);
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(Manager().GetString(LocalizeKeys::yes), "Yes!");
  Manager().SetDataSource(nullptr);
}

}  // namespace
