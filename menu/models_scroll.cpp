/*
 * Shows a long list of pictures through a small ring of reused rows that are moved and refilled as
 * the view scrolls. A refresh runs from UpdateModelsUI through UpdateList, which fetches and
 * filters the catalogue, to InitImages, which sizes the content, lays the ring out from list row 0
 * and has SetPair look up each cell's work by key. After that, scroll events reach ScrollPass,
 * which shifts rows from one end of the ring to the other. The steps are coroutines, so
 * single-flight flags keep two runs of a step from overlapping, and the owner is tested again
 * after a wait. A shared registry lets start-up code wait for the grids' first lists.
 */
#include "menu/models_scroll.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

#include "catalogue/data_manager.h"
#include "catalogue/image_info.h"
#include "catalogue/images_info.h"
#include "core/app_data.h"
#include "core/ddebug.h"
#include "core/device_tools.h"
#include "core/system_extends.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/templates.h"
#include "engine/time.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "menu/daily_banner.h"
#include "menu/model_ui.h"
#include "menu/page_tab_toggle.h"
#include "menu/pair_ui.h"
#include "menu/pivot_scroll_view.h"
#include "menu/work_filters.h"
#include "platform/event_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"
#include "works/work_data.h"

namespace menu {
namespace {

// One registration for the initial wait. An empty isInited counts as ready, so such an entry does
// not hold the wait.
struct Grid {
  engine::Handle<engine::Component> owner;
  std::function<bool()> isInited;
};

// The current App's grids, its ModelsScrolls, the initial-wait mark and the
// row template's ratio.
struct Registry {
  std::vector<Grid> grids;
  std::vector<engine::Handle<ModelsScroll>> scrolls;
  bool initialWaitEnded = false;
  // The lowest float stands for "not read yet"; any value of 0 or less makes the next
  // InstantiatePairs read the template.
  float ratio = std::numeric_limits<float>::lowest();
};
Registry& TheRegistry() { return engine::World().Get<Registry>(); }
std::vector<Grid>& Grids() { return TheRegistry().grids; }
bool& InitialWaitFlag() { return TheRegistry().initialWaitEnded; }

bool AllInited() {
  auto& grids = Grids();
  // Dead owners go first, because the test below dereferences the owner of each entry that is
  // left.
  std::erase_if(grids, [](const Grid& g) { return !engine::Alive(g.owner); });
  // A grid hidden by its tab before its first list (its pages are switched
  // while the menu is built) fills when it is shown; it does not hold the wait.
  return std::all_of(grids.begin(), grids.end(),
                     [](const Grid& g) { return !g.isInited || !g.owner->isActiveAndEnabled() || g.isInited(); });
}

// Clears a single-flight flag of a grid when the operation ends, however it
// ends (done, failed, or its coroutine dropped with its owner).
class FlagGuard {
 public:
  // Takes a pointer to member, so one class serves all the flags. Build it only after testing the
  // flag, since the constructor sets it without looking at its old value.
  FlagGuard(engine::Handle<ModelsScroll> owner, bool ModelsScroll::*flag) : m_owner(std::move(owner)), m_flag(flag) {
    if (auto* o = m_owner.get()) o->*m_flag = true;
  }
  // The coroutine frame may be dropped after its grid has gone, so the flag is reached through the
  // handle and skipped when that gives null.
  ~FlagGuard() {
    if (auto* o = m_owner.get()) o->*m_flag = false;
  }
  // A copy would clear the flag when the first of the two died, while the operation was still
  // running.
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  engine::Handle<ModelsScroll> m_owner;
  bool ModelsScroll::*m_flag;
};

// Waits a frame at a time while the flag is set; false when the grid went.
engine::Task<bool> WaitFlag(engine::Handle<ModelsScroll> self, bool ModelsScroll::*flag) {
  while (engine::Alive(self) && self.get()->*flag) co_await engine::NextFrame();
  co_return engine::Alive(self);
}

// How often an absent catalogue is asked for, 0.1 s apart.
constexpr int kCatalogueAttempts = 50;
// The last attempt does not wait, so the pauses add up to at most 49 x 0.1 = 4.9 s, plus the time
// the requests take.
constexpr float kCatalogueRetrySeconds = 0.1f;

// The world height of a rectangle's top (or bottom) edge.
float EdgeY(engine::ui::RectTransform* rect, bool top) {
  // Corner 0 is the lower left and corner 1 the upper left, so their y values are the two edges.
  // World y grows upwards.
  engine::Vector3 corners[4];
  rect->GetWorldCorners(corners);
  return top ? corners[1].y : corners[0].y;
}

}  // namespace

ModelsScroll::ModelsScroll() = default;
// OnDestroy removes the same entry; a second removal finds nothing. The registered callback holds
// a raw this, so the entry must not outlive the object.
ModelsScroll::~ModelsScroll() { UnregisterGrid(this); }

// ---- registry ----

void ModelsScroll::RegisterGrid(engine::Component* owner, std::function<bool()> isInited) {
  if (!owner) return;
  // Registering the same owner again replaces its entry, so an owner has at most one.
  UnregisterGrid(owner);
  Grids().push_back({engine::Ref(owner), std::move(isInited)});
}

void ModelsScroll::UnregisterGrid(const engine::Component* owner) {
  std::erase_if(Grids(), [owner](const Grid& g) { return g.owner == owner; });
}

// The result holds plain pointers. Use them at once and do not keep them across a wait, during
// which a grid may be destroyed.
std::vector<ModelsScroll*> ModelsScroll::Scrolls() {
  auto& scrolls = TheRegistry().scrolls;
  std::erase_if(scrolls, [](const engine::Handle<ModelsScroll>& s) { return !engine::Alive(s); });
  std::vector<ModelsScroll*> out;
  for (const auto& s : scrolls) out.push_back(s.get());
  return out;
}

bool ModelsScroll::InitialWaitEnded() { return InitialWaitFlag(); }

engine::Task<void> ModelsScroll::WaitAllInit() {
  InitialWaitFlag() = true;
  if (auto* tabs = PageTabToggle::MenuTabs()) tabs->EndWait = true;
  while (shell::MainManager::Instance() && !AllInited()) {
    co_await engine::Seconds(0.15f);
  }
}

// ---- layout values ----

int ModelsScroll::ModelsNumberInPair() { return core::DeviceTools::IsTablet() ? 3 : 2; }

// Gives 1 until some grid has built its first row, because that is when the template's ratio is
// read.
float ModelsScroll::Ratio() {
  const float r = TheRegistry().ratio;
  return r > 0 ? r : 1.0f;
}

const char* ModelsScroll::PairTemplateName() {
  return core::DeviceTools::IsTablet() ? kPairTabletTemplate : kPairPhoneTemplate;
}

IFilter* ModelsScroll::Filter() {
  // The filter is chosen once and kept, so m_type has to be set before the first call; a later
  // change of type does not replace it.
  if (!m_filter) m_filter = Filters::GetFilterForType(m_type);
  return m_filter.get();
}

PivotScrollView* ModelsScroll::PivotScroll() {
  if (!m_scroll) m_scroll = GetComponent<PivotScrollView>();
  return m_scroll.get();
}

engine::Vector2 ModelsScroll::ContentAnchoredPosition() {
  auto* scroll = PivotScroll();
  auto* content = scroll ? scroll->content() : nullptr;
  return content ? content->anchoredPosition() : engine::Vector2{};
}

void ModelsScroll::SetContentAnchoredPosition(engine::Vector2 position) {
  auto* scroll = PivotScroll();
  if (auto* content = scroll ? scroll->content() : nullptr) content->SetAnchoredPosition(position);
}

// Rounds up so that a partly filled last row counts: 7 pictures at 3 per row give (7 + 2) / 3 = 3
// rows. The -1 of a grid without a list gives 0.
int ModelsScroll::RowCount() const {
  if (m_imagesCount <= 0) return 0;
  const int perRow = ModelsNumberInPair();
  return (m_imagesCount + perRow - 1) / perRow;
}

// With a banner of 100, cells of 200 and 3 rows the height is 100 + 600 + 6 = 706.
float ModelsScroll::ContentHeight(int rowCount) const { return m_bannerSize + m_cell * static_cast<float>(rowCount) + 6; }

// Records the row's place in m_row, which ScrollPass later compares with m_filledRow. The offset
// is negative because rows hang from the top of the content: banner 100, cell 200 and row 2 give y
// = -500.
void ModelsScroll::PlacePair(PairUI* pair, int row) {
  if (!pair) return;
  pair->m_row = row;
  if (auto* rect = pair->rect()) rect->SetAnchoredPosition({0, -(m_bannerSize + m_cell * static_cast<float>(row))});
}

// ---- lifecycle ----

void ModelsScroll::Awake() {
  // IsInited is virtual, so a derived grid's own answer is the one that counts.
  RegisterGrid(this, [this] { return IsInited(); });
  TheRegistry().scrolls.push_back(engine::Ref(this));
}

// Each time the grid is shown it is refreshed. This may begin before Start has built the rows;
// InitImages then waits for them.
void ModelsScroll::OnEnable() { StartTask(UpdateScroll()); }

void ModelsScroll::Start() {
  SubscribeToEvents();
  // The root canvas supplies the world heights of the screen's top and bottom, against which
  // IsNeedTop and IsNeedBottom test the rows. They are read once here, not on each scroll.
  if (auto* canvas = GetComponentInParent<engine::ui::Canvas>(true)) {
    auto* root = canvas->rootCanvas();
    if (auto* rect = engine::ui::RectTransform::Of((root ? root : canvas)->transform())) {
      rect->GetWorldCorners(m_corners.data());
      m_top = m_corners[1].y;
      m_bottom = m_corners[0].y;
    }
  }
  InstantiatePairs();
}

void ModelsScroll::OnDestroy() {
  UnregisterGrid(this);
  auto& scrolls = TheRegistry().scrolls;
  std::erase_if(scrolls, [this](const engine::Handle<ModelsScroll>& s) { return s == this; });
  UnsubscribeFromEvents();
}

// Builds the ring in two steps: one row first, to learn the template's ratio and from it the cell
// height, then as many more as the canvas height needs. Content 1000 wide with ratio 2 gives cells
// of 500; a canvas 1800 high then needs ceil(3.6) + 1 = 5 rows. The extra row covers the screen
// while two rows are partly visible.
void ModelsScroll::InstantiatePairs() {
  auto* scroll = PivotScroll();
  auto* content = scroll ? scroll->content() : nullptr;
  if (!content) {
    core::DDebug::LogError("ModelsScroll: no scroll view with a content on " + gameObject()->name());
    return;
  }
  float canvasHeight = 0;
  if (auto* canvas = GetComponentInParent<engine::ui::Canvas>(true)) {
    auto* root = canvas->rootCanvas();
    if (auto* rect = engine::ui::RectTransform::Of((root ? root : canvas)->transform())) canvasHeight = rect->rect().height;
  }
  auto make = [&](int i) -> PairUI* {
    auto row = engine::Instantiate(PairTemplateName(), content);
    auto* pair = row ? row->GetComponent<PairUI>() : nullptr;
    // A template without a PairUI is destroyed again and null returned, so _pairs holds only
    // usable rows.
    if (!pair) {
      core::DDebug::LogError(std::string("ModelsScroll: the row template ") + PairTemplateName() + " has no row");
      if (row) engine::Destroy(row.get());
      return nullptr;
    }
    row->SetName("Pair" + std::to_string(i));
    if (auto* rect = pair->rect()) {
      // The row is stretched across the content's width and pinned by its top edge. PlacePair's
      // offsets and the {0, m_cell} size deltas depend on this.
      rect->SetAnchors({0, 1}, {1, 1});
      rect->SetPivot({0.5f, 1});
    }
    for (const auto& cell : pair->models())
      if (auto* c = cell.get()) c->SetModelsScroll(m_type);
    // Rows start hidden; InitImages switches on those that fall inside the list.
    row->SetActive(false);
    _pairs.push_back(engine::Ref(pair));
    return pair;
  };
  auto* first = make(0);
  if (!first) return;
  // The ratio is shared: the first grid to arrive reads it and later grids reuse it.
  auto& ratio = TheRegistry().ratio;
  if (ratio <= 0) {
    auto* fitter = first->GetComponent<engine::ui::AspectRatioFitter>();
    ratio = fitter ? fitter->aspectRatio() : 1.0f;
    // Written as a negated test so that NaN is replaced as well as zero and negative values.
    if (!(ratio > 0)) ratio = 1.0f;
  }
  m_cell = content->rect().width / Ratio();
  // Keeps the division below away from zero and NaN. With the fallback of 1 the row count would
  // equal the canvas height, which is why it is clamped to 64.
  if (!(m_cell >= 1)) {
    core::DDebug::LogError("ModelsScroll: the content of " + gameObject()->name() + " has no width");
    m_cell = 1;
  }
  // Only the first row exists at this point; the others get their height in the loop below.
  for (const auto& p : _pairs)
    if (auto* rect = p->rect()) rect->SetSizeDelta({0, m_cell});
  m_dinamicPairCount = static_cast<int>(std::ceil(canvasHeight / m_cell)) + 1;
  m_dinamicPairCount = std::clamp(m_dinamicPairCount, 1, 64);
  for (int i = 1; i < m_dinamicPairCount; ++i) {
    auto* pair = make(i);
    if (!pair) break;
    if (auto* rect = pair->rect()) rect->SetSizeDelta({0, m_cell});
  }
  // Making a row can fail and end the loop early, so the count is taken from the rows that exist.
  m_dinamicPairCount = static_cast<int>(_pairs.size());
}

// ---- events ----

void ModelsScroll::SubscribeToEvents() {
  auto self = engine::Ref(this);
  if (auto works = works::SavedWorksList::Instance())
    m_subscriptions += works->OnWorksUpdated.Subscribe([this] { StartTask(DataManagerOnImagesUpdated()); });
  if (auto* data = catalogue::DataManager::Instance())
    m_subscriptions += data->OnBonusImagesUpdated.Subscribe([this] { DataManagerOnBonusImagesUpdated(); });
  m_subscriptions += works::CloudManager::OnUpdated().Subscribe([this] { UpdateListForCloud(); });
  m_subscriptions += ModelUI::OnBeforeLoadLevel().Subscribe([this](ModelUI* cell) { OnLoadLevelHandler(cell); });
  m_subscriptions += ModelUI::OnDeleteImage().Subscribe([this](std::string id) { OnDeleteImageHandler(std::move(id)); });
  m_subscriptions += DailyBanner::OnDeleteImage().Subscribe([this](std::string id) { OnDeleteImageHandler(std::move(id)); });
  m_subscriptions += core::AppData::OnChangedHide().Subscribe([this] { StartTask(OnChangeHideHandler()); });
  if (auto* scroll = PivotScroll())
    m_subscriptions += scroll->onValueChanged.Subscribe([this](engine::Vector2 v) { OnScrollHandler(v); });
}

// The handlers capture a raw this, so the subscriptions must be dropped before the component goes;
// OnDestroy calls this.
void ModelsScroll::UnsubscribeFromEvents() { m_subscriptions.Clear(); }

void ModelsScroll::OnLoadLevelHandler(ModelUI* modelUI) {
  if (!modelUI || IsDestroyed()) return;
  auto* scroll = PivotScroll();
  // Only the grid that contains the tapped cell saves its position. It is saved under the object's
  // name, which CheckForPreviousPosition compares, so two grids with the same name would share it.
  if (m_rememberScrollPosition && scroll && modelUI->transform()->IsChildOf(transform())) {
    PageTabToggle::lastVerticalNormalizedScroll = scroll->verticalNormalizedPosition();
    PageTabToggle::lastContainerName = gameObject()->name();
  }
  const auto& work = modelUI->Work();
  const auto& info = work ? work->ImageInfo : nullptr;
  if (!isActiveAndEnabled() || m_type != Types::New || !info || info->IsDaily || info->IsBonus) return;
  // The event goes out at most once for a key: ImpressionSendSet marks it before the sending, and
  // a marked key stops here.
  if (core::AppData::ImpressionSend(info->Key)) return;
  std::string categories;
  // Joins the names with a comma and a space; a picture without categories is reported as "none".
  if (info->Categories)
    for (const auto& c : *info->Categories) categories += (categories.empty() ? "" : ", ") + c;
  if (categories.empty()) categories = "none";
  platform::EventArgs args;
  args.Add("picture_id", info->Key);
  args.Add("impressions", std::to_string(core::AppData::ImpressionCount(info->Key)));
  args.Add("type", "free");
  args.Add("category", categories);
  args.Add("date", info->GetRealDate().ToString("dd.MM.yyyy"));
  core::AppData::ImpressionSendSet(info->Key);
  platform::EventManager::SendEvent(platform::EventToken::picture_first_click, std::move(args));
}

void ModelsScroll::OnDeleteImageHandler(std::string id) {
  // On these two pages the works themselves make up the list, so a deletion reloads it. Other
  // pages normally refresh just the cell with that id.
  if (m_type == Types::MyWorks || m_type == Types::InProgress) {
    StartTask(UpdateModelsUI(id, true, false, true));
    return;
  }
  // Read before the move: the order in which arguments are evaluated is not fixed, so id could
  // already be empty inside the call.
  const bool empty = id.empty();
  // An empty id refreshes every cell of an active grid. The list itself is reloaded only for a
  // hidden grid whose last update ran with completed pictures hidden.
  StartTask(UpdateModelsUI(std::move(id), empty, true, !isActiveAndEnabled() && m_savedHideCompleted));
}

engine::Task<void> ModelsScroll::DataManagerOnImagesUpdated() {
  // A hidden grid is only marked stale while the new-images button is showing. Its next OnEnable
  // runs UpdateScroll, which sees m_initialized false and reloads.
  if (!shell::SceneTools::IsButtonNewImagesShow || isActiveAndEnabled()) {
    co_await UpdateModelsUI("", true, false, true);
  } else {
    m_initialized = false;
  }
}

void ModelsScroll::DataManagerOnBonusImagesUpdated() { StartTask(UpdateModelsUI("", true, false, true)); }

void ModelsScroll::UpdateListForCloud() { StartTask(UpdateModelsUI("", true, true, true)); }

engine::Task<void> ModelsScroll::OnChangeHideHandler() {
  if (m_type != Types::New && m_type != Types::Popular && m_type != Types::Bonus) co_return;
  // While one change is waiting for the windows to close, further ones are dropped. Nothing is
  // lost, as UpdateScroll reads the setting afresh after the wait.
  if (core::AppData::HideCompleted() == m_savedHideCompleted || m_changedHide) co_return;
  auto self = engine::Ref(this);
  FlagGuard guard(self, &ModelsScroll::m_changedHide);
  auto noWindow = [] {
    auto* windows = shell::WindowsManager::Instance();
    return !windows || !windows->IsHasOpened();
  };
  co_await engine::Until(noWindow);
  if (!engine::Alive(self)) co_return;
  co_await UpdateScroll();
}

// ---- updates ----

engine::Task<void> ModelsScroll::UpdateScroll() {
  auto self = engine::Ref(this);
  // Both values are worked out before the update, because UpdateList sets m_initialized. The
  // remembered position is thus used only for a first or stale list, not each time the tab is
  // shown.
  const bool withUpdateList = core::AppData::HideCompleted() != m_savedHideCompleted || !m_initialized;
  const bool rememberPos = m_rememberScrollPosition && !m_initialized;
  co_await UpdateModelsUI("", true, rememberPos, withUpdateList);
  if (!engine::Alive(self)) co_return;
  m_savedHideCompleted = core::AppData::HideCompleted();
  if (!_pairs.empty()) OnScroll();
}

engine::Task<void> ModelsScroll::UpdateModelsUI(std::string id, bool updateModels, bool rememberPos,
                                                bool withUpdateList) {
  auto self = engine::Ref(this);
  // The test has to come before the guard: a guard built first would set this very flag, and the
  // call would wait for itself.
  if (m_updateModels) {
    co_await WaitFlag(self, &ModelsScroll::m_updateModels);
    co_return;
  }
  FlagGuard guard(self, &ModelsScroll::m_updateModels);
  try {
    auto* scroll = PivotScroll();
    // A grid without a list yet starts at the top.
    const float p = rememberPos                       ? CheckForPreviousPosition()
                    : (scroll && m_imagesCount >= 0) ? scroll->verticalNormalizedPosition()
                                                     : 1.0f;
    if (withUpdateList) {
      co_await UpdateList(p, true);
      if (!engine::Alive(self)) co_return;
    }
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
    // Read after the waits, since the player may have changed tabs in the meantime.
    const bool active = isActiveAndEnabled();
    for (const auto& pair : _pairs) {
      if (!pair) continue;
      for (const auto& handle : pair->models()) {
        auto* cell = handle.get();
        if (!cell || !cell->Work()) continue;
        const std::string key = cell->ImageID();
        // The named cell and those updated from the cloud get Reinit(true) even on a hidden grid.
        // The rest get Reinit(false), and only when updateModels is set and the grid is active.
        if (key == id || works::CloudManager::IsUpdatedId(key)) {
          cell->m_loadMapAttemps = ModelUI::MAX_MAP_LOAD_ATTEMPS;
          ++cell->m_callCount;
          cell->Reinit(true);
        } else if (updateModels && active) {
          cell->m_loadMapAttemps = ModelUI::MAX_MAP_LOAD_ATTEMPS;
          ++cell->m_callCount;
          cell->Reinit(false);
        }
      }
    }
    scroll = PivotScroll();
    // Raised by hand, as the position may not have changed: OnScrollHandler then runs a recycling
    // pass over the new layout.
    if (active && scroll) scroll->onValueChanged.Invoke(scroll->normalizedPosition());
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("ModelsScroll.UpdateModelsUI error ") + e.what());
  }
}

