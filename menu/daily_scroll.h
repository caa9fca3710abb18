#pragma once
// The daily calendar: the library grid of today's and earlier daily pictures,
// today's in the banner at the top of the content, the others in one section
// per month, newest first. A section opens with a month header (name and
// completed count) that folds the month away; rows of cells follow. Only the
// elements on screen own objects: headers and rows come from pools.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/image_info.h"
#include "catalogue/images_info.h"
#include "core/date_time.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "menu/daily_element.h"
#include "menu/models_scroll.h"
#include "menu/page_tab_toggle.h"

namespace menu {

class DailyBanner;
class MonthContainer;
class ModelUI;
class PairUI;

class DailyScroll : public ModelsScroll {
 public:
  // A row taken out of use waits at this world height.
  static constexpr float kParkedY = 20000;
  // The gap above a header that follows an open month's rows.
  static constexpr float kMonthGap = 38.5f;
  static constexpr float kCatalogueRetrySeconds = 0.1f;
  static constexpr int kCatalogueAttempts = 100;

  DailyScroll();
  ~DailyScroll() override;

  // ---- the grid's operations ----
  void SubscribeToEvents() override;
  void UnsubscribeFromEvents() override;
  // Recounts the month of a deleted or restarted work, then reloads as a grid does.
  void OnDeleteImageHandler(std::string id) override;
  // Remembers the folded months and today's date, then the scroll position.
  void OnLoadLevelHandler(ModelUI* modelUI) override;
  engine::Task<void> UpdateModelsUI(std::string id, bool updateModels, bool rememberPos,
                                    bool withUpdateList) override;
  // The top when the remembered months are of another day, else the grid's answer.
  float CheckForPreviousPosition() override;
  // Frees what left the view and places what came into it.
  void OnScroll() override;

  // ---- the calendar's own ----
  // Rebuilds the map from the catalogue and places it at `normalizedPosition`.
  engine::Task<void> UpdateList(float normalizedPosition);
  // Gives every element in view an object.
  engine::Task<void> PlaceElements();
  // The map of a list of daily pictures, newest first.
  void MakeMap(const std::vector<catalogue::ImageInfoPtr>& list);
  // The elements' positions after months were folded or unfolded.
  void RecalculatePositions();
  void OnToggleMonthHandler(int monthNumber, bool isOpen);
  // On a new session: rebuilds the calendar when the day has changed.
  void CheckToday();

  // The pools.
  MonthContainer* GetHeader();
  void FreeHeader(MonthContainer* header);
  PairUI* GetPair();
  void FreePair(PairUI* pair);
  void FreeObj(DailyElement& element);

  // A header's height: the preferred height of the header template's
  // layout element, measured on first use.
  float HeaderHeight();

  const std::vector<DailyElement>& Map() const { return m_map; }
  const std::vector<MonthInfoPtr>& Months() const { return m_months; }
  // The element standing for today's picture (in the banner).
  const DailyElement& TodayElement() const { return m_dailyBanner; }
  // The rows in use.
  const std::vector<engine::Handle<PairUI>>& ActivePairs() const { return _activePairs; }

  // ---- scene values ----
  // Today's picture banner at the top of the content.
  engine::Handle<DailyBanner> m_banner;
  // The month header's template.
  std::string m_monthContainer;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  // World heights of content positions measured down from its top.
  struct ContentSpace {
    float origin = 0;
    float scale = 1;
    float WorldY(float contentY) const { return origin + scale * contentY; }
  };
  ContentSpace Space();
  // The month shown by a header element of the map, or null.
  DailyElement* HeaderOf(const MonthInfoPtr& month);
  // Every month's folded state by sequence number.
  PageTabToggle::Months CollapsedMonths() const;
  engine::Task<void> CheckTodayAsync();
  engine::Task<void> RecycleAsync();
  // The catalogue; asked for again every kCatalogueRetrySeconds, at most
  // kCatalogueAttempts times (null then, with an error logged).
  engine::Task<catalogue::ImagesInfoPtr> GetCatalogue();
  // The world heights of the root canvas's top and bottom edges, and the
  // row height.
  void ReadLayout();
  // The world heights of the root canvas's top and bottom edges.
  void ReadView();
  // Reads the view's edges again next frame and recycles.
  engine::Task<void> RefreshView();
  void PlaceRow(PairUI* pair, float topY);
  // The row template's width-to-height ratio, read from a row.
  float RowRatio();

  core::DateTime m_todayDate;
  int m_lastIndex = 0;
  // Advanced whenever the map is rebuilt or its positions change.
  std::uint64_t m_mapVersion = 0;
  float m_headerHeight = -1;
  float m_rowRatio = -1;

  // The pools: free rows (the grid's own ring, _pairs, stays empty), rows
  // in use, free headers.
  std::vector<engine::Handle<PairUI>> _freePairs;
  std::vector<engine::Handle<PairUI>> _activePairs;
  std::vector<engine::Handle<MonthContainer>> _headers;
  // Each live header's toggle listener.
  std::vector<std::pair<engine::Handle<MonthContainer>, engine::Subscription>> m_headerListeners;

  std::vector<DailyElement> m_map;
  std::vector<MonthInfoPtr> m_months;
  DailyElement m_dailyBanner;

  // Single-flight marks besides the grid's m_updateModels, m_updatingLists
  // and m_scrollingCalc.
  bool m_checkingToday = false;
  bool m_initingImages = false;

  engine::Subscriptions m_dailySubscriptions;
};

}  // namespace menu
