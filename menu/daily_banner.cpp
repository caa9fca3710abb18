#include "menu/daily_banner.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "catalogue/data_manager.h"
#include "catalogue/internet_connection.h"
#include "core/ddebug.h"
#include "core/image_map.h"
#include "core/sprite_map.h"
#include "core/system_extends.h"
#include "core/textures_pools_controller.h"
#include "core/ui_widgets/button_pointer.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/model_ui.h"
#include "menu/page_tab_toggle.h"
#include "menu/preview_view.h"
#include "shell/delete_dialog.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/unicode_case.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"

namespace menu {
namespace {

struct BannerEvents {
  engine::Event<std::string> deleteImage;
};

using Format = shell::LocalizationManager::Format;

std::string Localized(const std::string& key, Format format, bool formattedEnter) {
  auto* texts = shell::LocalizationManager::Instance();
  return texts ? texts->GetString(key, format, formattedEnter) : key;
}

std::string Locale() {
  auto* texts = shell::LocalizationManager::Instance();
  return texts ? texts->CurrentLocale() : std::string();
}

// "<month name> <day>" of today.
std::string MonthAndDay(const core::DateTime& now) {
  char key[16];
  std::snprintf(key, sizeof key, "month_%02d", now.Month());
  return Localized(key, Format::FirstUpper, false) + " " + std::to_string(now.Day());
}

bool SameDay(const core::DateTime& a, const core::DateTime& b) {
  return a.Year() == b.Year() && a.Month() == b.Month() && a.Day() == b.Day();
}

}  // namespace

engine::Task<works::WorkDataPtr> GetTodayWork(engine::Handle<engine::Component> stopper) {
  auto* data = catalogue::DataManager::Instance();
  if (!data) {
    core::DDebug::LogError("GetTodayWork: no data manager");
    co_return nullptr;
  }
  catalogue::ImageInfoPtr info = co_await data->GetTodayImage(stopper);
  if (!info || !engine::Alive(stopper)) co_return nullptr;
  auto index = works::SavedWorksList::Instance();
  if (!index) {
    core::DDebug::LogError("GetTodayWork: no saved-works index");
    co_return nullptr;
  }
  works::WorkDataPtr work = co_await index->WorkOfImageId(info->Key);
  if (!engine::Alive(stopper)) co_return nullptr;
  co_return work;
}

engine::Event<std::string>& DailyBanner::OnDeleteImage() { return engine::World().Get<BannerEvents>().deleteImage; }

DailyBanner::DailyBanner() = default;
DailyBanner::~DailyBanner() = default;

// ---- lifecycle ----

void DailyBanner::Start() {
  m_started = true;
  auto self = engine::Ref(this);
  auto reload = [self] {
    if (auto* banner = self.get()) banner->DataOnImagesUpdated();
  };
  if (auto index = works::SavedWorksList::Instance()) m_subscriptions.Add(index->OnWorksUpdated.Subscribe(reload));
  m_subscriptions.Add(works::CloudManager::OnUpdated().Subscribe(reload));
  if (auto* controller = shell::MainManager::Instance()) {
    m_subscriptions.Add(controller->OnAppPaused.Subscribe([self](bool paused) {
      if (auto* banner = self.get()) banner->OnAppPaused(paused);
    }));
  }
  m_subscriptions.Add(works::CloudManager::OnUpdatedWork().Subscribe([self](const std::string& id) {
    if (auto* banner = self.get()) banner->OnUpdatedWorkHandler(id);
  }));
  m_subscriptions.Add(OnDeleteImage().Subscribe([self](const std::string& id) {
    if (auto* banner = self.get()) banner->OnDeleteHandler(id);
  }));
  m_subscriptions.Add(ModelUI::OnDeleteImage().Subscribe([self](const std::string& id) {
    if (auto* banner = self.get()) banner->OnDeleteImageModelUIHandler(id);
  }));

  ShowSpinner(true);
  UpdateData(false);

  if (auto* pointer = _buttonPointer.get()) {
    pointer->InitTap([self] {
      // The open outlives the banner: the menu goes while the picture opens.
      if (auto* banner = self.get()) engine::Forget(banner->LoadLevel());
    });
    pointer->InitLongTap([self] {
      if (auto* banner = self.get()) banner->LongTapCallback();
    });
  }
}

void DailyBanner::OnEnable() {
  // The first enable comes before Start, which makes the first update.
  if (!m_started) return;
  if (m_todayDate.ticks != core::DateTime::MinTicks && !IsLoading) CheckToday();
  UpdateData(false);
}

void DailyBanner::OnDestroy() {
  m_subscriptions = engine::Subscriptions();
  UnloadTextures();
}

void DailyBanner::OnAppPaused(bool isPause) {
  if (!isPause && m_todayDate.ticks != core::DateTime::MinTicks && !IsLoading) CheckToday();
}

void DailyBanner::CheckToday() {
  if (SameDay(m_todayDate, core::DateTime::Now())) return;
  UnloadTextures();
  ShowSpinner(true);
  UpdateData(true);
}

// ---- the update ----

void DailyBanner::UpdateData(bool isForce) {
  if (IsDestroyed() || !gameObject()) return;
  StartTask(UpdateDataTask(isForce));
}

engine::Task<void> DailyBanner::UpdateDataTask(bool isForce) {
  auto self = engine::Ref(this);
  core::DDebug::Log("UpdateData Start");
  if (IsLoading) {
    if (m_waitingLoading) co_return;
    m_waitingLoading = true;
    // Another request may start in the frame after the running one ended:
    // wait until none runs.
    while (IsLoading) {
      auto ended = [self] { return !engine::Alive(self) || !self->IsLoading; };
      co_await engine::Until(ended);
      if (!engine::Alive(self)) co_return;
      co_await engine::NextFrame();
      if (!engine::Alive(self)) co_return;
    }
    m_waitingLoading = false;
  }
  IsLoading = true;
  try {
    co_await UpdateBody(isForce);
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("DailyBanner.UpdateData error ") + e.what());
  }
  if (engine::Alive(self)) IsLoading = false;
}

