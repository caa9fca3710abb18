// The picture cell over real preview loads: rebinding while a load runs,
// refreshes that arrive during a load, retries of a missing preview, the
// badges, the impressions of the new page, and textures given back to the
// pools.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/image_info.h"
#include "core/app_data.h"
#include "core/sprite_map.h"
#include "core/textures_pools_controller.h"
#include "engine/render/texture.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/model_ui.h"
#include "tests/catalogue/pictures_support.h"
#include "works/work_data.h"

namespace menu_test {
namespace {

using catalogue::PreviewResultType;
using catalogue_test::Files;
using catalogue_test::Record;
using menu::ModelUI;
using works::WorkData;
using works::WorkDataPtr;

// A cell with every view the template gives it.
struct CellObjects {
  std::shared_ptr<engine::GameObject> root;
  ModelUI* cell = nullptr;
};

CellObjects MakeCell() {
  CellObjects out;
  out.root = engine::ui::CreateUIObject("Cell");
  auto* cell = out.root->AddComponent<ModelUI>();
  auto child = [&](const char* name) { return engine::ui::CreateUIObject(name, out.root->transform()); };
  auto preview = child("Preview");
  cell->rawImage = engine::Ref(preview->AddComponent<engine::ui::RawImage>());
  auto map = child("Map");
  auto* sprites = map->AddComponent<core::SpriteMap>();
  for (int i = 0; i < 9; ++i)
    sprites->_rawImages.push_back(engine::ui::CreateUIObject("Tile", map->transform())
                                      ->AddComponent<engine::ui::RawImage>());
  cell->_rawImagesMap = engine::Ref(sprites);
  cell->_waiter = engine::Ref(child("Waiter").get());
  cell->_white = engine::Ref(child("White").get());
  cell->_completed = engine::Ref(child("Completed").get());
  auto day = child("Day");
  cell->_textNum = engine::Ref(day->AddComponent<engine::ui::Text>());
  cell->_day = engine::Ref(day.get());
  cell->m_bonusIcon = engine::Ref(child("Bonus").get());
  // The badges start hidden, as in the template.
  for (auto* badge : {cell->_completed.get(), cell->_day.get(), cell->m_bonusIcon.get()}) badge->SetActive(false);
  out.cell = cell;
  return out;
}

class ModelUITest : public catalogue_test::PicturesTest {
 protected:
  void SetUp() override {
    PicturesTest::SetUp();
    MakeOnHost();
  }
  void TearDown() override {
    cell_ = {};
    PicturesTest::TearDown();
  }
  static WorkDataPtr Work(const std::string& key) {
    return WorkData::CreateNew(key, false, "", nullptr, catalogue::ImageInfo::CreateNew(Record(key, 1)));
  }
  void WithPreview(const std::string& key) { Put(key + ".asi2", Files().previewV2); }
  ModelUI& Cell() {
    if (!cell_.root) cell_ = MakeCell();
    return *cell_.cell;
  }
  void Bind(const WorkDataPtr& work, bool showNumber = false) {
    auto task = Cell().SetWork(work, showNumber, nullptr, true);
    (void)task;
  }
  bool Shown() {
    auto* image = Cell().rawImage.get();
    return !Cell().m_wait && image && image->texture() && image->gameObject()->activeSelf();
  }
  // Fake time runs on until the cell shows a preview, at most `seconds`.
  bool UntilShown(double seconds) { return Pump([&] { return Shown(); }, static_cast<std::int64_t>(seconds * 60)); }
  // Textures of the preview's size handed out by the pools and not back.
  static std::size_t HeldLike(const engine::Texture2D& texture) {
    auto* pool = core::TexturesPoolsController::FindPool(
        core::TexturesPoolsController::Key(texture.width(), texture.height(), texture.format()));
    return pool ? pool->ActiveCount() : 0;
  }

