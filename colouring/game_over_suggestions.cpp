// The completion window's suggested next pictures: up to three catalogue
// pictures, preferring earlier daily pictures for a daily picture, pictures
// of a shared category and works of a similar size, and falling back to the
// first picture not begun yet.

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/data_manager.h"
#include "catalogue/images_info.h"
#include "colouring/game_manager.h"
#include "colouring/game_over_window.h"
#include "core/date_time.h"
#include "core/ddebug.h"
#include "core/device_tools.h"
#include "engine/scheduler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/model_ui.h"
#include "works/saved_work_info.h"
#include "works/saved_works_list.h"

namespace colouring {

using catalogue::ImageInfoPtr;
using core::DDebug;

namespace {

// The pickers pass over null records, records without a key and bonus pictures.
bool Usable(const ImageInfoPtr& record) { return record && !record->Key.empty() && !record->IsBonus; }

bool SharesCategory(const ImageInfoPtr& record, const Serialization::List<std::string>& categories) {
  // A record without categories matches nothing. Otherwise one common name is enough.
  if (!record->Categories) return false;
  for (const std::string& category : *record->Categories)
    if (std::find(categories.begin(), categories.end(), category) != categories.end()) return true;
  return false;
}

void Remove(std::vector<ImageInfoPtr>& images, const ImageInfoPtr& record) {
  auto it = std::find(images.begin(), images.end(), record);
  // A record that is not in the list leaves it unchanged.
  if (it != images.end()) images.erase(it);
}

// A catalogue record's day, to compare with today's.
core::DateTime Day(const core::DateTime& date) { return date.Date(); }

template <class T>
void SetShown(const engine::Handle<T>& component, bool shown) {
  if (auto* c = component.get()) c->gameObject()->SetActive(shown);
}
void SetShown(const engine::Handle<engine::GameObject>& object, bool shown) {
  if (auto* o = object.get()) o->SetActive(shown);
}

}  // namespace

// Gathers the candidates, shows as many cells as there are pictures for, and then fills the cells
// in turn. The pickers take the candidate list by reference and remove what they choose, so a
// picture does not turn up in two cells.
engine::Task<void> GameOverWindow::PrepareSubPreviews(bool isEnd) {
  auto self = engine::Ref(this);
  std::vector<ImageInfoPtr> candidates;
  {
    auto* data = catalogue::DataManager::Instance();
    catalogue::ImagesInfoPtr catalogueInfo;
    if (data) {
      auto load = data->GetImages(false);
      catalogueInfo = co_await load;
    }
    if (!engine::Alive(self)) co_return;
    std::shared_ptr<works::SavedWorksList> index = works::SavedWorksList::Instance();
    const std::string current = m_workData ? m_workData->ImageID : std::string();
    if (catalogueInfo) {
      for (const ImageInfoPtr& record : std::as_const(*catalogueInfo).Images()) {
        // Left out are the picture just coloured and keys with "tutorial" anywhere in them.
        if (!record || record->Key.find("tutorial") != std::string::npos || record->Key == current) continue;
        // Completed pictures are left out, while begun ones stay, since both pickers can suggest
        // them.
        if (index && index->SaveOfImageId(record->Key) && index->IsCompleted(record->Key)) continue;
        candidates.push_back(record);
      }
    }
  }

  const std::size_t count = candidates.size();
  SetShown(m_nextView, true);
  SetShown(m_haveNoImagesBlock, count == 0);
  SetShown(m_titleNextPictures, count > 0);
  ShowCell(_modelUI1, count >= 1);
  ShowCell(_modelUI2, count >= 2);
  // The third cell needs a third candidate and a tablet.
  ShowCell(_modelUI3, count >= 3 && core::DeviceTools::IsTablet());

  if (isEnd) {
    auto bottomShown = [self] {
      // A closed window ends the wait too; the check after it then leaves the method.
      if (!engine::Alive(self)) return true;
      auto* bottom = self->m_bottom.get();
      return bottom && bottom->gameObject()->activeInHierarchy();
    };
    co_await engine::Until(bottomShown);
    if (!engine::Alive(self)) co_return;
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  // Both pickers compare with the current work, its categories or its size, so they must not run
  // before there is one.
  if (!GameManager::CurrentWork()) {
    auto hasWork = [self] { return !engine::Alive(self) || GameManager::CurrentWork() != nullptr; };
    co_await engine::Until(hasWork);
    if (!engine::Alive(self)) co_return;
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }

  // One try covers all three cells: when a pick throws, the cells after it are not filled either.
  // The picks are awaited one after another, so each sees the list without the earlier choices.
  try {
    if (CellShown(_modelUI1)) {
      auto pick = GetLeftImage(candidates);
      works::WorkDataPtr work = co_await pick;
      if (!engine::Alive(self)) co_return;
      FillCell(_modelUI1.get(), work);
    }
    if (CellShown(_modelUI2)) {
      auto pick = GetRightImage(candidates);
      works::WorkDataPtr work = co_await pick;
      if (!engine::Alive(self)) co_return;
      FillCell(_modelUI2.get(), work);
    }
    if (CellShown(_modelUI3)) {
      auto pick = GetRightImage(candidates);
      works::WorkDataPtr work = co_await pick;
      if (!engine::Alive(self)) co_return;
      FillCell(_modelUI3.get(), work);
    }
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("GameOverWindow.PrepareSubPreviews: ") + e.what());
  }
}

// Picks in this order: an earlier daily picture not begun, an earlier daily one already begun, an
// unbegun picture of a shared category, a begun one of a shared category, and the first unbegun
// picture. The daily choices apply only if the current picture is a daily one. Returns null when
// nothing fits.
engine::Task<works::WorkDataPtr> GameOverWindow::GetLeftImage(std::vector<ImageInfoPtr>& images) {
  std::shared_ptr<works::SavedWorksList> index = works::SavedWorksList::Instance();
  works::WorkDataPtr current = GameManager::CurrentWork();
  const catalogue::ImageInfoPtr info = current ? current->ImageInfo : nullptr;
  const bool isDaily = info && info->IsDaily;
  // Points into the record held by `info`, which therefore has to live as long as this pointer is
  // used. Null stands for no categories to compare.
  const Serialization::List<std::string>* categories =
      info && info->Categories && !info->Categories->empty() ? &*info->Categories : nullptr;
  const core::DateTime today = Day(core::DateTime::Now());
  // Without the index of saved works no picture counts as saved.
  auto saved = [&index](const ImageInfoPtr& record) { return index && index->SaveOfImageId(record->Key) != nullptr; };
  // The coroutine keeps references to the index and to the record it is given, so both must stay
  // alive until it is awaited. Its callers pass a local copy of the record.
  auto workOf = [&index](const ImageInfoPtr& record) -> engine::Task<works::WorkDataPtr> {
    if (!index) co_return nullptr;
    auto work = index->WorkOfImageId(record->Key);
    works::WorkDataPtr found = co_await work;
    co_return found;
  };

  ImageInfoPtr beganDaily, notBegunCategory, categoryMatch, firstNotBegun;
  for (const ImageInfoPtr& record : images) {
    if (!Usable(record)) continue;
    const bool isSaved = saved(record);
    // Compared by day and strictly, so today's daily picture and later ones do not qualify.
    if (isDaily && record->IsDaily && Day(record->GetDailyDate()) < today) {
      if (!isSaved) {
        DDebug::Log("Found left NOT began daily");
        // `record` refers to an element of `images`, which Remove is about to change, so a copy is
        // needed. The loop is left right after, as erasing has made its iterators invalid.
        ImageInfoPtr chosen = record;
        Remove(images, chosen);
        auto work = workOf(chosen);
        works::WorkDataPtr found = co_await work;
        co_return found;
      }
      if (!beganDaily) beganDaily = record;
    }
    if (categories && !(notBegunCategory && categoryMatch) && SharesCategory(record, *categories)) {
      if (!notBegunCategory && !isSaved) {
        notBegunCategory = record;
        // For a picture that is not daily nothing can outrank this match, so the search stops. For
        // a daily one it goes on, because an earlier daily picture may still follow and would win.
        if (!isDaily) break;
      }
      // May also hold an unbegun record, but it is used only when notBegunCategory is empty, and
      // then the matches found all have a save.
      if (!categoryMatch) categoryMatch = record;
    }
    if (!firstNotBegun && !isSaved) firstNotBegun = record;
  }

  ImageInfoPtr chosen;
  if (beganDaily) {
    DDebug::Log("Found left began daily");
    chosen = beganDaily;
  } else if (notBegunCategory) {
    DDebug::Log("Found left NOT began by category");
    chosen = notBegunCategory;
  } else if (categoryMatch) {
    DDebug::Log("Found left began by category");
    chosen = categoryMatch;
  } else if (firstNotBegun) {
    DDebug::Log("Found left NOT began last added");
    chosen = firstNotBegun;
  }
  if (!chosen) co_return nullptr;
  Remove(images, chosen);
  auto work = workOf(chosen);
  works::WorkDataPtr found = co_await work;
  co_return found;
}

// Prefers a begun picture of about the same size as the current one and falls back to the first
// picture not begun. Only saved works are measured; the others serve as the fallback.
engine::Task<works::WorkDataPtr> GameOverWindow::GetRightImage(std::vector<ImageInfoPtr>& images) {
  std::shared_ptr<works::SavedWorksList> index = works::SavedWorksList::Instance();
  works::WorkDataPtr current = GameManager::CurrentWork();
  const float total = current ? static_cast<float>(current->TotalCount()) : 0.0f;

  works::WorkDataPtr similar;
  std::int32_t similarCount = 0;
  ImageInfoPtr firstNotBegun;
  // A copy of the list: the awaits below must not see it change under them.
  const std::vector<ImageInfoPtr> records = images;
  for (const ImageInfoPtr& record : records) {
    if (!Usable(record)) continue;
    works::SavedWorkInfoPtr save = index ? index->SaveOfImageId(record->Key) : nullptr;
    if (!save) {
      if (!firstNotBegun) firstNotBegun = record;
      continue;
    }
    if (similar) continue;
    auto counting = save->GetTotalCountElements();
    const std::int32_t c = co_await counting;
    const float pieces = static_cast<float>(c);
    // The current total must lie within a tenth of the candidate's count, both bounds excluded.
    // For a total of 100, counts from 91 to 111 match: 1.1 * 91 = 100.1 and 0.9 * 111 = 99.9,
    // while 90 gives 99 and 112 gives 100.8.
    if (current && 0.9f * pieces < total && total < 1.1f * pieces) {
      auto work = index->WorkOfImageId(record->Key);
      works::WorkDataPtr found = co_await work;
      // If no work comes back, `similar` stays null and the search goes on with the next record.
      similar = found;
      similarCount = c;
    }
  }

  if (similar) {
    if (current)
      DDebug::Log("Found right began with same parts current=" + std::to_string(current->TotalCount()) +
                  " found=" + std::to_string(similarCount));
    // The match is known here by its work, so it is removed by key, along with any other record of
    // the same key.
    const std::string key = similar->ImageID;
    images.erase(std::remove_if(images.begin(), images.end(),
                                [&key](const ImageInfoPtr& r) { return r && r->Key == key; }),
                 images.end());
    co_return similar;
  }
  if (!firstNotBegun) co_return nullptr;
  DDebug::Log("Found right NOT began last added");
  Remove(images, firstNotBegun);
  if (!index) co_return nullptr;
  auto work = index->WorkOfImageId(firstNotBegun->Key);
  works::WorkDataPtr found = co_await work;
  co_return found;
}

// Without a work the cell is left as it is. The cell runs the task itself, so the next pick does
// not wait for it.
void GameOverWindow::FillCell(menu::ModelUI* cell, const works::WorkDataPtr& work) {
  if (!cell || !work) return;
  cell->StartTask(cell->SetWork(work, false, nullptr, true));
}

void GameOverWindow::ShowCell(const engine::Handle<menu::ModelUI>& cell, bool shown) { SetShown(cell, shown); }

bool GameOverWindow::CellShown(const engine::Handle<menu::ModelUI>& cell) {
  // Looks at the cell's own flag, so a cell counts as shown even while one of its parents is
  // hidden.
  auto* c = cell.get();
  return c && c->gameObject()->activeSelf();
}

void GameOverWindow::ShowCells(bool shown) {
  ShowCell(_modelUI1, shown);
  ShowCell(_modelUI2, shown);
  ShowCell(_modelUI3, shown);
}

// Notes which suggestion the next picture is opened from. The third cell sets nothing, so the
// earlier value remains.
void GameOverWindow::OnCellOpens(menu::ModelUI* cell) {
  if (!cell) return;
  if (cell == _modelUI1.get()) StartLeftModel();
  if (cell == _modelUI2.get()) StartRightModel();
}

void GameOverWindow::StartLeftModel() { GameManager::OpenedFrom() = "suggestLeftSpot"; }

void GameOverWindow::StartRightModel() { GameManager::OpenedFrom() = "suggestRightSpot"; }

}  // namespace colouring
