/*
 * Shows the daily pictures as a long scrolled calendar with few live objects. UpdateList filters
 * the catalogue, MakeMap turns it into a flat list of headers and rows with their vertical ranges,
 * and PlaceElements gives pooled objects to the entries inside the view; scrolling frees what left
 * the view and places again. The coroutines are single-flight: a flag marks a running one, and a
 * later call waits for it or returns. m_mapVersion tells a suspended placement that the map has
 * changed. ReadLayout has to run before MakeMap, which uses its sizes.
 */
#include "menu/daily_scroll.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "catalogue/data_manager.h"
#include "core/ddebug.h"
#include "engine/scheduler.h"
#include "engine/templates.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "menu/daily_banner.h"
#include "menu/model_ui.h"
#include "menu/month_container.h"
#include "menu/page_tab_toggle.h"
#include "menu/pair_ui.h"
#include "menu/pivot_scroll_view.h"
#include "menu/work_filters.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"

namespace menu {
namespace {

// Clears a single-flight mark when the operation ends, however it ends; a
// mark of an owner that is gone is left alone.
class Mark {
 public:
  Mark(engine::Component* owner, bool& flag) : m_owner(engine::Ref(owner)), m_flag(&flag) { flag = true; }
  // A copy would clear the flag when it died, while the operation was still running.
  Mark(const Mark&) = delete;
  Mark& operator=(const Mark&) = delete;
  ~Mark() {
    if (engine::Alive(m_owner)) *m_flag = false;
  }