engine::Task<void> ModelsScroll::UpdateList(float p, bool reloadList) {
  auto self = engine::Ref(this);
  // This flag is separate from m_updateModels because UpdateModelsUI calls here while holding its
  // own, and OnToggleTask calls here directly.
  if (m_updatingLists) {
    co_await WaitFlag(self, &ModelsScroll::m_updatingLists);
    co_return;
  }
  FlagGuard guard(self, &ModelsScroll::m_updatingLists);
  bool laidOut = false;
  try {
    if (!reloadList) {
      // A null list tells InitImages to keep the current keys and only lay the rows out again.
      co_await InitImages(nullptr, p);
      laidOut = true;
    } else {
      catalogue::ImagesInfoPtr catalogueList;
      for (int attempt = 1; attempt <= kCatalogueAttempts; ++attempt) {
        auto* data = catalogue::DataManager::Instance();
        if (data) {
          catalogueList = co_await data->GetImages(false);
          if (!engine::Alive(self)) co_return;
        }
        if (catalogueList) break;
        if (attempt == 1) core::DDebug::LogWarning("ModelsScroll: no catalogue yet for " + gameObject()->name() + ", asking again");
        if (attempt == kCatalogueAttempts) break;
        co_await engine::Seconds(kCatalogueRetrySeconds);
        if (!engine::Alive(self)) co_return;
      }
      ImageList images;
      if (catalogueList) {
        ImageList all(catalogueList->Images().begin(), catalogueList->Images().end());
        images = co_await Filter()->Filter(std::move(all));
        if (!engine::Alive(self)) co_return;
      } else {
        core::DDebug::LogError("ModelsScroll: no catalogue for " + gameObject()->name() + " after " +
                               std::to_string(kCatalogueAttempts) + " attempts");
      }
      // Without a catalogue an earlier list stays on screen. A grid that has had none gets an
      // empty one, which takes m_imagesCount from -1 to 0.
      if (catalogueList || m_imagesCount < 0) {
        co_await engine::NextFrame();
        if (!engine::Alive(self)) co_return;
        // The list is passed by address; that holds because this coroutine keeps it alive until
        // InitImages has finished.
        co_await InitImages(&images, p);
        if (!engine::Alive(self)) co_return;
        core::DDebug::Log("images.Count = " + std::to_string(images.size()));
        laidOut = true;
      }
    }
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("ModelsScroll.UpdateList error ") + e.what());
  }
  if (!engine::Alive(self)) co_return;
  // A failed update still ends the first-list wait: the start-up goes on
  // with what the grid shows.
  m_initialized = true;
  if (laidOut) core::SystemExtends::SafeInvoke(OnUpdated);
}

