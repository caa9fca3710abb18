#pragma once
// ModelUI: one picture cell of the menu (the library grids, the daily
// calendar, today's suggestions of the completion window). A cell is bound
// to a work and loads that work's preview lazily, showing a spinner over a
// white placeholder meanwhile; the preview is a tiled image (through a
// SpriteMap) or a single pooled texture. A tap opens the picture through the
// app controller, a long press offers restart or delete.
//
// Cells are recycled: every binding, enable, disable and forced refresh
// advances the cell's call number, and a load that finds the number changed
// after a wait stops and gives back what it loaded. A refresh requested while
// another runs waits for it and then runs once with the newest binding.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/preview_result_type.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "menu/models_scroll.h"
#include "works/work_data.h"

namespace engine::ui {
class RawImage;
class ScrollRect;
class Text;
}  // namespace engine::ui
namespace core {
class ButtonPointer;
class SpriteMap;
}  // namespace core

namespace menu {

class ModelUI : public engine::Component {
 public:
  // Preview retries a refresh may make after its first attempt.
  static constexpr std::int32_t MAX_MAP_LOAD_ATTEMPS = 3;
  // Scrolling faster than this (units per second) holds a binding's load back.
  static constexpr float kMaxLoadScrollSpeed = 3000.0f;
  // The placeholder texture that is never given back to the pools.
  static constexpr const char* kWhiteSquareName = "white square";

  // Raised just before the app controller opens a cell's picture (the
  // current App's event).
  static engine::Event<ModelUI*>& OnBeforeLoadLevel();
  // Raised with the picture key when the player deleted a cell's work or its
  // restart did not open (the current App's event).
  static engine::Event<std::string>& OnDeleteImage();

  ModelUI();
  ~ModelUI() override;

  // The bound work; null before the first binding.
  const works::WorkDataPtr& Work() const { return m_work; }
  // The kind of the preview last loaded.
  catalogue::PreviewResultType PreviewType() const { return m_previewType; }
  // The key of the bound work's picture; empty without a work.
  std::string ImageID() const;

  // Binds the cell to a work (a null work only advances the call number).
  // With a scroll view the load waits while it moves faster than
  // kMaxLoadScrollSpeed; with isLoad the preview load starts once bound.
  engine::Task<void> SetWork(works::WorkDataPtr workData, bool showNumber, engine::ui::ScrollRect* scrollView,
                             bool isLoad);
  // With a work: retries reset, call number advanced, Reinit(isNeedReload).
  void UpdateLoad(bool isNeedReload);
  // Starts a refresh (not awaited). A request during a running refresh runs
  // once after it, with the call number current then.
  void Reinit(bool isNeedReload);
  // Switches every object of `children`; false unloads the preview, true
  // shows the waiting state and refreshes a bound cell.
  void Active(bool value);
  // For a begun work: deletes its stored screenshot and reloads the preview.
  void BreakSaves();
  // The picture's impression count of the app settings; 0 (and not written)
  // for a daily picture or a cell without a work. Written only until the
  // picture's first-click event has been sent.
  int ImpressionsCount() const;
  void ImpressionsCount(int value);
  // Opens the picture; false at once while the cell waits.
  engine::Task<bool> LoadLevel();
  void StartWait();
  void StopWait();
  // True when the cell is gone or `callCount` is not the current call.
  bool CheckLoadingOutoftime(std::int32_t callCount) const;
  // The grid that owns the cell: remembers its type.
  void SetModelsScroll(ModelsScroll* scroll);
  // True while a refresh runs.
  bool IsReiniting() const { return m_reininting; }

  // ---- state (the grids reset the retries and advance the call number) ----
  bool m_reininting = false;
  bool m_reinitWaiting = false;
  std::int32_t m_callCount = 0;
  bool m_wait = false;
  std::int32_t m_loadMapAttemps = MAX_MAP_LOAD_ATTEMPS;
  bool m_isShowNumber = false;
  ModelsScroll::Types m_modelsScrollType = ModelsScroll::Types::Undefined;

  // ---- scene references (set by the template) ----
  engine::Handle<engine::ui::RawImage> rawImage;
  engine::Handle<engine::GameObject> _waiter;
  engine::Handle<engine::GameObject> _white;
  engine::Handle<engine::GameObject> _completed;
  engine::Handle<engine::GameObject> _day;
  engine::Handle<engine::ui::Text> _textNum;
  engine::Handle<engine::GameObject> m_bonusIcon;
  engine::Handle<engine::ui::Text> m_idText;
  engine::Handle<core::ButtonPointer> m_pointer;
  engine::Handle<core::SpriteMap> _rawImagesMap;
  std::string openedFrom = "library";
  std::vector<engine::Handle<engine::GameObject>> children;
  bool m_updateOnEnable = true;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Task<void> ReinitTask(bool isNeedReload);
  engine::Task<bool> Load(std::int32_t callCount, works::WorkDataPtr work, bool isNeedReload);
  void UnloadPreview();
  void ShowBadges();
  void DisableCleanup();
  engine::Task<void> AnimationActivationCompleted();
  void OnUpdatedWorkHandler(const std::string& id);
  void DeleteCallback();
  engine::Task<void> RestartCallback();
  bool IsActiveAndEnabledNow() const;

  works::WorkDataPtr m_work;
  catalogue::PreviewResultType m_previewType = catalogue::PreviewResultType::Undefined;
  bool m_pendingReload = false;  // the waiting request asked for a reload
  engine::Subscriptions m_subscriptions;
};

}  // namespace menu