 private:
  engine::Handle<engine::Component> m_owner;
  // Points into the owner, so it dangles once the owner is destroyed; the handle is tested before
  // each write on exit.
  bool* m_flag;
};

// A date without its time of day. The defaulted comparison goes through the fields in declaration
// order, so year, month, day must stay in this order: 31 January sorts before 1 February because
// the month decides first.
struct Ymd {
  int year = 0, month = 0, day = 0;
  explicit Ymd(const core::DateTime& d) : year(d.Year()), month(d.Month()), day(d.Day()) {}
  bool operator==(const Ymd& o) const = default;
  auto operator<=>(const Ymd& o) const = default;
};

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

DailyScroll::DailyScroll() { m_type = Types::Daily; }

DailyScroll::~DailyScroll() = default;

void DailyScroll::Start() {
  SubscribeToEvents();
  ReadLayout();
}

void DailyScroll::OnDestroy() {
  // The header listeners capture a bare this, so they are detached before the base class is torn
  // down.
  for (auto& [header, listener] : m_headerListeners) listener.Reset();
  m_headerListeners.clear();
  m_dailySubscriptions.Clear();
  ModelsScroll::OnDestroy();
}

// ---- events ----

void DailyScroll::SubscribeToEvents() {
  ModelsScroll::SubscribeToEvents();
  if (auto* main = shell::MainManager::Instance()) m_dailySubscriptions += main->OnNewSession.Subscribe([this] { CheckToday(); });
}

void DailyScroll::UnsubscribeFromEvents() {
  ModelsScroll::UnsubscribeFromEvents();
  m_dailySubscriptions.Clear();
}

// Folds are keyed by position in the map, not by calendar month, so they fit only a map with the
// same newest month.
PageTabToggle::Months DailyScroll::CollapsedMonths() const {
  PageTabToggle::Months months;
  for (const auto& m : m_months) months.Set(m->numberInSequence, m->collapsed);
  return months;
}

// ---- updates ----

engine::Task<void> DailyScroll::UpdateModelsUI(std::string id, bool updateModels, bool rememberPos,
                                               bool withUpdateList) {
  auto self = engine::Ref(this);
  // A second call joins the running one: it ends when that one does and makes no pass of its own.
  if (m_updateModels) {
    // Alive comes first, so the flag is not read through an owner destroyed during the wait.
    auto done = [self] { return !engine::Alive(self) || !self->m_updateModels; };
    co_await engine::Until(done);
    co_return;
  }
  Mark mark(this, m_updateModels);
  try {
    float position = 1;
    if (rememberPos) {
      // A calendar that shows no months yet keeps the remembered ones.
      if (!m_months.empty()) PageTabToggle::lastMonths = CollapsedMonths();
      position = CheckForPreviousPosition();
    } else if (auto* scroll = PivotScroll()) {
      position = scroll->verticalNormalizedPosition();
    }
    if (withUpdateList) {
      co_await UpdateList(position);
      if (!engine::Alive(self)) co_return;
    }
    // Taken after the list update, because the page may have been hidden while that was suspended.
    const bool refreshAll = updateModels && isActiveAndEnabled();
    for (const auto& pair : _activePairs) {
      auto* row = pair.get();
      if (!row) continue;
      for (const auto& handle : row->models()) {
        auto* cell = handle.get();
        if (!cell || !cell->Work()) continue;
        const std::string key = cell->ImageID();
        // The named picture and those the cloud manager reports as updated are forced to reload;
        // the others get an unforced load, and only on a visible page.
        if (key == id || works::CloudManager::IsUpdatedId(key)) {
          cell->UpdateLoad(true);
        } else if (refreshAll) {
          cell->UpdateLoad(false);
        }
      }
    }
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("DailyScroll.UpdateModelsUI error ") + e.what());
  }
}

engine::Task<catalogue::ImagesInfoPtr> DailyScroll::GetCatalogue() {
  auto self = engine::Ref(this);
  for (int attempt = 1;; ++attempt) {
    catalogue::ImagesInfoPtr images;
    // A missing data manager counts as a failed attempt, just like a null answer.
    if (auto* data = catalogue::DataManager::Instance()) images = co_await data->GetImages(false);
    // The result may also be returned after the page is gone, so callers test their own handle
    // before using it.
    if (!engine::Alive(self) || images) co_return images;
    if (attempt >= kCatalogueAttempts) {
      core::DDebug::LogError("DailyScroll: no catalogue after " + std::to_string(attempt) + " attempts");
      co_return nullptr;
    }
    co_await engine::Seconds(kCatalogueRetrySeconds);
    if (!engine::Alive(self)) co_return nullptr;
  }
}

engine::Task<void> DailyScroll::UpdateList(float normalizedPosition) {
  auto self = engine::Ref(this);
  if (m_updatingLists) {
    auto done = [self] { return !engine::Alive(self) || !self->m_updatingLists; };
    co_await engine::Until(done);
    co_return;
  }
  Mark mark(this, m_updatingLists);
  try {
    // Banner size, row height and view bounds must be current before MakeMap lays out positions
    // from them.
    ReadLayout();
    auto images = co_await GetCatalogue();
    if (!engine::Alive(self)) co_return;
    ImageList list;
    if (images) {
      auto* filter = Filter();
      if (!filter) throw std::runtime_error("no filter for the daily page");
      // A copy of the list, since the filter consumes its argument and the catalogue's own list
      // has to stay whole.
      ImageList all(images->Images().begin(), images->Images().end());
      list = co_await filter->Filter(std::move(all));
      co_await engine::NextFrame();
      // One test covers both waits above, as nothing between them touches the page.
      if (!engine::Alive(self)) co_return;
      // MakeMap creates the months unfolded, so remembered folds are applied afterwards and the
      // positions computed once more. A remembered number without a month in the new map has no
      // effect.
      MakeMap(list);
      const auto remembered = PageTabToggle::lastMonths.Ref();
      if (!remembered.empty()) {
        for (const auto& [number, collapsed] : remembered) {
          for (auto& month : m_months)
            if (month->numberInSequence == number) month->collapsed = collapsed;
        }
        RecalculatePositions();
      }
      co_await PlaceElements();
      if (!engine::Alive(self)) co_return;
      // Set after the placement, which gives the content its height; a normalized position means a
      // different offset at another height.
      if (auto* view = PivotScroll()) view->SetVerticalNormalizedPosition(normalizedPosition);
    }
    core::DDebug::Log("images.Count = " + std::to_string(list.size()));
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("DailyScroll.UpdateList error ") + e.what());
  }
  // Also after a failure: the page shows what it has, and the menu does not
  // wait for it.
  m_initialized = true;
  OnUpdated.Invoke();
  // The first layout of the screen may come after this placement.
  StartTask(RefreshView());
}

