#include "menu/daily_scroll.h"

#include "menu/month_container.h"
#include "menu/pair_ui.h"

namespace menu {

DailyScroll::DailyScroll() { m_type = Types::Daily; }
DailyScroll::~DailyScroll() = default;

void DailyScroll::Start() {}
void DailyScroll::OnDestroy() { ModelsScroll::OnDestroy(); }
void DailyScroll::SubscribeToEvents() { ModelsScroll::SubscribeToEvents(); }
void DailyScroll::UnsubscribeFromEvents() { ModelsScroll::UnsubscribeFromEvents(); }
void DailyScroll::OnDeleteImageHandler(std::string id) { ModelsScroll::OnDeleteImageHandler(std::move(id)); }
void DailyScroll::OnLoadLevelHandler(ModelUI* modelUI) { ModelsScroll::OnLoadLevelHandler(modelUI); }
engine::Task<void> DailyScroll::UpdateModelsUI(std::string, bool, bool, bool) { co_return; }
float DailyScroll::CheckForPreviousPosition() { return ModelsScroll::CheckForPreviousPosition(); }
void DailyScroll::OnScroll() {}

engine::Task<void> DailyScroll::UpdateList(float) { co_return; }
engine::Task<void> DailyScroll::PlaceElements() { co_return; }
void DailyScroll::MakeMap(const std::vector<catalogue::ImageInfoPtr>&) {}
void DailyScroll::RecalculatePositions() {}
void DailyScroll::OnToggleMonthHandler(int, bool) {}
void DailyScroll::CheckToday() {}
MonthContainer* DailyScroll::GetHeader() { return nullptr; }
void DailyScroll::FreeHeader(MonthContainer*) {}
PairUI* DailyScroll::GetPair() { return nullptr; }
void DailyScroll::FreePair(PairUI*) {}
void DailyScroll::FreeObj(DailyElement& element) { element.obj = nullptr; }
float DailyScroll::HeaderHeight() { return 0; }

DailyScroll::ContentSpace DailyScroll::Space() { return {}; }
DailyElement* DailyScroll::HeaderOf(const MonthInfoPtr&) { return nullptr; }
PageTabToggle::Months DailyScroll::CollapsedMonths() const { return {}; }
engine::Task<void> DailyScroll::CheckTodayAsync() { co_return; }
engine::Task<void> DailyScroll::RecycleAsync() { co_return; }
void DailyScroll::ReadLayout() {}
void DailyScroll::PlaceRow(PairUI*, float) {}

}  // namespace menu
