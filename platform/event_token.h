/*
 * Numbers the analytics events from 0 in declaration order; EventTokenName uses the number as an
 * index into a name table, so the two lists must be changed together.
 */
#pragma once
// EventToken: the analytics event ids; the name is what is sent.

#include <string_view>

namespace platform {

enum class EventToken : int {
  app_start,
  session_start_custom,
  start_session_1,
  start_session_2,
  start_session_3,
  start_session_5,
  start_session_10,
  session_2ndDay,
  session_nearest2Days,
  local_push_opened,
  app_inBackground,
  Spent30mins,
  Spent60mins,
  picture_completed_1st,
  picture_completed_2nd,
  picture_completed_3rd,
  picture_completed_5th,
  picture_completed_10th,
  Every5pic,
  Every10pic,
  picture_completed,
  moreTab_action,
  moreTab_completedPics_on,
  moreTab_completedPics_off,
  picture_opened,
  first_picture_opened,
  picture_first_click,
  picture_deleted,
  first_library_displayed,
  first_gamescreen_action,
  gamescreen_booster_hint_tapped,
  gamescreen_booster_hint_add,
  share_art,
  local_push_received,
  push_opened,
  tab_news_opened,
  news_shown,
  news_opened,
  push_permission_displayed,
  push_permission_action,
};
// The launch report also builds its once-only preference keys from these names, so renaming one
// could send that event again to players who already had it.
std::string_view EventTokenName(EventToken token);


}  // namespace platform