engine::Task<void> DailyScroll::RefreshView() {
  co_await engine::NextFrame();
  ReadView();
  OnScroll();
}

// Rebuilds the map from scratch. A section opens whenever the month differs from the one before,
// so pictures of one month must be adjacent in the list, or it gets two headers. With a banner of
// 300, headers of 80 and rows of 200, the first header spans -300 to -380, its first row -380 to
// -580, and a following month starts kMonthGap below -580.
void DailyScroll::MakeMap(const std::vector<catalogue::ImageInfoPtr>& list) {
  const core::DateTime now = core::DateTime::Today();
  m_todayDate = now;
  const Ymd today(now);
  // Objects go back to their pools while the entries still refer to them; clearing first would
  // leave them on screen with no entry to free them.
  for (auto& element : m_map) FreeObj(element);
  m_map.clear();
  m_months.clear();
  // A placement waiting for a work compares this number when it resumes and starts over instead of
  // touching the destroyed entries.
  ++m_mapVersion;
  // Today's picture is set below when the list holds it; a stale one would
  // be counted again in its month.
  m_dailyBanner = DailyElement{};
  m_dailyBanner.type = DailyElementType::Pair;

  const int perRow = ModelsNumberInPair();
  auto savedWorks = works::SavedWorksList::Instance();
  // Each picture is shown and counted once: a key met again is passed over,
  // and of the pictures dated today only the first goes to the banner.
  std::set<std::string> seen;
  // Claims the key as a side effect, so it is called only when the picture is being consumed. The
  // outer loop's test uses contains instead, leaving the key for the row loop to claim.
  const auto fresh = [&seen](const catalogue::ImageInfoPtr& picture) {
    return picture && seen.insert(picture->Key).second;
  };
  const auto takeToday = [this](const catalogue::ImageInfoPtr& picture, const MonthInfoPtr& month) {
    if (!m_dailyBanner.ids.empty()) return false;
    m_dailyBanner.ids = {picture->Key};
    m_dailyBanner.month = month;
    return true;
  };
  float y = -BannerSize();
  int sequence = -1;
  MonthInfoPtr current;
  std::size_t i = 0;
  while (i < list.size()) {
    const auto& first = list[i];
    const Ymd d(first ? first->GetDailyDate() : core::DateTime::MinValue());
    if (!first || d > today || seen.contains(first->Key)) {
      ++i;
      continue;
    }
    // On other days the first picture dated today falls through to the row loop, so that it
    // belongs to a month and counts there although the banner shows it.
    if (d == today && (today.day == 1 || !m_dailyBanner.ids.empty())) {
      // On the 1st today's picture lives only in the banner; no section is
      // opened for the new month yet.
      if (fresh(first)) takeToday(first, nullptr);
      ++i;
      continue;
    }
    if (!current || current->year != d.year || current->month != d.month) {
      auto month = std::make_shared<MonthInfo>();
      // Starts from -1, so the first section gets 0.
      month->numberInSequence = ++sequence;
      month->year = d.year;
      month->month = d.month;
      month->days = core::DateTime::DaysInMonth(d.year, d.month);
      if (auto* localization = shell::LocalizationManager::Instance()) {
        month->name = localization->GetString("month_" + TwoDigits(d.month),
                                              shell::LocalizationManager::Format::FirstUpper, true);
      }
      m_months.push_back(month);
      DailyElement header;
      header.type = DailyElementType::Header;
      if (current) y -= kMonthGap;
      header.topY = y;
      y -= HeaderHeight();
      header.bottomY = y;
      header.month = month;
      m_map.push_back(std::move(header));
      current = month;
    }
    DailyElement row;
    row.type = DailyElementType::Pair;
    row.topY = y;
    y -= m_cell;
    row.bottomY = y;
    row.month = current;
    int j = 0;
    // j counts filled cells and i consumed pictures, so skipped ones leave no hole. With two cells
    // per row and pictures of today, the 14th, 13th and 12th, today goes to the banner, the row
    // holds the 14th and 13th, and the 12th begins the next row.
    while (j < perRow && i < list.size()) {
      const auto& picture = list[i];
      const Ymd date(picture ? picture->GetDailyDate() : core::DateTime::MinValue());
      // Leaves i on the other month's picture, so the outer loop opens its section. A null entry
      // does not stop the row; it is consumed and dropped by the test below.
      if (picture && date <= today && (date.year != current->year || date.month != current->month)) break;
      ++i;
      // Future pictures are never shown nor counted.
      if (date > today || !fresh(picture)) continue;
      if (date == today) {
        // A further picture of today is not counted either.
        if (!takeToday(picture, current)) continue;
      } else {
        row.ids.push_back(picture->Key);
        ++j;
      }
      if (savedWorks && savedWorks->IsCompleted(picture->Key)) ++current->completed;
    }
    m_map.push_back(std::move(row));
  }
}