engine::Task<void> ModelsScroll::InitImages(const ImageList* list, float p) {
  auto self = engine::Ref(this);
  // Rows are built in Start, which may come later than the first update, so this polls every 3
  // frames until they exist.
  while (!PivotScroll() || _pairs.empty()) {
    co_await engine::Frames(3);
    if (!engine::Alive(self)) co_return;
  }
  // The ring goes back to its first state: slot 0 is the topmost row and shows list row 0.
  m_startIndex = 0;
  m_startPairIndex = 0;
  if (list) {
    m_imagesCount = static_cast<int>(list->size());
    m_imagesIds.clear();
    m_imagesIds.reserve(list->size());
    // A null entry still gets an empty key, so that positions in m_imagesIds match those in the
    // list.
    for (const auto& info : *list) m_imagesIds.push_back(info ? info->Key : std::string());
  }
  const int perRow = ModelsNumberInPair();
  const int rows = RowCount();
  try {
    auto* scroll = PivotScroll();
    auto* content = scroll->content();
    // The height must be set before the normalised position further down, which is a fraction of
    // the scrollable height and would land elsewhere with the old size.
    content->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Vertical, ContentHeight(rows));
    content->SetAnchoredPosition({0, 0});
    for (int i = 0; i < static_cast<int>(_pairs.size()); ++i) {
      auto* pair = _pairs[i].get();
      if (!pair) continue;
      PlacePair(pair, i);
      // A parked row (past the list's end) is hidden, so its cells unload.
      pair->gameObject()->SetActive(i < rows);
    }
    scroll->SetVerticalNormalizedPosition(p);
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("ModelsScroll.InitImages error ") + e.what());
  }
  m_lastPairIndex = static_cast<int>(_pairs.size()) - 1;
  for (int i = 0; i < static_cast<int>(_pairs.size()); ++i) {
    // Fills the ring from the top of the list even when p lies further down; the next recycling
    // pass carries the rows there.
    co_await SetPair(i, i * perRow, true);
    if (!engine::Alive(self)) co_return;
  }
}