  CellObjects cell_;
};

TEST_F(ModelUITest, ARefreshDuringALoadRunsAfterItWithTheNewestBinding) {
  WithPreview("pic");
  // Nothing to load for "missing": its refresh waits to try again.
  Bind(Work("missing"));
  ASSERT_TRUE(Pump([&] { return Cell().m_loadMapAttemps < ModelUI::MAX_MAP_LOAD_ATTEMPS; }, 60));
  ASSERT_TRUE(Cell().IsReiniting());

  Bind(Work("pic"));
  ASSERT_TRUE(UntilShown(5));
  EXPECT_EQ(Cell().ImageID(), "pic");
  EXPECT_EQ(Cell().PreviewType(), PreviewResultType::PreviewV2);
  EXPECT_FALSE(Cell()._waiter->activeSelf());
  // Nothing runs on once it is shown.
  EXPECT_TRUE(Pump([&] { return !Cell().IsReiniting(); }, 5));
}

TEST_F(ModelUITest, RebindingWhileALoadRunsShowsOnlyTheNewPictureAndGivesTexturesBack) {
  WithPreview("old");
  WithPreview("new");
  {
    // The old picture's file read is held until the cell has been rebound.
    zelvo_test::PoolGate gate(app_->Pool());
    Bind(Work("old"));
    ASSERT_TRUE(frames_->RunUntil([&] { return Cell().IsReiniting(); }, 10));
    Bind(Work("new"));
  }
  ASSERT_TRUE(UntilShown(5));
  EXPECT_EQ(Cell().ImageID(), "new");
  EXPECT_TRUE(Pump([&] { return !Cell().IsReiniting(); }, 5));
  const auto texture = std::dynamic_pointer_cast<engine::Texture2D>(Cell().rawImage->texture());
  ASSERT_TRUE(texture);
  // The old picture's preview went back: only the shown one is out.
  EXPECT_EQ(HeldLike(*texture), 1u);

  // A cell out of view holds none.
  cell_.root->SetActive(false);
  EXPECT_EQ(HeldLike(*texture), 0u);
  EXPECT_FALSE(Cell().rawImage->texture());
  EXPECT_TRUE(Cell().m_wait);
  // Nor does it load one while away.
  Pump([] { return false; }, 60);
  EXPECT_EQ(HeldLike(*texture), 0u);

  cell_.root->SetActive(true);
  ASSERT_TRUE(UntilShown(5));
  EXPECT_EQ(HeldLike(*texture), 1u);
}

TEST_F(ModelUITest, ACellSwitchedOffWhileItLoadsHoldsNoPreview) {
  WithPreview("pic");
  {
    zelvo_test::PoolGate gate(app_->Pool());
    Bind(Work("pic"));
    ASSERT_TRUE(frames_->RunUntil([&] { return Cell().IsReiniting(); }, 10));
    Cell().Active(false);
  }
  Pump([] { return false; }, 60);
  EXPECT_FALSE(Cell().rawImage->texture());
  EXPECT_FALSE(Cell().IsReiniting());

  Cell().Active(true);
  ASSERT_TRUE(UntilShown(5));
}

TEST_F(ModelUITest, AMissingPreviewKeepsTheSpinnerAndIsTriedAgainEveryTwoSeconds) {
  Bind(Work("late"));
  // The first attempt and three retries 0.3 s apart, then the 2 s loop.
  EXPECT_FALSE(UntilShown(3));
  EXPECT_TRUE(Cell().m_wait);
  EXPECT_TRUE(Cell()._waiter->activeSelf());
  EXPECT_TRUE(Cell()._white->activeSelf());
  EXPECT_EQ(Cell().m_loadMapAttemps, 0);

  WithPreview("late");
  EXPECT_TRUE(UntilShown(2.5));
}

TEST_F(ModelUITest, BadgesFollowThePictureAndTheWork) {
  struct Case {
    const char* name;
    bool daily, bonus, completed, showNumber;
    bool dayShown, bonusShown, completedShown;
  };
  const Case cases[] = {
      {"plain", false, false, false, false, false, false, false},
      {"daily in the calendar", true, false, false, true, true, false, false},
      {"daily elsewhere", true, false, false, false, false, false, false},
      {"bonus", false, true, false, false, false, true, false},
      {"completed", false, false, true, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = std::string("k") + std::to_string(&c - cases);
    WithPreview(key);
    auto work = Work(key);
    work->ImageInfo->IsDaily = c.daily;
    work->ImageInfo->IsBonus = c.bonus;
    work->ImageInfo->Day = 17;
    if (c.completed) work->SetCompleted();
    Bind(work, c.showNumber);
    // The day number is hidden while the cell waits.
    EXPECT_FALSE(Cell()._day->activeSelf());
    ASSERT_TRUE(UntilShown(5));
    EXPECT_TRUE(Pump([&] { return !Cell().IsReiniting(); }, 5));
    EXPECT_EQ(Cell()._day->activeSelf(), c.dayShown);
    if (c.dayShown) {
      EXPECT_EQ(Cell()._textNum->text(), "17");
    }
    EXPECT_EQ(Cell().m_bonusIcon->activeSelf(), c.bonusShown);
    EXPECT_EQ(Cell()._completed->activeSelf(), c.completedShown);
  }
}

TEST_F(ModelUITest, CellsOfTheNewPageCountImpressionsOfOrdinaryPictures) {
  core::AppData::Init();
  for (const bool daily : {false, true}) {
    SCOPED_TRACE(daily ? "daily" : "ordinary");
    const std::string key = daily ? "day" : "ord";
    WithPreview(key);
    auto work = Work(key);
    work->ImageInfo->IsDaily = daily;
    Cell().SetModelsScroll(menu::ModelsScroll::Types::New);
    Bind(work);
    ASSERT_TRUE(UntilShown(5));
    EXPECT_TRUE(Pump([&] { return !Cell().IsReiniting(); }, 5));
    Cell().UpdateLoad(false);
    EXPECT_TRUE(Pump([&] { return !Cell().IsReiniting() && Shown(); }, 300));
    EXPECT_EQ(core::AppData::ImpressionCount(key), daily ? 0 : 2);
  }
  // Once the first click was sent the count stays.
  core::AppData::ImpressionSendSet("ord");
  Bind(Work("ord"));
  ASSERT_TRUE(UntilShown(5));
  EXPECT_TRUE(Pump([&] { return !Cell().IsReiniting(); }, 5));
  EXPECT_EQ(core::AppData::ImpressionCount("ord"), 2);
}

}  // namespace
}  // namespace menu_test