engine::Task<void> DailyBanner::UpdateBody(bool isForce) {
  auto self = engine::Ref(this);
  m_todayDate = core::DateTime::Now();
  UpdateTexts();
  ShowSpinner(true);

  m_loadtingTaskActive = true;
  works::WorkDataPtr found = co_await GetTodayWork(engine::Handle<engine::Component>(this));
  if (!engine::Alive(self)) co_return;
  m_loadtingTaskActive = false;

  if (!isForce && found && m_todayWork && found->ImageID == m_todayWork->ImageID) {
    ShowSpinner(false);
    co_return;
  }
  UnloadTextures();
  m_todayWork = found;
  if (!m_todayWork) co_return;

  // Anchored to the banner: a banner that goes ends its load.
  const engine::Handle<engine::GameObject> anchor = engine::Ref(gameObject());
  works::WorkDataPtr work = m_todayWork;
  std::shared_ptr<works::PreviewResult> preview = co_await work->LoadPreviewAsync(true, anchor);
  while (!preview && engine::Alive(self) && m_todayWork) {
    co_await engine::Seconds(kPreviewRetrySeconds);
    if (!engine::Alive(self) || !m_todayWork) break;
    if (!catalogue::InternetConnection::IsAvailable()) continue;
    work = m_todayWork;
    preview = co_await work->LoadPreviewAsync(true, anchor);
  }

  if (engine::Alive(self) && m_todayWork && preview) {
    const auto* info = m_todayWork->ImageInfo.get();
    if (ShowPreview(_rawImagesMap.get(), _preview.get(), preview.get(), info)) {
      ShowSpinner(false);
      if (!InLibrary && _date) _date->SetText(MonthAndDay(core::DateTime::Now()));
    }
  } else {
    ReleasePreview(preview.get());
  }
  core::DDebug::Log("UpdateData End");
}

void DailyBanner::UpdateTexts() {
  auto* date = _date.get();
  auto* daily = _daily.get();
  if (!date || !daily) return;
  const core::DateTime now = core::DateTime::Now();
  if (InLibrary) {
    const std::string header = Localized("daily_banner_header", Format::FirstUpper, true);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= header.size()) {
      const std::size_t end = header.find('\n', start);
      parts.push_back(header.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (parts.size() < 2) return;
    daily->SetText(parts[0]);
    date->SetText(shell::ToFirstUpper(parts[1], Locale()));
    date->SetFontSize(daily->fontSize());
    return;
  }
  auto* texts = shell::LocalizationManager::Instance();
  const std::string today = texts ? texts->GetString(shell::LocalizeKeys::today, Format::FirstUpper) : "Today";
  daily->SetText(today + ",");
  date->SetText(MonthAndDay(now));
}

void DailyBanner::UnloadTextures() { UnloadPreviewViews(_rawImagesMap.get(), _preview.get()); }

void DailyBanner::ShowSpinner(bool show) {
  if (auto* spinner = _loadingAnimation.get()) spinner->SetActive(show);
}

// ---- keeping current ----

void DailyBanner::DataOnImagesUpdated() {
  m_todayWork = nullptr;
  UpdateData(false);
}

void DailyBanner::OnDeleteHandler(const std::string&) {
  m_todayWork = nullptr;
  UpdateData(false);
}

void DailyBanner::OnDeleteImageModelUIHandler(const std::string& id) {
  if (m_todayWork && m_todayWork->ImageID == id) m_todayWork = nullptr;
}

void DailyBanner::OnUpdatedWorkHandler(const std::string& id) {
  if (m_todayWork && m_todayWork->ImageID == id) ShowSpinner(true);
}

// ---- opening and the long tap ----

engine::Task<bool> DailyBanner::LoadLevel() {
  auto* controller = shell::MainManager::Instance();
  if (IsDestroyed() || !m_todayWork || !controller) co_return false;
  // The menu comes back to the daily page.
  PageTabToggle::lastPage = 1;
  auto self = engine::Ref(this);
  auto wait = [self] {
    if (auto* banner = self.get()) banner->PrepareLoading();
  };
  auto stopWait = [self] {
    if (auto* banner = self.get()) banner->EndLoading();
  };
  const bool opened = co_await controller->LoadLevel(m_todayWork, wait, stopWait, "library", {});
  co_return opened;
}

void DailyBanner::PrepareLoading() { shell::SceneTools::DisableEventSystem(); }
void DailyBanner::EndLoading() { shell::SceneTools::EnableEventSystem(); }

void DailyBanner::LongTapCallback() {
  if (!m_todayWork) return;
  auto self = engine::Ref(this);
  shell::DeleteImageDialog::Show(
      m_todayWork,
      [self] {
        if (auto* banner = self.get()) engine::Forget(banner->RestartImageCallback());
      },
      [self] {
        if (auto* banner = self.get()) banner->DeleteImageCallback();
      });
}

engine::Task<void> DailyBanner::RestartImageCallback() {
  auto self = engine::Ref(this);
  const bool opened = co_await LoadLevel();
  if (!opened && engine::Alive(self)) DeleteImageCallback();
}

void DailyBanner::DeleteImageCallback() {
  if (!m_todayWork) return;
  const std::string key = m_todayWork->ImageID;
  m_todayWork = nullptr;
  core::SystemExtends::SafeInvoke(OnDeleteImage(), key);
}

}  // namespace menu
