#include "menu/model_ui.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "catalogue/internet_connection.h"
#include "colouring/game_manager.h"
#include "core/app_data.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "core/image_map.h"
#include "core/sprite_map.h"
#include "core/system_extends.h"
#include "core/textures_pools_controller.h"
#include "core/ui_widgets/button_pointer.h"
#include "core/ui_widgets/widgets.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "menu/preview_view.h"
#include "shell/delete_dialog.h"
#include "shell/main_manager.h"
#include "works/cloud_manager.h"

namespace menu {
namespace {

struct CellEvents {
  engine::Event<ModelUI*> beforeLoadLevel;
  engine::Event<std::string> deleteImage;
};
CellEvents& Events() { return engine::World().Get<CellEvents>(); }

template <class T>
void SetActive(const engine::Handle<T>& handle, bool active) {
  if (auto* target = handle.get()) {
    if constexpr (std::is_same_v<T, engine::GameObject>) target->SetActive(active);
    else target->gameObject()->SetActive(active);
  }
}

bool IsOfPicture(const works::WorkDataPtr& work, const std::string& key) { return work && work->ImageID == key; }

works::WorkDataPtr OpenWork() {
  auto* game = colouring::GameManager::Instance();
  return game ? game->CurrentWorkData() : nullptr;
}

}  // namespace

engine::Event<ModelUI*>& ModelUI::OnBeforeLoadLevel() { return Events().beforeLoadLevel; }
engine::Event<std::string>& ModelUI::OnDeleteImage() { return Events().deleteImage; }

ModelUI::ModelUI() = default;
ModelUI::~ModelUI() = default;

std::string ModelUI::ImageID() const {
  if (!m_work) return {};
  return m_work->ImageInfo ? m_work->ImageInfo->Key : m_work->ImageID;
}

bool ModelUI::IsActiveAndEnabledNow() const { return !IsDestroyed() && gameObject() && isActiveAndEnabled(); }

bool ModelUI::CheckLoadingOutoftime(std::int32_t callCount) const {
  return IsDestroyed() || !gameObject() || callCount != m_callCount;
}

// ---- waiting state ----

void ModelUI::StartWait() {
  if (m_wait) return;
  m_wait = true;
  SetActive(_waiter, IsActiveAndEnabledNow());
  SetActive(_white, true);
  if (m_isShowNumber) SetActive(_day, false);
}

void ModelUI::StopWait() {
  if (!m_wait) return;
  m_wait = false;
  SetActive(_waiter, false);
  SetActive(_white, false);
  if (m_isShowNumber) SetActive(_day, true);
}

// ---- binding and refresh ----

engine::Task<void> ModelUI::SetWork(works::WorkDataPtr workData, bool showNumber, engine::ui::ScrollRect* scrollView,
                                    bool isLoad) {
  const std::int32_t call = ++m_callCount;
  if (!workData) co_return;
  // The binding runs in the cell's own tasks, so a caller may drop the task.
  auto self = engine::Ref(this);
  auto done = std::make_shared<bool>(false);
  StartTask(BindTask(call, std::move(workData), showNumber, engine::Handle<engine::ui::ScrollRect>(scrollView),
                     isLoad, done));
  auto ended = [self, done] { return *done || !engine::Alive(self); };
  co_await engine::Until(ended);
}

engine::Task<void> ModelUI::BindTask(std::int32_t call, works::WorkDataPtr workData, bool showNumber,
                                     engine::Handle<engine::ui::ScrollRect> scroll, bool isLoad,
                                     std::shared_ptr<bool> done) {
  struct Done {
    std::shared_ptr<bool> flag;
    ~Done() { *flag = true; }
  } mark{std::move(done)};
  auto self = engine::Ref(this);
  StartWait();
  SetActive(_completed, false);
  SetActive(m_bonusIcon, false);

  // No load while the grid flies past.
  while (engine::Alive(scroll) && std::abs(scroll->velocity().y) > kMaxLoadScrollSpeed && engine::Alive(self) &&
         !CheckLoadingOutoftime(call)) {
    co_await engine::Seconds(0.1);
  }
  if (!engine::Alive(self) || CheckLoadingOutoftime(call)) co_return;

  if (m_work && m_work->ImageID != workData->ImageID) UnloadPreview();
  m_work = workData;
  m_isShowNumber = showNumber;
  co_await engine::NextFrame();
  if (!engine::Alive(self)) co_return;
  if (isLoad && IsOfPicture(m_work, workData->ImageID)) {
    m_loadMapAttemps = MAX_MAP_LOAD_ATTEMPS;
    Reinit(false);
  }
}

void ModelUI::UpdateLoad(bool isNeedReload) {
  if (!m_work) return;
  m_loadMapAttemps = MAX_MAP_LOAD_ATTEMPS;
  ++m_callCount;
  Reinit(isNeedReload);
}

void ModelUI::Reinit(bool isNeedReload) {
  if (IsDestroyed() || !gameObject()) return;
  if (m_reininting) {
    // One request waits for the running refresh and then runs with the
    // binding current at that time.
    m_reinitWaiting = true;
    m_pendingReload = m_pendingReload || isNeedReload;
    return;
  }
  StartTask(ReinitTask(isNeedReload));
}

engine::Task<void> ModelUI::ReinitTask(bool isNeedReload) {
  auto self = engine::Ref(this);
  m_reininting = true;
  try {
    co_await ReinitBody(isNeedReload);
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("ModelUI.Reinit error ") + e.what());
  }
  if (!engine::Alive(self)) co_return;
  m_reininting = false;
  if (!m_reinitWaiting) co_return;
  m_reinitWaiting = false;
  const bool reload = std::exchange(m_pendingReload, false);
  if (m_work) Reinit(reload);
}

