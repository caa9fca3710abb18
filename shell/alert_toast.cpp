/*
 * Puts one short message at a time on the toast, or hands it to a native dialog. Queue clears
 * whatever is up, stores the key and starts a numbered ShowLoop, which waits for the foreground,
 * takes the key, shows the toast and hides it after five seconds. Showing and m_loop tie the calls
 * together: the hide methods drop Showing at once, and a loop compares its number with m_loop
 * after each wait before it touches the toast.
 */
#include "shell/alert_toast.h"

#include <algorithm>
#include <string>

#include "core/ddebug.h"
#include "core/world_value.h"
#include "engine/scheduler.h"
#include "platform/audio_manager.h"
#include "platform/dialog_tool_wrapper.h"
#include "shell/alert_toast_animator.h"
#include "shell/languaged_text.h"
#include "shell/main_manager.h"

namespace shell {

engine::Handle<TilvaneAlert>& TilvaneAlert::InstanceSlot() { return core::WorldInstance<TilvaneAlert>(); }

TilvaneAlert* TilvaneAlert::Instance() { return InstanceSlot().get(); }

void TilvaneAlert::Awake() { InstanceSlot() = engine::Ref(this); }

void TilvaneAlert::Start() {
  if (auto* controller = MainManager::Instance())
    m_onPaused = controller->OnAppPaused.Subscribe([this](bool paused) { m_appInBackground = paused; });
}

void TilvaneAlert::OnDestroy() {
  // The listener captures this, so it must end with the component.
  m_onPaused.Reset();
  // Only the toast in the slot clears it, so a late destruction leaves a successor and its Showing
  // flag alone.
  if (InstanceSlot() == this) {
    InstanceSlot().reset();
    Showing = false;
  }
}

void TilvaneAlert::ShowAlert(LocalizeKeys key, bool isCustom) {
  if (isCustom) {
    if (auto* alert = Instance()) {
      alert->Queue(key);
      return;
    }
    core::DDebug::LogError("TilvaneAlert: there is no toast; the message goes to a dialog");
  }
  platform::DialogToolWrapper::ShowCustomDialog(key, LocalizeKeys::ok);
}

void TilvaneAlert::Queue(LocalizeKeys key) {
  // Finds only keys still waiting, for instance while the app is in the background; the message on
  // screen has left the queue, so asking for it again restarts it.
  if (std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end()) return;
  // Must run before the push, because it empties the queue of a showing toast and would take the
  // new key with it.
  HideAlert();
  m_keys.push_back(key);
  if (!Showing) StartTask(ShowLoop(++m_loop));
}

void TilvaneAlert::HideAlert() {
  if (!Showing) return;
  Showing = false;
  if (auto* alert = Instance()) {
    alert->m_keys.clear();
    alert->Play(kHideClip);
  }
}

void TilvaneAlert::HideAlertFast() {
  if (!Showing) return;
  Showing = false;
  auto* alert = Instance();
  if (!alert) return;
  alert->m_keys.clear();
  if (auto* clips = alert->animator.get()) clips->Stop();
  if (auto* object = alert->toast.get()) object->SetActive(false);
}

void TilvaneAlert::UpdateText() {
  if (auto* label = text.get()) label->SetText(m_nextKey);
}

bool TilvaneAlert::ToastVisible() const {
  const auto* object = toast.get();
  return object && object->activeSelf();
}

void TilvaneAlert::ShowToast() {
  if (auto* object = toast.get()) object->SetActive(true);
  Play(kShowClip);
}

void TilvaneAlert::Play(const char* clip) {
  if (auto* clips = animator.get()) {
    clips->Play(clip);
    return;
  }
  // Without an animator the toast simply appears and goes.
  if (std::string(clip) == kHideClip)
    if (auto* object = toast.get()) object->SetActive(false);
}

engine::Task<void> TilvaneAlert::WhileInBackground() {
  while (m_appInBackground) co_await engine::Seconds(kBackgroundPoll);
}

// Each ShowAlert that finds no loop starts one; a loop that a newer one has
// replaced ends at its next wake without touching the toast, so the newer
// message keeps its full time.
engine::Task<void> TilvaneAlert::ShowLoop(std::uint64_t loop) {
  Showing = true;
  co_await WhileInBackground();
  if (loop != m_loop) co_return;
  while (!m_keys.empty()) {
    const LocalizeKeys key = m_keys.front();
    m_keys.pop_front();
    if (auto* label = text.get()) label->SetText(key);
    platform::AudioManager::PlayPopup();
    ShowToast();
    co_await engine::Seconds(kShowSeconds);
    if (loop != m_loop) co_return;
    for (;;) {
      if (m_keys.empty()) {
        // HideAlert during the five seconds has already played the hide clip and cleared Showing,
        // so the clip is not played twice.
        if (Showing) {
          Play(kHideClip);
          Showing = false;
        }
        break;
      }
      if (!Showing) break;
      m_nextKey = m_keys.front();
      m_keys.pop_front();
      platform::AudioManager::PlayPopup();
      Play(kChangeClip);
      co_await engine::Seconds(kShowSeconds);
      if (loop != m_loop) co_return;
      co_await WhileInBackground();
      if (loop != m_loop) co_return;
    }
  }
  Showing = false;
}

}  // namespace shell
