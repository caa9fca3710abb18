#pragma once
// SavedWorkInfo: one entry of the saved-works index: the stem of the work's
// record file, the entry's date, completion, and two facts cached from the
// work (its piece count and whether it is begun).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/date_time.h"
#include "engine/task.h"

namespace works {

class SavedWorkInfo : public std::enable_shared_from_this<SavedWorkInfo> {
 public:
  static constexpr auto RecordName = "SavedWorkInfo";

  SavedWorkInfo() = default;

  // ---- stored members, in stored order ----
  std::string Id;
  core::DateTime DateTime;
  bool Completed = false;
  std::int32_t m_totalCountElements = -1;
  std::optional<bool> m_isBegined;

  template <class V>
  void Members(V& v) {
    v("Id", Id);
    v("DateTime", DateTime);
    v("Completed", Completed);
    v("m_totalCountElements", m_totalCountElements);
    v("m_isBegined", m_isBegined);
  }

  // The first four members set; the begun mark absent.
  static std::shared_ptr<SavedWorkInfo> CreateNew(std::string id, core::DateTime dateTime, bool completed,
                                                  std::int32_t totalCountElements);

  void SetIsBegined(bool value) { m_isBegined = value; }
  // The cached mark, else read from the work (through the app controller's
  // index) and cached.
  engine::Task<bool> GetIsBegined();
  // The cached count when known (0 or more), else read from the work; stays
  // -1 while no work can be read.
  engine::Task<std::int32_t> GetTotalCountElements();
};

using SavedWorkInfoPtr = std::shared_ptr<SavedWorkInfo>;

}  // namespace works