// Moves ring slot pairInd to the list row that holds workIndex. With notSkipFromBack it also fills
// the cells; without it the row is only placed, and m_filledRow becomes -1 so that ScrollPass
// knows its content is out of date.
engine::Task<void> ModelsScroll::SetPair(int pairInd, int workIndex, bool notSkipFromBack) {
  auto self = engine::Ref(this);
  if (pairInd < 0 || pairInd >= static_cast<int>(_pairs.size())) co_return;
  auto pairHandle = _pairs[pairInd];
  if (!pairHandle) co_return;
  const int perRow = ModelsNumberInPair();
  const int row = workIndex / perRow;
  PlacePair(pairHandle.get(), row);
  if (notSkipFromBack) {
    pairHandle->m_filledRow = row;
    auto* scroll = PivotScroll();
    const bool load = isActiveAndEnabled();
    const auto& models = pairHandle->models();
    for (int i = 0; i < static_cast<int>(models.size()); ++i) {
      auto cell = models[i];
      if (!cell) continue;
      // For 7 pictures at 3 per row, the row starting at index 6 shows one cell and hides the
      // other two.
      if (workIndex + i < m_imagesCount) {
        cell->gameObject()->SetActive(true);
        auto work = co_await GetWorkData(workIndex + i);
        if (!engine::Alive(self)) co_return;
        // The cell is looked up again because it may have gone during the wait. SetWork runs as
        // the cell's own task, so a slow picture does not hold up the rest of the row.
        if (auto* c = cell.get()) c->StartTask(c->SetWork(std::move(work), false, scroll, load));
      } else {
        // Cells past the list's end are hidden and hold nothing.
        cell->gameObject()->SetActive(false);
      }
    }
  } else {
    pairHandle->m_filledRow = -1;
  }
}