// Lays the map out again for the current folds. Rows of a folded month get zero height, with equal
// top and bottom edges, but stay in the map, so unfolding needs no rebuild.
void DailyScroll::RecalculatePositions() {
  float y = -BannerSize();
  for (std::size_t i = 0; i < m_map.size(); ++i) {
    auto& element = m_map[i];
    if (element.type == DailyElementType::Pair) {
      element.topY = y;
      if (!element.month || !element.month->collapsed) y -= m_cell;
    } else {
      const auto* before = i > 0 ? &m_map[i - 1] : nullptr;
      // The gap follows an open month's last row only; the header after a folded month sits
      // directly below that month's header.
      if (before && before->type == DailyElementType::Pair && before->month && !before->month->collapsed)
        y -= kMonthGap;
      element.topY = y;
      y -= HeaderHeight();
    }
    element.bottomY = y;
  }
  // The positions moved, so a placement in progress must start over.
  ++m_mapVersion;
}

DailyScroll::ContentSpace DailyScroll::Space() {
  ContentSpace space;
  auto* view = PivotScroll();
  auto* content = view ? view->content() : nullptr;
  if (!content) return space;
  // Measures the map from content to world coordinates: the world height of the content's top
  // edge, and the world distance of one content unit, found from two points one unit apart.
  // Scrolling moves the origin, so callers take a new value for each pass.
  const float top = content->rect().yMax();
  space.origin = content->TransformPoint({0, top, 0}).y;
  space.scale = content->TransformPoint({0, top + 1, 0}).y - space.origin;
  return space;
}

