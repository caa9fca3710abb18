#include "menu/models_scroll.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/scheduler.h"
#include "engine/slots.h"
#include "menu/page_tab_toggle.h"
#include "works/work_data.h"
#include "shell/main_manager.h"

namespace menu {
namespace {

struct Grid {
  engine::Handle<engine::Component> owner;
  std::function<bool()> isInited;
};

// The current App's grids and initial-wait mark.
struct Registry {
  std::vector<Grid> grids;
  bool initialWaitEnded = false;
};
Registry& TheRegistry() { return engine::World().Get<Registry>(); }
std::vector<Grid>& Grids() { return TheRegistry().grids; }
bool& InitialWaitFlag() { return TheRegistry().initialWaitEnded; }

bool AllInited() {
  auto& grids = Grids();
  std::erase_if(grids, [](const Grid& g) { return !engine::Alive(g.owner); });
  return std::all_of(grids.begin(), grids.end(), [](const Grid& g) { return !g.isInited || g.isInited(); });
}

}  // namespace

ModelsScroll::ModelsScroll() = default;
ModelsScroll::~ModelsScroll() { UnregisterGrid(this); }

void ModelsScroll::SubscribeToEvents() {}
void ModelsScroll::UnsubscribeFromEvents() { m_subscriptions.Clear(); }
void ModelsScroll::OnDeleteImageHandler(std::string) {}
void ModelsScroll::OnLoadLevelHandler(ModelUI*) {}
engine::Task<void> ModelsScroll::UpdateModelsUI(std::string, bool, bool, bool) { co_return; }
float ModelsScroll::CheckForPreviousPosition() { return 1; }
void ModelsScroll::OnScroll() {}

void ModelsScroll::ScrollToTop() {}
void ModelsScroll::OnToggle(float) {}
IFilter* ModelsScroll::Filter() { return nullptr; }
PivotScrollView* ModelsScroll::PivotScroll() { return nullptr; }
engine::Vector2 ModelsScroll::ContentAnchoredPosition() { return {}; }
void ModelsScroll::SetContentAnchoredPosition(engine::Vector2) {}
int ModelsScroll::ModelsNumberInPair() { return 2; }
float ModelsScroll::Ratio() { return 1; }
const char* ModelsScroll::PairTemplateName() { return kPairPhoneTemplate; }
std::vector<ModelsScroll*> ModelsScroll::Scrolls() { return {}; }

void ModelsScroll::Awake() {
  RegisterGrid(this, [this] { return IsInited(); });
}
void ModelsScroll::OnEnable() {}
void ModelsScroll::Start() {}
void ModelsScroll::OnDestroy() { UnregisterGrid(this); }

engine::Task<void> ModelsScroll::UpdateScroll() { co_return; }
engine::Task<void> ModelsScroll::UpdateList(float, bool) { co_return; }
engine::Task<void> ModelsScroll::InitImages(const std::vector<std::shared_ptr<catalogue::ImageInfo>>*, float) { co_return; }
engine::Task<void> ModelsScroll::SetPair(int, int, bool) { co_return; }
engine::Task<std::shared_ptr<works::WorkData>> ModelsScroll::GetWorkData(int) { co_return nullptr; }
void ModelsScroll::InstantiatePairs() {}
void ModelsScroll::PlacePair(PairUI*, int) {}
float ModelsScroll::ContentHeight(int) const { return 0; }
int ModelsScroll::RowCount() const { return 0; }
bool ModelsScroll::IsNeedTop() { return false; }
bool ModelsScroll::IsNeedBottom() { return false; }
void ModelsScroll::Decrement(bool) {}
void ModelsScroll::Increment(bool) {}
void ModelsScroll::DecPair() {}
void ModelsScroll::IncPair() {}
void ModelsScroll::OnScrollHandler(engine::Vector2) {}
engine::Task<void> ModelsScroll::DataManagerOnImagesUpdated() { co_return; }
void ModelsScroll::DataManagerOnBonusImagesUpdated() {}
void ModelsScroll::UpdateListForCloud() {}
engine::Task<void> ModelsScroll::OnChangeHideHandler() { co_return; }
engine::Task<void> ModelsScroll::ScrollToTopTask() { co_return; }

void ModelsScroll::RegisterGrid(engine::Component* owner, std::function<bool()> isInited) {
  if (!owner) return;
  UnregisterGrid(owner);
  Grids().push_back({engine::Ref(owner), std::move(isInited)});
}

void ModelsScroll::UnregisterGrid(const engine::Component* owner) {
  std::erase_if(Grids(), [owner](const Grid& g) { return g.owner == owner; });
}

bool ModelsScroll::InitialWaitEnded() { return InitialWaitFlag(); }

engine::Task<void> ModelsScroll::WaitAllInit() {
  InitialWaitFlag() = true;
  if (auto* tabs = PageTabToggle::MenuTabs()) tabs->EndWait = true;
  while (shell::MainManager::Instance() && !AllInited()) {
    co_await engine::Seconds(0.15f);
  }
}

}  // namespace menu