engine::Task<works::WorkDataPtr> ModelsScroll::GetWorkData(int index) {
  // Both limits are tested, so a count and a key list of different lengths cannot lead to a read
  // past the end.
  if (index < 0 || index >= m_imagesCount || index >= static_cast<int>(m_imagesIds.size())) {
    core::DDebug::LogError("bad index of list imageInfos");
    co_return nullptr;
  }
  auto works = works::SavedWorksList::Instance();
  if (!works) co_return nullptr;
  auto work = co_await works->WorkOfImageId(m_imagesIds[index]);
  co_return work;
}

// ---- recycling ----

void ModelsScroll::OnScroll() {
  // Calls made during a pass are dropped. The running pass measures the row edges again before
  // each step, so it follows a view that is still moving.
  if (_pairs.empty() || m_scrollingCalc || !PivotScroll()) return;
  StartTask(ScrollPass());
}

engine::Task<void> ModelsScroll::ScrollPass() {
  auto self = engine::Ref(this);
  FlagGuard guard(self, &ModelsScroll::m_scrollingCalc);
  const int perRow = ModelsNumberInPair();
  const int pool = static_cast<int>(_pairs.size());
  auto* scroll = PivotScroll();
  const float position = scroll->verticalNormalizedPosition();
  // Estimates the list index the view is heading for: position 0.25 with 200 pictures gives 0.75 x
  // 200 = 150.
  const int target = static_cast<int>((1 - position) * static_cast<float>(m_imagesCount));
  // One and a half rings of pictures: 5 rows of 2 give 15. With a target of 150, the downward loop
  // only moves rows while m_startIndex is below 135, and from there on fills them, which avoids
  // loading cells that pass straight by.
  const float reach = 1.5f * static_cast<float>(pool * perRow);
  while (IsNeedTop() && m_startIndex != 0) {
    // Rows far from where the scroll goes are only moved.
    const bool fill = static_cast<float>(m_startIndex - perRow) <= static_cast<float>(target) + reach;
    co_await Decrement(fill);
    if (!engine::Alive(self)) co_return;
  }
  // Stops when the ring reaches the end of the list: with 200 pictures and a ring of 10, a start
  // of 190 gives 200 <= 199, which is false.
  while (IsNeedBottom() && m_startIndex + pool * perRow <= m_imagesCount - 1) {
    const bool fill = static_cast<float>(target) - reach <= static_cast<float>(m_startIndex);
    co_await Increment(fill);
    if (!engine::Alive(self)) co_return;
  }
  // Every live row shows its own place once the pass has ended.
  for (int i = 0; i < pool; ++i) {
    auto* pair = _pairs[i].get();
    // Rows that were only moved have m_filledRow at -1 and are filled here. Hidden rows past the
    // list's end are passed over.
    if (!pair || pair->m_row == pair->m_filledRow || !pair->gameObject()->activeSelf()) continue;
    co_await SetPair(i, pair->m_row * perRow, true);
    if (!engine::Alive(self)) co_return;
  }
}