engine::Task<void> DailyScroll::PlaceElements() {
  auto self = engine::Ref(this);
  if (m_initingImages) {
    // The running placement picks up a newer map by itself through the version, so waiting for it
    // is enough.
    auto done = [self] { return !engine::Alive(self) || !self->m_initingImages; };
    co_await engine::Until(done);
    co_return;
  }
  if (m_map.empty()) co_return;
  Mark mark(this, m_initingImages);
  try {
    auto* view = PivotScroll();
    // Held as a handle, because the content can be destroyed during the waits below; the loop
    // condition tests it on each new walk.
    const engine::Handle<engine::ui::RectTransform> content = view ? view->content() : nullptr;
    const int perRow = ModelsNumberInPair();
    // A map rebuilt or refolded while a cell's work was looked up is walked
    // again from the top, so the newest map is the one placed.
    bool again = true;
    while (again && engine::Alive(content) && !m_map.empty()) {
      again = false;
      const auto version = m_mapVersion;
      // Positions run downwards from zero, so the last bottom edge without its sign is the full
      // height, banner space included.
      content->SetSizeWithCurrentAnchors(engine::ui::RectTransform::Axis::Vertical, std::fabs(m_map.back().bottomY));
      const ContentSpace space = Space();
      bool topFound = false;
      // A walk that reaches the end of the map leaves the last element as
      // the one the recycling steps back from.
      m_lastIndex = static_cast<int>(m_map.size()) - 1;
      for (std::size_t i = 0; i < m_map.size() && !again; ++i) {
        DailyElement& element = m_map[i];
        // A folded month keeps its header in view; just its rows are passed over.
        if (element.type == DailyElementType::Pair && element.month && element.month->collapsed) continue;
        const float top = space.WorldY(element.topY);
        const float bottom = space.WorldY(element.bottomY);
        if (!topFound) {
          if (!(bottom < m_top)) continue;
          m_startIndex = static_cast<int>(i);
          topFound = true;
        }
        // The first entry wholly below the view ends the walk. With the view from 1000 down to 0,
        // a row from 50 to -150 is still placed, and the next one, starting at -150, stops here.
        if (!(top > m_bottom)) {
          m_lastIndex = static_cast<int>(i);
          break;
        }
        // Entries that kept their object since the last walk are left as they are.
        if (engine::Alive(element.obj)) continue;
        if (element.type == DailyElementType::Header) {
          if (auto* header = GetHeader()) {
            header->Init(*element.month, element.topY);
            // Kept together with its header, so that FreeHeader can drop it; a reused header would
            // otherwise report one click several times.
            m_headerListeners.emplace_back(engine::Ref(header), header->OnToggle.Subscribe([this](int month, bool open) {
              OnToggleMonthHandler(month, open);
            }));
            element.obj = engine::Ref<engine::Component>(header);
          }
          continue;
        }
        auto* row = GetPair();
        if (!row) continue;
        // The raw pointer may go stale over the wait below, so the row is reached through this
        // handle from here on.
        const auto pair = engine::Ref(row);
        _activePairs.push_back(pair);
        PlaceRow(row, element.topY);
        // Recorded before the first wait, so a rebuild or a fold in the meantime finds the row and
        // returns it to the pool.
        element.obj = engine::Ref<engine::Component>(row);
        // Copied because MakeMap can destroy the entry while a work is being looked up.
        const std::vector<std::string> ids = element.ids;
        for (int j = 0; j < perRow && !again; ++j) {
          auto* cell = j < static_cast<int>(pair->models().size()) ? pair->models()[j].get() : nullptr;
          if (!cell) continue;
          // A short last row hides its spare cells, which may still show pictures from earlier
          // use.
          if (j >= static_cast<int>(ids.size())) {
            cell->gameObject()->SetActive(false);
            continue;
          }
          cell->gameObject()->SetActive(true);
          // A pooled cell that already shows this picture needs no lookup and no reload.
          if (cell->ImageID() == ids[j]) continue;
          auto savedWorks = works::SavedWorksList::Instance();
          if (!savedWorks) continue;
          auto work = co_await savedWorks->WorkOfImageId(ids[j]);
          if (!engine::Alive(self)) co_return;
          if (version != m_mapVersion) {
            again = true;
            break;
          }
          // Looked up again after the wait, since the row or its cell may have been destroyed.
          auto* bound = engine::Alive(pair) ? pair->models()[j].get() : nullptr;
          // Started but not awaited, so loading one picture does not hold up the next cell.
          if (bound) bound->StartTask(bound->SetWork(std::move(work), true, PivotScroll(), true));
        }
      }
    }
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("DailyScroll.PlaceElements error ") + e.what());
  }
}

void DailyScroll::OnScroll() {
  if (!m_initialized || m_scrollingCalc || m_map.empty()) return;
  // Set before the task starts, so that a scroll event arriving in between starts no second pass;
  // the Mark in RecycleAsync clears it.
  m_scrollingCalc = true;
  StartTask(RecycleAsync());
}

