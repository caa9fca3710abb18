// The picture cell and today's banner built from the app's templates: every
// view they use is wired, and a cell shows a real preview on the menu
// canvas. With ZELVO_CELL_SHOTS set to a folder, the screen is also written
// there as a PNG.

#include <gtest/gtest.h>

#include <string>

#include "app/templates/app_templates.h"
#include "catalogue/image_info.h"
#include "core/app_paths_config.h"
#include "core/sprite_map.h"
#include "core/ui_widgets/button_pointer.h"
#include "engine/templates.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/daily_banner.h"
#include "menu/model_ui.h"
#include "tests/app/game_boot_support.h"
#include "tests/catalogue/pictures_support.h"
#include "works/work_data.h"

namespace {

class CellTemplates : public app_test::GameBoot {
 protected:
  CellTemplates() : GameBoot("zelvo-cells", "ZELVO_CELL_SHOTS") {}
};

TEST_F(CellTemplates, CellAndBannerAreWiredAndACellShowsItsPreview) {
  ASSERT_TRUE(BootForWindows());
  auto* canvas = engine::GameObject::Find(app::kMenuPhoneTemplate);
  ASSERT_TRUE(canvas);

  auto cellObject = engine::Instantiate(app::kModelCellTemplate, canvas->transform());
  ASSERT_TRUE(cellObject);
  auto* cell = cellObject->GetComponent<menu::ModelUI>();
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->rawImage && cell->_rawImagesMap && cell->_waiter && cell->_white && cell->_completed &&
              cell->_day && cell->_textNum && cell->m_bonusIcon && cell->m_idText && cell->m_pointer);
  EXPECT_EQ(cell->_rawImagesMap->_rawImages.size(), 9u);
  EXPECT_FALSE(cell->children.empty());

  auto bannerObject = engine::Instantiate(app::kDailyBannerTemplate, canvas->transform());
  ASSERT_TRUE(bannerObject);
  auto* banner = bannerObject->GetComponent<menu::DailyBanner>();
  ASSERT_TRUE(banner);
  EXPECT_TRUE(banner->_date && banner->_daily && banner->_preview && banner->_rawImagesMap &&
              banner->_loadingAnimation && banner->_buttonPointer);
  EXPECT_FALSE(banner->InLibrary);

  // A daily picture of the 17th with its preview on the device.
  const std::string key = "cellshot";
  catalogue_test::WriteText(std::filesystem::path(core::AppPathsConfig::DownloadsPath()) / (key + ".asi2"),
                            catalogue_test::Text(catalogue_test::Files().previewV2));
  auto info = catalogue::ImageInfo::CreateNew(catalogue_test::Record(key, 1));
  info->IsDaily = true;
  info->Day = 17;
  auto work = works::WorkData::CreateNew(key, true, "", nullptr, info);
  auto* rect = static_cast<engine::ui::RectTransform*>(cellObject->transform());
  rect->SetAnchoredPosition({-260, 200});
  auto bind = cell->SetWork(work, true, nullptr, true);
  (void)bind;
  EXPECT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return !cell->m_wait; }, 600));
  EXPECT_TRUE(cell->rawImage->texture());
  EXPECT_TRUE(cell->_completed->activeSelf());
  EXPECT_TRUE(cell->_day->activeSelf());
  EXPECT_EQ(cell->_textNum->text(), "17");
  Shot("cell_and_banner.png");
}

}  // namespace
