#include "colouring/picture_share.h"

#include <exception>
#include <utility>

#include "colouring/game_manager.h"
#include "core/ddebug.h"
#include "core/textures_pools_controller.h"
#include "engine/clipboard.h"
#include "engine/render/texture.h"
#include "engine/scheduler.h"
#include "platform/local_notification_wrapper.h"
#include "platform/wrapper_plugins.h"
#include "shell/alert_toast.h"

namespace colouring {
namespace {

// A photo borrowed from the texture pools, given back when it goes out of
// scope, whatever ended the share.
class PooledPhoto {
 public:
  PooledPhoto() = default;
  PooledPhoto(const PooledPhoto&) = delete;
  PooledPhoto& operator=(const PooledPhoto&) = delete;
  ~PooledPhoto() { Release(); }
  void Take(core::TexturePtr texture) {
    Release();
    m_texture = std::move(texture);
  }
  void Release() {
    if (m_texture) core::TexturesPoolsController::ReleaseTexture(m_texture);
    m_texture.reset();
  }
  const core::TexturePtr& get() const { return m_texture; }

 private:
  core::TexturePtr m_texture;
};

}  // namespace

engine::Task<void> PictureShare::UIShare(works::WorkDataPtr workData) {
  if (m_isSharing) co_return;
  m_isSharing = true;
  m_workData = std::move(workData);
  // The share runs on in the scheduler, so dropping the returned task
  // neither cuts it short nor leaves the flag set.
  auto run = Run();
  engine::Forget(std::move(run));
}

engine::Task<void> PictureShare::Run() {
  auto self = engine::Ref(this);
  try {
    CopyHashtagText();
    // The photo never catches a half-replayed picture.
    if (GameManager* game = GameManager::Instance(); game && game->IsPaintingAnimationCoroutine()) {
      engine::Handle<GameManager> gameHandle = engine::Ref(game);
      auto replayDone = [self, gameHandle] {
        return !engine::Alive(self) || !engine::Alive(gameHandle) || !gameHandle->IsPaintingAnimationCoroutine();
      };
      co_await engine::Until(replayDone);
    }
    if (engine::Alive(self)) {
      shell::TilvaneAlert::ShowAlert(shell::LocalizeKeys::share_tag_copied, true);
      co_await engine::Seconds(TOAST_DELAY);
      if (engine::Alive(self)) {
        auto share = SharePhotoVideoCallback(platform::ActionSheetResult::Photo);
        co_await share;
      }
    }
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("PictureShare: the share failed: ") + e.what());
  }
  if (engine::Alive(self)) m_isSharing = false;
}

engine::Task<void> PictureShare::SharePhotoVideoCallback(platform::ActionSheetResult result) {
  if (result != platform::ActionSheetResult::Photo) {
    core::DDebug::LogError("PictureShare: nothing to share for the action sheet's answer " +
                     std::to_string(static_cast<int>(result)));
    co_return;
  }
  auto self = engine::Ref(this);
  GameManager* game = GameManager::Instance();
  if (!game) {
    core::DDebug::LogError("PictureShare: no picture to photograph");
    co_return;
  }
  PooledPhoto photo;
  auto taking = game->TakeAPhoto();
  core::TexturePtr taken = co_await taking;
  photo.Take(std::move(taken));
  if (!engine::Alive(self)) co_return;
  if (!photo.get()) {
    core::DDebug::LogError("PictureShare: the picture could not be photographed");
    co_return;
  }

  platform::EventArgs args = GetDictionary(m_workData);
  args["type"] = "picture";
  platform::EventManager::SendEvent(platform::EventToken::share_art, std::move(args));
  // The share sheet sends the app to the background: no reminders for that pause.
  platform::LocalNotificationWrapper::DisableNotifications();
  native::Bytes jpeg = photo.get()->EncodeToJPG(75);
  photo.Release();
  auto sharing = platform::WrapperPlugins::ShareImage(std::move(jpeg), [](bool, bool, platform::WrapperPlugins::SharedBy) {});
  co_await sharing;
}

void PictureShare::CopyHashtagText() { engine::Clipboard::SetText(HASHTAG); }

std::string PictureShare::ProgressBucket(std::size_t steps, std::int32_t total) {
  const float p = total > 0 ? static_cast<float>(steps) / static_cast<float>(total) : 0.0f;
  if (p >= 1.0f) return "100";
  if (p >= 0.5f) return "50";
  if (p >= 0.25f) return "25";
  if (p >= 0.01f) return "1";
  return "0";
}

platform::EventArgs PictureShare::GetDictionary(const works::WorkDataPtr& workData) {
  platform::EventArgs args;
  args["watermark"] = "no";
  if (!workData) {
    args["progress"] = "0";
    return args;
  }
  const std::size_t steps = workData->History ? workData->History->Count() : 0;
  args["progress"] = ProgressBucket(steps, workData->TotalCount());
  args["pieces"] = std::to_string(workData->TotalCount());
  return args;
}

}  // namespace colouring
