/*
 * Builds index entries and answers two questions about a work, from the entry's cached value
 * first, else from the record its stem names. That read goes through the current SavedWorksList.
 */
#include "works/saved_work_info.h"

#include "works/saved_works_list.h"
#include "works/work_data.h"

namespace works {

std::shared_ptr<SavedWorkInfo> SavedWorkInfo::CreateNew(std::string id, core::DateTime dateTime, bool completed,
                                                        std::int32_t totalCountElements) {
  auto info = std::make_shared<SavedWorkInfo>();
  info->Id = std::move(id);
  info->DateTime = dateTime;
  info->Completed = completed;
  info->m_totalCountElements = totalCountElements;
  return info;
}

namespace {
std::shared_ptr<SavedWorksList> TheIndex() { return SavedWorksList::Instance(); }
}  // namespace

engine::Task<bool> SavedWorkInfo::GetIsBegined() {
  // Keeps the entry alive across the await, during which the index may drop it.
  auto self = weak_from_this().lock();
  if (m_isBegined) co_return *m_isBegined;
  bool begun = false;
  if (auto index = TheIndex()) {
    WorkDataPtr work = co_await index->WorkByFilename(Id);
    begun = work && work->IsBegined();
  }
  // A work that cannot be read is cached as not begun too.
  m_isBegined = begun;
  co_return begun;
}

engine::Task<std::int32_t> SavedWorkInfo::GetTotalCountElements() {
  auto self = weak_from_this().lock();
  // Zero is a known count; -1 makes the next call read again.
  if (m_totalCountElements >= 0) co_return m_totalCountElements;
  auto index = TheIndex();
  if (!index) co_return m_totalCountElements;
  WorkDataPtr work = co_await index->WorkByFilename(Id);
  if (work) m_totalCountElements = work->TotalCount();
  co_return m_totalCountElements;
}

}  // namespace works
