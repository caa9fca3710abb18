// Today's picture banner over a catalogue with a picture dated today: what
// it shows, when it reloads, deletions, and the one update that may wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "catalogue/images_info.h"
#include "core/sprite_map.h"
#include "engine/log.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/daily_banner.h"
#include "menu/model_ui.h"
#include "tests/catalogue/pictures_support.h"
#include "works/saved_works_list.h"

namespace menu_test {
namespace {

using catalogue_test::Files;
using catalogue_test::Record;
using menu::DailyBanner;

class DailyBannerTest : public catalogue_test::PicturesTest {
 protected:
  void SetUp() override {
    PicturesTest::SetUp();
    const core::DateTime today = core::DateTime::Today();
    catalogue::ImagesInfo::ImageList list;
    // The number counts days back from today: 1 dates "earlier" yesterday, 0 dates the other one
    // today. The older picture is listed first, so its place in the list does not make it today's.
    for (const auto& [key, days] : {std::pair{"earlier", 1}, std::pair{"today", 0}}) {
      auto info = catalogue::ImageInfo::CreateNew(Record(key, 10));
      const core::DateTime date{today.ticks - days * core::TimeSpan::TicksPerDay, today.kind};
      info->IsDaily = true;
      info->Year = date.Year();
      info->Month = date.Month();
      info->Day = date.Day();
      list.Images.push_back(info);
    }
    SaveRecord(assetsDir() / "image_list.bin", list);
    Put("today.asi2", Files().previewV2);
    auto& data = MakeOnHost();
    Run(data.Init());
    index_ = std::make_shared<works::SavedWorksList>();
    Run(index_->Init());
  }
  void TearDown() override {
    // The banner is let go first, while the works index and the base fixture are still there.
    root_.reset();
    index_.reset();
    PicturesTest::TearDown();
  }
  // Builds the banner on the first call and hands back the same one later, so the first poll of
  // Shown() is what creates it. The references are filled right after AddComponent, before another
  // frame is pumped.
  DailyBanner& Banner() {
    if (root_) return *root_->GetComponent<DailyBanner>();
    root_ = engine::ui::CreateUIObject("Banner");
    auto* banner = root_->AddComponent<DailyBanner>();
    auto child = [&](const char* name) { return engine::ui::CreateUIObject(name, root_->transform()); };
    banner->_daily = engine::Ref(child("Daily")->AddComponent<engine::ui::Text>());
    banner->_date = engine::Ref(child("Date")->AddComponent<engine::ui::Text>());
    banner->_preview = engine::Ref(child("Preview")->AddComponent<engine::ui::RawImage>());
    banner->_rawImagesMap = engine::Ref(child("Map")->AddComponent<core::SpriteMap>());
    banner->_loadingAnimation = engine::Ref(child("Spinner").get());
    return *banner;
  }
  // A load counts as finished only when three signs agree: the flag is down, the preview has a
  // texture and the spinner is off.
  bool Shown() {
    auto& banner = Banner();
    return !banner.IsLoading && banner._preview->texture() && !banner._loadingAnimation->activeSelf();
  }
  // Counts exact matches only. Loads are seen through their log lines, so the tests take a count
  // first and compare later ones with it.
  std::size_t Logged(const std::string& text) const {
    const auto entries = log_.Entries();
    return std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.message == text; });
  }

  engine::LogCapture log_;
  std::shared_ptr<works::SavedWorksList> index_;
  std::shared_ptr<engine::GameObject> root_;
};

TEST_F(DailyBannerTest, ShowsTodaysPictureAndReloadsItOnlyWhenForced) {
  ASSERT_TRUE(Pump([&] { return Shown(); }, 600));
  auto& banner = Banner();
  ASSERT_TRUE(banner.m_todayWork);
  EXPECT_EQ(banner.m_todayWork->ImageID, "today");
  EXPECT_EQ(banner._daily->text().back(), ',');
  // The leading space matters: on the 5th the text must end in " 5", and one ending in "15" does
  // not pass.
  const std::string day = " " + std::to_string(core::DateTime::Now().Day());
  EXPECT_TRUE(banner._date->text().ends_with(day)) << banner._date->text();
  const std::size_t loads = Logged("UpdateData End");

  // The same work: only the spinner goes.
  banner.UpdateData(false);
  ASSERT_TRUE(Pump([&] { return Shown(); }, 600));
  EXPECT_EQ(Logged("UpdateData End"), loads);

  // A new day's forced update loads the preview again.
  banner.UpdateData(true);
  // The log count proves the second load, as a texture alone could be left from the first.
  ASSERT_TRUE(Pump([&] { return Shown() && Logged("UpdateData End") == loads + 1; }, 600));
}

// The two events differ: the one from a cell acts only on the key of today's work and loads
// nothing, while the banner's own reloads whatever key it carries.
TEST_F(DailyBannerTest, ADeletionFromACellDropsTheWorkAndOneFromABannerReloads) {
  ASSERT_TRUE(Pump([&] { return Shown(); }, 600));
  auto& banner = Banner();
  const std::size_t starts = Logged("UpdateData Start");

  menu::ModelUI::OnDeleteImage().Invoke("earlier");
  EXPECT_TRUE(banner.m_todayWork);
  menu::ModelUI::OnDeleteImage().Invoke("today");
  EXPECT_FALSE(banner.m_todayWork);
  // A condition that is never true uses up the whole budget of 30, so a reload that started late
  // would still show in the count.
  Pump([] { return false; }, 30);
  EXPECT_EQ(Logged("UpdateData Start"), starts);

  DailyBanner::OnDeleteImage().Invoke("anything");
  ASSERT_TRUE(Pump([&] { return Shown() && banner.m_todayWork; }, 600));
  EXPECT_EQ(Logged("UpdateData Start"), starts + 1);
}

// Of three forced calls in a row the first runs, the second sets m_waitingLoading and the third
// finds that place taken. Two loads therefore end, not three.
TEST_F(DailyBannerTest, OneUpdateRunsOneWaitsAndMoreAreDropped) {
  ASSERT_TRUE(Pump([&] { return Shown(); }, 600));
  auto& banner = Banner();
  const std::size_t loads = Logged("UpdateData End");
  banner.UpdateData(true);
  banner.UpdateData(true);
  EXPECT_TRUE(banner.IsLoading);
  EXPECT_TRUE(banner.m_waitingLoading);
  banner.UpdateData(true);
  ASSERT_TRUE(Pump([&] { return Shown() && !banner.m_waitingLoading; }, 600));
  // Waits on after the second load, so that a third one would be counted too.
  Pump([] { return false; }, 30);
  EXPECT_EQ(Logged("UpdateData End"), loads + 2);
}

}  // namespace
}  // namespace menu_test