bool ModelsScroll::IsNeedTop() {
  if (_pairs.empty()) return false;
  auto* pair = _pairs[m_startPairIndex].get();
  auto* rect = pair ? pair->rect() : nullptr;
  // The topmost row's upper edge has dropped below the top of the screen, so there is a gap above
  // it.
  return rect && EdgeY(rect, true) < m_top;
}

bool ModelsScroll::IsNeedBottom() {
  if (_pairs.empty()) return false;
  // The bottom row is the slot just before the topmost one, wrapping round: in a ring of 5, start
  // 0 gives slot 4 and start 3 gives slot 2.
  m_lastPairIndex = m_startPairIndex == 0 ? static_cast<int>(_pairs.size()) - 1 : m_startPairIndex - 1;
  auto* pair = _pairs[m_lastPairIndex].get();
  auto* rect = pair ? pair->rect() : nullptr;
  return rect && EdgeY(rect, false) > m_bottom;
}

engine::Task<void> ModelsScroll::Decrement(bool fill) {
  // The ring steps back first, which makes the former bottom slot the topmost; that slot is then
  // placed one row higher.
  DecPair();
  m_startIndex -= ModelsNumberInPair();
  co_await SetPair(m_startPairIndex, m_startIndex, fill);
}

engine::Task<void> ModelsScroll::Increment(bool fill) {
  const int perRow = ModelsNumberInPair();
  const int pool = static_cast<int>(_pairs.size());
  m_startIndex += perRow;
  // The slot is taken before the ring steps on, since the old topmost row is the one to reuse.
  // With 5 rows of 2 and a start going from 0 to 2, slot 0 receives index 2 + 2 x 4 = 10, which is
  // list row 5.
  const int pairInd = m_startPairIndex;
  IncPair();
  co_await SetPair(pairInd, m_startIndex + perRow * (pool - 1), fill);
}

