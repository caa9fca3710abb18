#pragma once
// DailyBanner: today's picture with its title; a tap opens it, a long tap
// offers restart or delete. It heads the daily calendar (and may stand in
// the library, where only its title differs). It finds today's work through
// the catalogue, loads its preview with retries while online, and keeps
// itself current across days, resumes, cloud syncs and deletions. At most
// one update runs and one more waits. Main thread only.

#include <string>

#include "core/date_time.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "works/work_data.h"

namespace engine::ui {
class RawImage;
class Text;
}  // namespace engine::ui
namespace core {
class ButtonPointer;
class SpriteMap;
}  // namespace core

namespace menu {

// The work of the first daily picture dated today (local date); while there
// is none it asks again every 3 s (refreshing the catalogue while online)
// for as long as `stopper` lives. Null only once `stopper` is gone.
engine::Task<works::WorkDataPtr> GetTodayWork(engine::Handle<engine::Component> stopper);

class DailyBanner : public engine::Component {
 public:
  // Seconds between preview attempts while none came.
  static constexpr float kPreviewRetrySeconds = 3.0f;

  // Raised with the picture key when a work was deleted from a banner (the
  // current App's event).
  static engine::Event<std::string>& OnDeleteImage();

  DailyBanner();
  ~DailyBanner() override;

  // ---- scene references and values (set by the template) ----
  engine::Handle<engine::ui::Text> _date;   // the title's second line
  engine::Handle<engine::ui::Text> _daily;  // the title's first line
  engine::Handle<engine::ui::RawImage> _preview;
  engine::Handle<core::SpriteMap> _rawImagesMap;
  engine::Handle<engine::GameObject> _loadingAnimation;  // optional
  engine::Handle<core::ButtonPointer> _buttonPointer;    // optional
  bool InLibrary = false;

  // ---- state ----
  works::WorkDataPtr m_todayWork;
  core::DateTime m_todayDate;  // when the last update began; unset (MinValue) before
  bool IsLoading = false;
  bool m_waitingLoading = false;
  bool m_loadtingTaskActive = false;

  // The update (fire and forget); a forced one reloads the preview even for
  // the same work.
  void UpdateData(bool isForce);
  // A new day: unloads, shows the spinner and forces an update.
  void CheckToday();
  void UpdateTexts();
  void UnloadTextures();
  // Opens today's picture; false without a work or a live banner.
  engine::Task<bool> LoadLevel();

  // ---- handlers ----
  void OnAppPaused(bool isPause);
  void DataOnImagesUpdated();
  void OnUpdatedWorkHandler(const std::string& id);
  void OnDeleteImageModelUIHandler(const std::string& id);
  void OnDeleteHandler(const std::string& ignore);
  void LongTapCallback();
  void DeleteImageCallback();
  engine::Task<void> RestartImageCallback();
  void PrepareLoading();
  void EndLoading();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::Task<void> UpdateDataTask(bool isForce);
  void ShowSpinner(bool show);
  // Shows a loaded preview; false when it could not be shown.
  bool ShowPreview(const works::PreviewResult& result);

  bool m_started = false;
  engine::Subscriptions m_subscriptions;
};

}  // namespace menu