// Trims the placed range at both ends, then lets PlaceElements fill what came into view. The upper
// clamp of count - 1 relies on OnScroll having turned an empty map away.
engine::Task<void> DailyScroll::RecycleAsync() {
  Mark mark(this, m_scrollingCalc);
  m_scrollingCalc = true;
  const int count = static_cast<int>(m_map.size());
  const ContentSpace space = Space();
  // The map may have shrunk since the index was stored. The value count is allowed here and means
  // that nothing is left above the view to free.
  m_startIndex = std::clamp(m_startIndex, 0, count);
  // An entry is above the view once its bottom edge is over the top bound: with the bound at 1000,
  // a bottom of 1100 is freed and one of 900 ends the loop. Freeing an entry without an object
  // does nothing.
  while (m_startIndex < count && space.WorldY(m_map[m_startIndex].bottomY) > m_top) {
    FreeObj(m_map[m_startIndex]);
    ++m_startIndex;
  }
  m_lastIndex = std::clamp(m_lastIndex, 0, count - 1);
  while (m_lastIndex > 0 && space.WorldY(m_map[m_lastIndex].topY) < m_bottom) {
    FreeObj(m_map[m_lastIndex]);
    --m_lastIndex;
  }
  co_await PlaceElements();
}

void DailyScroll::OnToggleMonthHandler(int monthNumber, bool isOpen) {
  for (auto& month : m_months)
    if (month->numberInSequence == monthNumber) month->collapsed = !isOpen;
  // Comes before the placement and raises the map version, so a walk already in progress restarts
  // with the new positions.
  RecalculatePositions();
  // Placement skips entries that have an object, so all are freed here to be put at their new
  // heights.
  for (auto& element : m_map) FreeObj(element);
  m_startIndex = 0;
  m_lastIndex = static_cast<int>(m_map.size()) - 1;
  StartTask(PlaceElements());
}

void DailyScroll::CheckToday() {
  if (m_checkingToday) return;
  m_checkingToday = true;
  StartTask(CheckTodayAsync());
}

engine::Task<void> DailyScroll::CheckTodayAsync() {
  Mark mark(this, m_checkingToday);
  m_checkingToday = true;
  const core::DateTime today = core::DateTime::Today();
  // A new session on the same day changes nothing. MakeMap stores the date too, so this compares
  // with the day the map was built for.
  if (Ymd(today) == Ymd(m_todayDate)) co_return;
  m_todayDate = today;
  co_await UpdateModelsUI("", false, false, true);
}

// ---- deletion, opening, position ----

DailyElement* DailyScroll::HeaderOf(const MonthInfoPtr& month) {
  // Compares pointers, not dates: months are created anew with each map, so one from an earlier
  // map finds no header.
  for (auto& element : m_map)
    if (element.type == DailyElementType::Header && element.month == month) return &element;
  return nullptr;
}

void DailyScroll::OnDeleteImageHandler(std::string id) {
  const DailyElement* found = nullptr;
  for (const auto& element : m_map) {
    if (element.type == DailyElementType::Pair && Contains(element.ids, id)) {
      found = &element;
      break;
    }
  }
  if (!found && Contains(m_dailyBanner.ids, id)) found = &m_dailyBanner;
  // The month is null for a banner picture taken on the 1st, which has no section to update.
  if (found && found->month) {
    const MonthInfoPtr month = found->month;
    if (auto* header = HeaderOf(month)) {
      // Each picture once, whether it sits in a row or in the banner.
      std::set<std::string> keys;
      for (const auto& element : m_map)
        if (element.type == DailyElementType::Pair && element.month == month) keys.insert(element.ids.begin(), element.ids.end());
      if (m_dailyBanner.month == month) keys.insert(m_dailyBanner.ids.begin(), m_dailyBanner.ids.end());
      auto savedWorks = works::SavedWorksList::Instance();
      // Counted again from the saved works instead of lowered by one, so a repeated call gives the
      // same number.
      month->completed = savedWorks ? static_cast<int>(std::count_if(keys.begin(), keys.end(), [&](const std::string& k) {
        return savedWorks->IsCompleted(k);
      }))
                                    : 0;
      // Only a header on screen is refreshed now; one placed later reads the new count from its
      // month.
      if (auto* container = dynamic_cast<MonthContainer*>(header->obj.get())) container->Init(*month, header->topY);
    }
  }
  // Comes last because it gives the id away, and the search above still needs it.
  ModelsScroll::OnDeleteImageHandler(std::move(id));
}

