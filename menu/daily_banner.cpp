/*
 * Defines DailyBanner with handlers that leave its state untouched and tasks that finish without
 * waiting, with null, false or no value. The piece with an effect is the deletion event, which
 * lives in a slot of the engine's World.
 */
#include "menu/daily_banner.h"

#include "engine/slots.h"

namespace menu {
namespace {

struct BannerEvents {
  engine::Event<std::string> deleteImage;
};

}  // namespace

engine::Task<works::WorkDataPtr> GetTodayWork(engine::Handle<engine::Component>) { co_return nullptr; }

// Subscribers and raisers must share one event, so it is handed out by reference; a copy would
// keep listeners of its own.
engine::Event<std::string>& DailyBanner::OnDeleteImage() { return engine::World().Get<BannerEvents>().deleteImage; }

DailyBanner::DailyBanner() = default;
DailyBanner::~DailyBanner() = default;

void DailyBanner::UpdateData(bool) {}
void DailyBanner::CheckToday() {}
void DailyBanner::UpdateTexts() {}
void DailyBanner::UnloadTextures() {}
engine::Task<bool> DailyBanner::LoadLevel() { co_return false; }
void DailyBanner::OnAppPaused(bool) {}
void DailyBanner::DataOnImagesUpdated() {}
void DailyBanner::OnUpdatedWorkHandler(const std::string&) {}
void DailyBanner::OnDeleteImageModelUIHandler(const std::string&) {}
void DailyBanner::OnDeleteHandler(const std::string&) {}
void DailyBanner::LongTapCallback() {}
void DailyBanner::DeleteImageCallback() {}
engine::Task<void> DailyBanner::RestartImageCallback() { co_return; }
void DailyBanner::PrepareLoading() {}
void DailyBanner::EndLoading() {}
void DailyBanner::Start() {}
void DailyBanner::OnEnable() {}
void DailyBanner::OnDestroy() {}

}  // namespace menu
