#include "menu/models_scroll.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/scheduler.h"
#include "engine/slots.h"
#include "menu/page_tab_toggle.h"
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

ModelsScroll::~ModelsScroll() { UnregisterGrid(this); }

engine::Task<void> ModelsScroll::UpdateModelsUI(std::string, bool, bool, bool) { co_return; }

void ModelsScroll::Awake() {
  RegisterGrid(this, [this] { return IsInited(); });
}

void ModelsScroll::OnDestroy() { UnregisterGrid(this); }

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
