#pragma once
// A library grid: one scrolling page of picture cells (new, popular, bonus,
// my works, in progress; the daily calendar derives from it). The filtered
// list holds only picture keys; a ring of rows, one screen plus one row
// tall, is moved and refilled as the player scrolls.
//
// Every grid (and anything else that registers) counts for WaitAllInit
// while it lives, so the scene flow can wait until all of them have their
// first list. The registrations are the current App's.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/task.h"

namespace catalogue {
class ImageInfo;
}
namespace works {
class WorkData;
}

namespace menu {

class IFilter;
class ModelUI;
class PairUI;
class PivotScrollView;

class ModelsScroll : public engine::Component {
 public:
  // The page type; the grid's filter is chosen by it.
  enum class Types : std::uint8_t { Undefined = 0, New = 1, Popular = 2, MyWorks = 3, InProgress = 4, Bonus = 5, Daily = 6 };

  ModelsScroll();
  ~ModelsScroll() override;

  // ---- set in the scene ----
  Types m_type = Types::Undefined;
  // Saves and restores the scroll position around opening a picture.
  bool m_rememberScrollPosition = false;

  // ---- virtual operations (the daily calendar overrides them) ----
  virtual void SubscribeToEvents();
  virtual void UnsubscribeFromEvents();
  // After a work was deleted from a cell or the daily banner, or a
  // restarted work failed to open.
  virtual void OnDeleteImageHandler(std::string id);
  // Every grid hears every cell tap, just before the picture opens.
  virtual void OnLoadLevelHandler(ModelUI* modelUI);
  // Lays the list out again (withUpdateList reloads it from the catalogue)
  // and refreshes the cells; single-flight: a second caller waits for the
  // running one and returns.
  virtual engine::Task<void> UpdateModelsUI(std::string id, bool updateModels, bool rememberPos, bool withUpdateList);
  // The remembered position for this grid (consumed), else 1 (the top).
  virtual float CheckForPreviousPosition();
  // The recycling pass: moves and fills rows until the screen is covered.
  virtual void OnScroll();

  // True once a list has been laid out since creation or the last stale mark.
  virtual bool IsInited() const { return m_initialized; }

  // Animated scroll to the top (0.05 s), then the full reload.
  void ScrollToTop();
  // Jumps to vertical position value (1 is the top) and lays the current
  // list out again at the top without reloading it.
  void OnToggle(float value);

  IFilter* Filter();
  PivotScrollView* PivotScroll();
  engine::Vector2 ContentAnchoredPosition();
  void SetContentAnchoredPosition(engine::Vector2 position);
  float BannerSize() const { return m_bannerSize; }
  void SetBannerSize(float size) { m_bannerSize = size; }
  // Length of the current filtered list; -1 before the first list.
  int ImagesCount() const { return m_imagesCount; }
  const std::vector<std::string>& ImagesIds() const { return m_imagesIds; }

  // Cells per row: 3 on a tablet, else 2.
  static int ModelsNumberInPair();
  // The row template's width-to-height ratio (1 when it has none), read
  // once per run.
  static float Ratio();
  // The row template of this device: the tablet's (three cells) or the
  // phone's (two). Rows are instantiated from it by name.
  static const char* PairTemplateName();
  // Names of the row templates (registered by the app).
  static constexpr const char* kPairPhoneTemplate = "PairPhone";
  static constexpr const char* kPairTabletTemplate = "PairTablet";

  // Raised after every completed list update.
  engine::Event<> OnUpdated;

  // Sets the main tab bar's EndWait, then tests every 0.15 s until every
  // registered grid is initialised or destroyed, or the app controller is gone.
  static engine::Task<void> WaitAllInit();
  // True once WaitAllInit has started (the tab bar's initial wait is over).
  static bool InitialWaitEnded();

  // Grids that are not ModelsScroll register here; an entry counts until
  // its component is destroyed.
  static void RegisterGrid(engine::Component* owner, std::function<bool()> isInited);
  static void UnregisterGrid(const engine::Component* owner);
  // Every ModelsScroll that exists, in creation order.
  static std::vector<ModelsScroll*> Scrolls();

  // The ring of rows, in ring order; m_startPairIndex is the topmost.
  const std::vector<engine::Handle<PairUI>>& Pairs() const { return _pairs; }
  int StartIndex() const { return m_startIndex; }
  float CellHeight() const { return m_cell; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

  engine::Task<void> UpdateScroll();
  engine::Task<void> UpdateList(float p, bool reloadList);
  engine::Task<void> InitImages(const std::vector<std::shared_ptr<catalogue::ImageInfo>>* list, float p);
  engine::Task<void> SetPair(int pairInd, int workIndex, bool notSkipFromBack);
  engine::Task<std::shared_ptr<works::WorkData>> GetWorkData(int index);
  void InstantiatePairs();
  // Places a row at the position of list row `row`.
  void PlacePair(PairUI* pair, int row);
  float ContentHeight(int rowCount) const;
  int RowCount() const;

  bool IsNeedTop();
  bool IsNeedBottom();
  engine::Task<void> Decrement(bool fill);
  engine::Task<void> Increment(bool fill);
  engine::Task<void> ScrollPass();
  engine::Task<void> OnToggleTask(float value);
  void DecPair();
  void IncPair();

  void OnScrollHandler(engine::Vector2 value);
  engine::Task<void> DataManagerOnImagesUpdated();
  void DataManagerOnBonusImagesUpdated();
  void UpdateListForCloud();
  engine::Task<void> OnChangeHideHandler();
  engine::Task<void> ScrollToTopTask();

  std::shared_ptr<IFilter> m_filter;
  bool m_savedHideCompleted = false;
  bool m_initialized = false;
  engine::Handle<PivotScrollView> m_scroll;
  int m_startIndex = 0;
  int m_startPairIndex = 0;
  int m_lastPairIndex = 0;
  int m_dinamicPairCount = 0;
  float m_cell = 1;
  float m_top = 0;
  float m_bottom = 0;
  std::array<engine::Vector3, 4> m_corners{};
  float m_bannerSize = 0;
  std::vector<engine::Handle<PairUI>> _pairs;
  std::vector<std::string> m_imagesIds;
  int m_imagesCount = -1;
  bool m_changedHide = false;
  bool m_topping = false;
  bool m_updateModels = false;
  bool m_updatingLists = false;
  bool m_scrollingCalc = false;

  engine::Subscriptions m_subscriptions;
};

}  // namespace menu