engine::Task<void> ModelUI::ReinitBody(bool isNeedReload) {
  auto self = engine::Ref(this);
  const std::int32_t call = m_callCount;
  StartWait();
  const works::WorkDataPtr work = m_work;
  if (!work) co_return;
  // The cloud is downloading this work: it stays waiting.
  if (works::CloudManager::IsUpdatedId(work->ImageID)) co_return;

  auto* config = core::GameConfig::Instance();
  if (config && config->ShowImagesId && m_idText) {
    m_idText->SetText(ImageID() + (m_previewType == catalogue::PreviewResultType::PreviewV2 ? "__V2" : ""));
    m_idText->gameObject()->SetActive(true);
  }

  bool loaded = co_await Load(call, work, isNeedReload);
  while (engine::Alive(self) && IsActiveAndEnabledNow() && !loaded && !CheckLoadingOutoftime(call)) {
    co_await engine::Seconds(2.0);
    if (!engine::Alive(self)) co_return;
    loaded = co_await Load(call, work, isNeedReload);
  }
  if (!engine::Alive(self)) co_return;

  if (loaded) {
    StopWait();
  } else if (!CheckLoadingOutoftime(call)) {
    UnloadPreview();
  }
  if (!m_work) co_return;
  ShowBadges();
  if (m_updateOnEnable && !IsActiveAndEnabledNow()) DisableCleanup();
  if (m_modelsScrollType == ModelsScroll::Types::New && !CheckLoadingOutoftime(call))
    ImpressionsCount(ImpressionsCount() + 1);
}

void ModelUI::ShowBadges() {
  const works::WorkDataPtr open = OpenWork();
  if (open && open->ImageID == m_work->ImageID && m_work->Completed && !m_work->AnimatedAlready) {
    m_work->AnimatedAlready = true;
    StartTask(AnimationActivationCompleted());
  } else {
    SetActive(_completed, m_work->Completed);
  }
  const auto& info = m_work->ImageInfo;
  const bool showDay = info && info->IsDaily && m_isShowNumber && !m_wait;
  if (showDay && _textNum) _textNum->SetText(std::to_string(info->Day));
  SetActive(_day, showDay);
  SetActive(m_bonusIcon, info && info->IsBonus);
}

engine::Task<bool> ModelUI::Load(std::int32_t callCount, works::WorkDataPtr work, bool isNeedReload) {
  auto self = engine::Ref(this);
  if (!work || CheckLoadingOutoftime(callCount)) co_return false;
  if (isNeedReload) UnloadPreview();
  const engine::Handle<engine::GameObject> anchor = engine::Ref(gameObject());

  std::shared_ptr<works::PreviewResult> result = co_await work->LoadPreviewAsync(true, anchor);
  if (!engine::Alive(self) || CheckLoadingOutoftime(callCount)) {
    ReleasePreview(result.get());
    co_return false;
  }
  while (!result && m_loadMapAttemps > 0) {
    --m_loadMapAttemps;
    co_await engine::Seconds(0.3);
    if (!engine::Alive(self) || CheckLoadingOutoftime(callCount)) co_return false;
    if (!catalogue::InternetConnection::IsAvailable()) continue;
    result = co_await work->LoadPreviewAsync(true, anchor);
    if (!engine::Alive(self) || CheckLoadingOutoftime(callCount)) {
      ReleasePreview(result.get());
      co_return false;
    }
  }

  const bool loaded = ShowPreview(_rawImagesMap.get(), rawImage.get(), result.get(), work->ImageInfo.get());
  m_previewType = result ? result->PreviewResultType : catalogue::PreviewResultType::Undefined;
  co_return loaded;
}

void ModelUI::UnloadPreview() {
  if (m_work) m_work->CancelLoadingPreview();
  UnloadPreviewViews(_rawImagesMap.get(), rawImage.get());
  SetActive(rawImage, false);
}

// ---- the completed badge's pop ----

engine::Task<void> ModelUI::AnimationActivationCompleted() {
  auto self = engine::Ref(this);
  auto* badge = _completed.get();
  if (!badge) co_return;
  badge->SetActive(true);
  const engine::Handle<engine::ui::Graphic> graphic = engine::Ref(badge->GetComponent<engine::ui::Graphic>());
  if (auto* g = graphic.get()) g->SetColor(core::ColorsExtensions::GetWithAlpha(g->color(), 0));
  co_await engine::Seconds(0.7);
  if (!engine::Alive(self) || !m_work || !IsOfPicture(OpenWork(), m_work->ImageID)) co_return;

  constexpr float kDuration = 0.6f;
  float elapsed = 0;
  while (true) {
    const float d = std::min(1.0f, elapsed / kDuration);
    if (auto* g = graphic.get()) g->SetColor(core::ColorsExtensions::GetWithAlpha(g->color(), d));
    if (auto* b = _completed.get()) {
      const float s = 1.5f - std::abs(d - 0.5f);
      b->transform()->SetLocalScale({s, s, s});
    }
    if (d >= 1.0f) break;
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
    elapsed += engine::Time::deltaTime();
  }
}

