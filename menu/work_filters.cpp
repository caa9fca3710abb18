#include "menu/work_filters.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

#include "catalogue/data_manager.h"
#include "core/app_data.h"
#include "core/crash_reporter.h"
#include "core/date_time.h"
#include "core/ddebug.h"
#include "works/saved_work_info.h"
#include "works/saved_works_list.h"

namespace menu {
namespace {

bool IsOpenBonus(const catalogue::ImageInfo& info) {
  auto* data = catalogue::DataManager::Instance();
  return data && data->IsOpenBonusPicture(info.Key);
}

bool IsCompleted(const catalogue::ImageInfo& info) {
  auto index = works::SavedWorksList::Instance();
  return index && index->IsCompleted(info.Key);
}

// Drops completed pictures while the player hides them.
void ApplyHideRule(ImageList& list) {
  if (!core::AppData::HideCompleted()) return;
  std::erase_if(list, [](const catalogue::ImageInfoPtr& info) { return IsCompleted(*info); });
}

template <class Keep>
ImageList Select(const ImageList& list, Keep keep) {
  ImageList out;
  for (const auto& info : list) {
    if (info && keep(*info)) out.push_back(info);
  }
  return out;
}

}  // namespace

engine::Task<ImageList> FilterOfWorksAll::Filter(ImageList list) {
  ImageList out = Select(list, [](const catalogue::ImageInfo& info) {
    return !info.IsDaily && (!info.IsBonus || IsOpenBonus(info));
  });
  ApplyHideRule(out);
  co_return out;
}

engine::Task<ImageList> FilterOfWorksPopular::Filter(ImageList list) {
  ImageList out = Select(list, [](const catalogue::ImageInfo& info) { return !info.IsDaily && !info.IsBonus; });
  std::stable_sort(out.begin(), out.end(),
                   [](const catalogue::ImageInfoPtr& a, const catalogue::ImageInfoPtr& b) {
                     return a->Popularity > b->Popularity;
                   });
  ApplyHideRule(out);
  co_return out;
}

engine::Task<ImageList> FilterOfBonusWorks::Filter(ImageList list) {
  ImageList out = Select(list, [](const catalogue::ImageInfo& info) { return info.IsBonus && IsOpenBonus(info); });
  ApplyHideRule(out);
  co_return out;
}

engine::Task<ImageList> FilterOfWorksDaily::Filter(ImageList list) {
  const core::DateTime today = core::DateTime::Today();
  std::unordered_set<std::string> keys;
  bool todayTaken = false;
  // The calendar counts every picture it is given: a key listed twice, or a
  // second picture dated today (the banner shows only the first), would be
  // counted twice in its month.
  ImageList out = Select(list, [&](const catalogue::ImageInfo& info) {
    if (!info.IsDaily) return false;
    if (!keys.insert(info.Key).second) {
      core::DDebug::LogWarning("FilterOfWorksDaily: picture \"" + info.Key + "\" is listed twice; the first is kept");
      return false;
    }
    const bool isToday = info.Year == today.Year() && info.Month == today.Month() && info.Day == today.Day();
    if (isToday) {
      if (todayTaken) {
        core::DDebug::LogWarning("FilterOfWorksDaily: a second picture dated today (\"" + info.Key + "\") is left out");
        return false;
      }
      todayTaken = true;
    }
    return true;
  });
  std::stable_sort(out.begin(), out.end(), [](const catalogue::ImageInfoPtr& a, const catalogue::ImageInfoPtr& b) {
    return a->GetDailyDate().ticks > b->GetDailyDate().ticks;
  });
  co_return out;
}

engine::Task<ImageList> FilterOfWorksAllMyWorks::Filter(ImageList list) {
  std::shared_ptr<works::SavedWorksList> index = works::SavedWorksList::Instance();
  if (!index) {
    core::DDebug::LogError("FilterOfWorksAllMyWorks: no saved-works index");
    co_return ImageList{};
  }
  std::map<std::int64_t, catalogue::ImageInfoPtr, DescendedDateComparer> byDate;
  for (const auto& info : list) {
    if (!info) continue;
    const bool begun = co_await index->IsBegined(info->Key);
    if (!begun) continue;
    if (SkipCompleted() && index->IsCompleted(info->Key)) continue;
    works::SavedWorkInfoPtr entry = index->SaveOfImageId(info->Key);
    if (!entry) continue;
    try {
      std::int64_t ticks = entry->DateTime.ticks;
      while (byDate.contains(ticks)) {
        if (ticks >= core::DateTime::MaxTicks) throw std::out_of_range("the save time cannot be moved past the last date");
        entry->DateTime = core::DateTime{ticks + 1, entry->DateTime.kind};
        ticks = entry->DateTime.ticks;
      }
      byDate.emplace(ticks, info);
    } catch (const std::exception& e) {
      core::CrashReporter::RecordException(std::string("FilterOfWorksAllMyWorks: ") + info->Key + ": " + e.what());
      core::DDebug::LogError("FilterOfWorksAllMyWorks: picture \"" + info->Key + "\" left out: " + e.what());
    }
  }
  ImageList out;
  out.reserve(byDate.size());
  for (auto& [ticks, info] : byDate) out.push_back(std::move(info));
  co_return out;
}

IFilterPtr Filters::GetFilterForType(ModelsScroll::Types type) {
  switch (type) {
    case ModelsScroll::Types::Popular:
      return std::make_shared<FilterOfWorksPopular>();
    case ModelsScroll::Types::MyWorks:
      return std::make_shared<FilterOfWorksAllMyWorks>();
    case ModelsScroll::Types::InProgress:
      return std::make_shared<FilterOfWorksInProgress>();
    case ModelsScroll::Types::Bonus:
      return std::make_shared<FilterOfBonusWorks>();
    case ModelsScroll::Types::Daily:
      return std::make_shared<FilterOfWorksDaily>();
    default:
      return std::make_shared<FilterOfWorksAll>();
  }
}

}  // namespace menu
