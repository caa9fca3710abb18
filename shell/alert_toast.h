#pragma once
// TilvaneAlert: the in-app toast at the edge of the screen. It shows short
// localised messages one after another, five seconds each; a message that is
// not custom goes to the native one-button dialog instead. The toast holder
// is an object of the first scene; the toast object under it is shown and
// hidden, its animator plays the clips "Alert show", "Alert change" (whose
// event calls UpdateText) and "Alert hide". Main thread only.

#include <cstdint>
#include <deque>

#include "core/world_value.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "shell/localize_keys.h"

namespace shell {

class AlertAnimator;
class LanguagedText;

class TilvaneAlert : public engine::Component {
 public:
  static constexpr const char* kShowClip = "Alert show";
  static constexpr const char* kChangeClip = "Alert change";
  static constexpr const char* kHideClip = "Alert hide";
  // How long each message stays.
  static constexpr double kShowSeconds = 5.0;
  // The poll while the app is in the background.
  static constexpr double kBackgroundPoll = 0.3;

  // Set by the template.
  engine::Handle<AlertAnimator> animator;
  engine::Handle<LanguagedText> text;
  engine::Handle<engine::GameObject> toast;  // the object shown and hidden

  // A show loop runs and the toast is up.
  static inline core::WorldValue<struct TilvaneAlertShowingTag, bool> Showing{false};

  // Custom: queued on the toast (a key already queued is not queued twice);
  // otherwise the native one-button dialog.
  static void ShowAlert(LocalizeKeys key, bool isCustom);
  // Empties the queue and plays the hide clip, if showing.
  static void HideAlert();
  // Empties the queue and hides the toast at once, if showing.
  static void HideAlertFast();
  // The toast of this run, or null.
  static TilvaneAlert* Instance();

  // The change clip's event: the label takes the next message.
  void UpdateText();

  // Inspection.
  const std::deque<LocalizeKeys>& Keys() const { return m_keys; }
  bool ToastVisible() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static engine::Handle<TilvaneAlert>& InstanceSlot();
  void Queue(LocalizeKeys key);
  engine::Task<void> ShowLoop(std::uint64_t loop);
  engine::Task<void> WhileInBackground();
  void ShowToast();
  void Play(const char* clip);

  std::deque<LocalizeKeys> m_keys;
  LocalizeKeys m_nextKey{};
  bool m_appInBackground = false;
  std::uint64_t m_loop = 0;  // the newest show loop; an older one ends quietly
  engine::Subscription m_onPaused;
};

}  // namespace shell
