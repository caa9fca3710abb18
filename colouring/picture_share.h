#pragma once
// PictureShare: the completion window's share. It sits on the window's
// object (the window's template adds it) and the window's share button
// calls UIShare with the window's work: the app's hashtag goes to the
// clipboard with a toast, and once a running paint replay has ended the
// picture is photographed (through GameManager::TakeAPhoto, no watermark),
// the "share_art" event is sent, the reminders are told to skip the pause
// the share sheet causes, and the photo goes as a JPEG to the share sheet
// (WrapperPlugins::ShareImage). The photo goes back to the texture pool on
// every path. One share at a time; a share that fails ends quietly and the
// next tap shares again.

#include <string>

#include "engine/object.h"
#include "engine/task.h"
#include "platform/action_sheet_wrapper.h"
#include "platform/event_manager.h"
#include "works/work_data.h"

namespace colouring {

class PictureShare : public engine::Component {
 public:
  // What goes to the clipboard.
  static constexpr const char* HASHTAG = "#zelvoapp";
  // Seconds between the toast and the photograph.
  static constexpr float TOAST_DELAY = 0.5f;

  // The share button's handler: ignored while a share of this window runs.
  // It keeps itself going when the returned task is dropped; hand it to
  // engine::Forget when nobody awaits it.
  engine::Task<void> UIShare(works::WorkDataPtr workData);
  // The share step; Photo is the one kind it shares (another is logged and
  // ends the share).
  engine::Task<void> SharePhotoVideoCallback(platform::ActionSheetResult result);

  // Puts HASHTAG on the clipboard.
  static void CopyHashtagText();
  // "watermark" ("no"), "progress" (the bucket of history entries over the
  // piece count: "100", "50", "25", "1" or "0") and "pieces" (the piece
  // count) of the work; the first and a "0" bucket when there is no work.
  static platform::EventArgs GetDictionary(const works::WorkDataPtr& workData);
  // The "progress" bucket of `steps` filled of `total` pieces.
  static std::string ProgressBucket(std::size_t steps, std::int32_t total);

  // A share runs, from the tap until the share sheet's call has returned.
  bool IsSharing() const { return m_isSharing; }

 private:
  engine::Task<void> Run();

  bool m_isSharing = false;
  works::WorkDataPtr m_workData;
};

}  // namespace colouring
