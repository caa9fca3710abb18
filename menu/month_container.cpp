#include "menu/month_container.h"

#include "menu/daily_element.h"

namespace menu {

void MonthContainer::Start() {}
void MonthContainer::OnDestroy() {}
void MonthContainer::Init(const MonthInfo&, float) {}
void MonthContainer::Open() {}
void MonthContainer::Close() {}
void MonthContainer::Toggle() {}

}  // namespace menu