void ModelsScroll::DecPair() {
  const int pool = static_cast<int>(_pairs.size());
  m_startPairIndex = m_startPairIndex == 0 ? pool - 1 : m_startPairIndex - 1;
}

void ModelsScroll::IncPair() {
  const int pool = static_cast<int>(_pairs.size());
  m_startPairIndex = m_startPairIndex >= pool - 1 ? 0 : m_startPairIndex + 1;
}

void ModelsScroll::OnScrollHandler(engine::Vector2) {
  OnScroll();
  auto* scroll = PivotScroll();
  if (!scroll) return;
  const auto v = scroll->velocity();
  // Ends the slow tail of a glide. The squared speed is compared, so the limit is a speed of about
  // 70.7, the root of 5000.
  if (v.x * v.x + v.y * v.y < 5000) scroll->StopMovement();
}

// ---- jumps ----

float ModelsScroll::CheckForPreviousPosition() {
  const std::string last = PageTabToggle::lastContainerName;
  if (last.empty()) return 1;
  // The name is cleared only on a match, so a grid that asks first does not use up a position
  // saved for another.
  if (last == gameObject()->name()) {
    PageTabToggle::lastContainerName = std::string();
    return PageTabToggle::lastVerticalNormalizedScroll;
  }
  return 1;
}