void DailyScroll::OnLoadLevelHandler(ModelUI* modelUI) {
  // Limited to cells inside this page, so opening a picture elsewhere does not overwrite the
  // remembered folds.
  if (modelUI && m_rememberScrollPosition && modelUI->transform()->IsChildOf(transform())) {
    PageTabToggle::lastDate = m_todayDate;
    PageTabToggle::lastMonths = CollapsedMonths();
  }
  ModelsScroll::OnLoadLevelHandler(modelUI);
}

float DailyScroll::CheckForPreviousPosition() {
  // Folds are remembered by number, and a new day can shift those: once February gets a section it
  // takes 0, and January moves to 1. Folds from another day are therefore dropped and the page
  // starts at the top.
  if (Ymd(PageTabToggle::lastDate.Ref()) != Ymd(core::DateTime::Today())) {
    PageTabToggle::lastMonths.Ref().Clear();
    return 1;
  }
  return ModelsScroll::CheckForPreviousPosition();
}

void DailyScroll::ReadLayout() {
  if (auto* banner = m_banner.get()) {
    auto* le = banner->GetComponent<engine::ui::LayoutElement>();
    auto* rt = engine::ui::RectTransform::Of(banner->transform());
    SetBannerSize(le && le->preferredHeight() > 0 ? le->preferredHeight() : (rt ? rt->rect().height : 0));
  }
  auto* view = PivotScroll();
  auto* content = view ? view->content() : nullptr;
  // Rows span the content's width, so the height follows from the aspect ratio: a width of 1000 at
  // ratio 2 gives 500.
  if (content) m_cell = content->rect().width / RowRatio();
  // Written as a negation so that NaN, which fails every ordered comparison, is caught along with
  // sizes below 1.
  if (!(m_cell >= 1)) {
    core::DDebug::LogError("DailyScroll: the content of " + gameObject()->name() + " has no width");
    m_cell = 1;
  }
  ReadView();
}

void DailyScroll::ReadView() {
  auto* canvas = GetComponentInParent<engine::ui::Canvas>();
  // A nested canvas may cover just part of the screen, so the bounds come from the root. Without a
  // canvas the earlier bounds stay.
  if (canvas) canvas = canvas->rootCanvas();
  if (auto* rt = canvas ? engine::ui::RectTransform::Of(canvas->transform()) : nullptr) {
    engine::Vector3 corners[4];
    rt->GetWorldCorners(corners);
    // Corner 0 is the bottom left and corner 1 the top left, both in world space like the edges
    // they are compared with.
    m_bottom = corners[0].y;
    m_top = corners[1].y;
  }
}

float DailyScroll::RowRatio() {
  if (m_rowRatio <= 0) {
    // Read from a row of the pool (made now, if need be, and left free).
    PairUI* row = nullptr;
    for (const auto& list : {&_freePairs, &_activePairs})
      for (const auto& pair : *list)
        if (!row) row = pair.get();
    // The row was not in the active list, so freeing it only adds it to the pool.
    if (!row && (row = GetPair())) FreePair(row);
    auto* fitter = row ? row->GetComponent<engine::ui::AspectRatioFitter>() : nullptr;
    m_rowRatio = fitter && fitter->aspectRatio() > 0 ? fitter->aspectRatio() : Ratio();
  }
  return m_rowRatio;
}

void DailyScroll::PlaceRow(PairUI* pair, float topY) {
  if (auto* rt = pair->rect()) {
    rt->SetAnchoredPosition({0, topY});
  } else {
    pair->transform()->SetLocalPosition({0, topY, 0});
  }
}

// ---- pools ----