// ---- switching, enable and disable ----

void ModelUI::Active(bool value) {
  for (const auto& child : children) SetActive(child, value);
  if (!value) {
    // A hidden cell holds no preview: a load still running is stale.
    ++m_callCount;
    m_reinitWaiting = false;
    m_pendingReload = false;
    UnloadPreview();
    return;
  }
  StartWait();
  SetActive(_waiter, IsActiveAndEnabledNow());
  if (m_work) {
    m_loadMapAttemps = MAX_MAP_LOAD_ATTEMPS;
    ++m_callCount;
    Reinit(false);
  }
}

void ModelUI::OnEnable() {
  if (!m_updateOnEnable) return;
  StartWait();
  SetActive(_waiter, true);
  if (m_work) {
    m_loadMapAttemps = MAX_MAP_LOAD_ATTEMPS;
    ++m_callCount;
    Reinit(false);
  }
}

void ModelUI::OnDisable() { DisableCleanup(); }

void ModelUI::DisableCleanup() {
  ++m_callCount;
  // A disabled cell asks for nothing more; enabling refreshes it.
  m_reinitWaiting = false;
  m_pendingReload = false;
  StartWait();
  SetActive(_completed, false);
  SetActive(m_bonusIcon, false);
  SetActive(_waiter, false);
  UnloadPreview();
}

void ModelUI::BreakSaves() {
  if (!m_work || !m_work->IsBegined()) return;
  m_work->DeleteScreenshot();
  m_loadMapAttemps = MAX_MAP_LOAD_ATTEMPS;
  ++m_callCount;
  Reinit(true);
}

// ---- impressions ----

int ModelUI::ImpressionsCount() const {
  if (!m_work || !m_work->ImageInfo || m_work->ImageInfo->IsDaily) return 0;
  return core::AppData::ImpressionCount(m_work->ImageInfo->Key);
}

void ModelUI::ImpressionsCount(int value) {
  if (!m_work || !m_work->ImageInfo || m_work->ImageInfo->IsDaily) return;
  const std::string& key = m_work->ImageInfo->Key;
  if (!core::AppData::ImpressionSend(key)) core::AppData::SetImpressionCount(key, value);
}

// ---- opening ----

void ModelUI::Start() {
  auto self = engine::Ref(this);
  m_subscriptions.Add(works::CloudManager::OnUpdatedWork().Subscribe([self](const std::string& id) {
    if (auto* cell = self.get()) cell->OnUpdatedWorkHandler(id);
  }));
  if (auto* pointer = m_pointer.get()) {
    pointer->InitTap([self] {
      // The open outlives the cell: the menu goes while the picture opens.
      if (auto* cell = self.get()) engine::Forget(cell->LoadLevel());
    });
    pointer->InitLongTap([self] {
      auto* cell = self.get();
      if (!cell || !cell->m_work) return;
      auto restart = [self] {
        if (auto* c = self.get()) engine::Forget(c->RestartCallback());
      };
      auto remove = [self] {
        if (auto* c = self.get()) c->DeleteCallback();
      };
      shell::DeleteImageDialog::Show(cell->m_work, restart, remove);
    });
  }
}

void ModelUI::OnDestroy() { m_subscriptions = engine::Subscriptions(); }

void ModelUI::OnUpdatedWorkHandler(const std::string& id) {
  if (m_work && m_work->ImageID == id) StartWait();
}

void ModelUI::DeleteCallback() {
  if (!m_work) return;
  core::SystemExtends::SafeInvoke(OnDeleteImage(), m_work->ImageID);
}

engine::Task<void> ModelUI::RestartCallback() {
  if (!m_work) co_return;
  const std::string key = m_work->ImageID;
  const bool opened = co_await LoadLevel();
  if (!opened) core::SystemExtends::SafeInvoke(OnDeleteImage(), key);
}

engine::Task<bool> ModelUI::LoadLevel() {
  if (m_wait || !m_work) co_return false;
  auto* controller = shell::MainManager::Instance();
  if (!controller) co_return false;
  auto self = engine::Ref(this);
  auto wait = [self] {
    if (auto* cell = self.get()) cell->StartWait();
  };
  auto stopWait = [self] {
    if (auto* cell = self.get()) cell->StopWait();
  };
  auto before = [self] {
    if (auto* cell = self.get()) core::SystemExtends::SafeInvoke(OnBeforeLoadLevel(), cell);
  };
  const bool opened = co_await controller->LoadLevel(m_work, wait, stopWait, openedFrom, before);
  co_return opened;
}

}  // namespace menu
