#pragma once
// The daily calendar's map: one entry per month header or row of cells,
// with the month each belongs to.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"

namespace menu {

// One month of the calendar's map.
struct MonthInfo {
  // 0 for the newest month of the map, counting up towards older months.
  int numberInSequence = 0;
  // The localised month name.
  std::string name;
  bool collapsed = false;
  // Days in the month.
  int days = 0;
  // How many of the month's pictures are completed, today's included.
  int completed = 0;
  // The calendar month the section stands for.
  int year = 0;
  int month = 0;
};
using MonthInfoPtr = std::shared_ptr<MonthInfo>;

enum class DailyElementType : std::uint8_t { Header = 0, Pair = 1 };

// One entry of the calendar's map.
struct DailyElement {
  DailyElementType type = DailyElementType::Header;
  // Top and bottom edge in the scroll content, measured downwards from the
  // content's top (so both are negative or zero).
  float topY = 0;
  float bottomY = 0;
  // The pictures of a row, left to right.
  std::vector<std::string> ids;
  MonthInfoPtr month;
  // The object showing the element while it is placed: a MonthContainer
  // for a header, a PairUI for a row.
  engine::Handle<engine::Component> obj;
};

}  // namespace menu