void ModelsScroll::OnToggle(float value) { StartTask(OnToggleTask(value)); }

engine::Task<void> ModelsScroll::OnToggleTask(float value) {
  auto self = engine::Ref(this);
  if (auto* scroll = PivotScroll()) scroll->SetVerticalNormalizedPosition(value);
  co_await UpdateList(1, false);
  if (!engine::Alive(self)) co_return;
  OnScroll();
}

void ModelsScroll::ScrollToTop() {
  auto* scroll = PivotScroll();
  // Ignored while an earlier jump is running or when the view is within 0.001 of the top.
  if (m_topping || !scroll || std::abs(scroll->verticalNormalizedPosition() - 1) <= 0.001f) return;
  StartTask(ScrollToTopTask());
}

engine::Task<void> ModelsScroll::ScrollToTopTask() {
  auto self = engine::Ref(this);
  FlagGuard guard(self, &ModelsScroll::m_topping);
  auto* scroll = PivotScroll();
  const float s = scroll->verticalNormalizedPosition();
  float t = 0;
  while (t < 1) {
    // Capped at 1 so that the last step lands exactly on the top. With frames of 0.016 s, t runs
    // 0.32, 0.64, 0.96, 1; a start at 0.2 moves to 0.2 + 0.8 x 0.32 = 0.456 in the first.
    t = std::min(t + engine::Time::deltaTime() / 0.05f, 1.0f);
    if (auto* v = PivotScroll()) v->SetVerticalNormalizedPosition(s + (1 - s) * t);
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  co_await UpdateModelsUI("", true, false, true);
}

}  // namespace menu