float DailyScroll::HeaderHeight() {
  // A negative value means not measured yet. A failed measurement stores 0, so it is not tried
  // again.
  if (m_headerHeight < 0) {
    if (auto* header = GetHeader()) {
      auto* le = header->GetComponent<engine::ui::LayoutElement>();
      auto* rt = engine::ui::RectTransform::Of(header->transform());
      m_headerHeight = le && le->preferredHeight() > 0 ? le->preferredHeight() : (rt ? rt->rect().height : 0);
      FreeHeader(header);
    } else {
      m_headerHeight = 0;
    }
  }
  return m_headerHeight;
}

MonthContainer* DailyScroll::GetHeader() {
  MonthContainer* header = nullptr;
  // Pool entries are handles and may outlive their objects; dead ones are discarded until a live
  // one turns up.
  while (!_headers.empty() && !header) {
    header = _headers.back().get();
    _headers.pop_back();
  }
  if (!header) {
    auto* scroll = PivotScroll();
    auto* content = scroll ? scroll->content() : nullptr;
    auto object = engine::Instantiate(m_monthContainer, content);
    header = object ? object->GetComponent<MonthContainer>() : nullptr;
    if (!header) {
      core::DDebug::LogError("DailyScroll: the month header template \"" + m_monthContainer + "\" has no MonthContainer");
      // An instance without the component is of no use and would otherwise stay in the content.
      if (object) engine::Destroy(object.get());
      return nullptr;
    }
  }
  header->gameObject()->SetActive(true);
  return header;
}

void DailyScroll::FreeHeader(MonthContainer* header) {
  if (!header) return;
  std::erase_if(m_headerListeners, [header](const auto& entry) { return entry.first == header; });
  _headers.push_back(engine::Ref(header));
  header->gameObject()->SetActive(false);
}

PairUI* DailyScroll::GetPair() {
  PairUI* pair = nullptr;
  while (!_freePairs.empty() && !pair) {
    pair = _freePairs.back().get();
    _freePairs.pop_back();
  }
  if (!pair) {
    auto* view = PivotScroll();
    auto object = engine::Instantiate(PairTemplateName(), view ? view->content() : nullptr);
    pair = object ? object->GetComponent<PairUI>() : nullptr;
    if (!pair) {
      core::DDebug::LogError(std::string("DailyScroll: the row template \"") + PairTemplateName() + "\" has no PairUI");
      if (object) engine::Destroy(object.get());
      return nullptr;
    }
    if (auto* rect = pair->rect()) {
      // Stretched across the content and hung from its top edge, so an entry's topY serves
      // directly as the anchored position.
      rect->SetAnchors({0, 1}, {1, 1});
      rect->SetPivot({0.5f, 1});
    }
    for (const auto& cell : pair->models())
      if (auto* c = cell.get()) c->m_modelsScrollType = m_type;
  }
  // Applied at each take, since the row height may have changed while the row lay in the pool. The
  // zero width keeps it as wide as its anchors.
  if (auto* rect = pair->rect()) rect->SetSizeDelta({0, m_cell});
  pair->gameObject()->SetActive(true);
  return pair;
}

void DailyScroll::FreePair(PairUI* pair) {
  if (!pair) return;
  _freePairs.push_back(engine::Ref(pair));
  std::erase_if(_activePairs, [pair](const auto& p) { return p == pair; });
  // Parked rows are hidden, so their cells give their previews back.
  pair->transform()->SetPosition({0, kParkedY, 0});
  pair->gameObject()->SetActive(false);
}

void DailyScroll::FreeObj(DailyElement& element) {
  auto* obj = element.obj.get();
  // Cleared before the object is pooled, so the entry cannot keep pointing at a row or header that
  // is then given to another entry.
  element.obj = nullptr;
  if (!obj) return;
  if (element.type == DailyElementType::Header) {
    FreeHeader(dynamic_cast<MonthContainer*>(obj));
  } else {
    FreePair(dynamic_cast<PairUI*>(obj));
  }
}

}  // namespace menu
