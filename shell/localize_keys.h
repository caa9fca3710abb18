/*
 * Declares the text keys once, as a macro list that is expanded wherever something must be made
 * for each key. Here it produces the enum; the source file expands the same list into pairs of key
 * and name, so the two cannot drift apart. ToString leads from a key to the name used for the
 * table lookup, and LocalizeKeysFromName leads back. A new key therefore needs a single X line,
 * placed by its number, and both the enum and the conversions pick it up.
 */
#pragma once
// The keys of every text the player sees. A text is looked up in the
// localisation table by the key's name ("library_tab_new"); the numbers only
// matter where a range of keys is drawn (the congratulations).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

// X(name, value) for every key, in value order. A key named like a C++
// keyword takes a trailing underscore ("delete" is `delete_`).
#define ZELVO_LOCALIZE_KEYS(X) \
  X(library_tab_new, 9) \
  X(library_tab_popular, 10) \
  X(library_menu_tab, 11) \
  X(library_puzzles_tab, 12) \
  X(library_create_tab, 13) \
  X(library_search_tab, 14) \
  X(library_more_tab, 15) \
  X(my_works_puzzles_tab, 20) \
  X(my_works_progress_tab, 21) \
  X(my_works_collections_tab, 22) \
  X(more_options, 23) \
  X(more_options_show_puzzles, 24) \
  X(more_options_sounds, 25) \
  X(more_options_music, 26) \
  X(more_help_about, 27) \
  X(more_help_about_how_to_play, 28) \
  X(more_help_about_support, 29) \
  X(more_help_about_terms, 31) \
  X(more_help_about_privacy, 32) \
  X(finish_fantactic_text, 33) \
  X(finish_replay_button, 34) \
  X(finish_choose_next_puzzle, 35) \
  X(finish_more_puzzles_button, 36) \
  X(in_progress_heading, 38) \
  X(in_progress_install_button, 39) \
  X(share_heading, 40) \
  X(share_switch_text_video, 41) \
  X(share_switch_text_picture, 42) \
  X(share_hashtag_text, 43) \
  X(share_filter_button_glass, 44) \
  X(share_filter_button_usual, 45) \
  X(share_filter_button_mosaic, 46) \
  X(share_filter_button_applique, 47) \
  X(share_filter_button_sticker, 48) \
  X(scroll_library_new_tab, 49) \
  X(scroll_library_popular_tab, 50) \
  X(banner1_text1, 51) \
  X(banner1_text2, 52) \
  X(banner2_text1, 53) \
  X(banner2_text2, 54) \
  X(notification_today1, 55) \
  X(notification_today2, 56) \
  X(notification_today3, 57) \
  X(notification_today4, 58) \
  X(notification_2_day1, 59) \
  X(notification_2_day2, 60) \
  X(notification_2_day3, 61) \
  X(notification_2_day4, 62) \
  X(notification_3_day, 63) \
  X(notification_5_day, 64) \
  X(notification_8_day, 65) \
  X(notification_12_day, 66) \
  X(finish_coming_soon, 67) \
  X(congratz_awesome, 68) \
  X(congratz_well_done, 69) \
  X(congratz_way_to_go, 70) \
  X(congratz_cool, 71) \
  X(congratz_genuis, 72) \
  X(congratz_excellent, 73) \
  X(congratz_super, 74) \
  X(congratz_terrific, 75) \
  X(congratz_perfect, 76) \
  X(congratz_fantastic, 77) \
  X(congratz_impressive, 78) \
  X(congratz_congratulations, 79) \
  X(congratz_success, 80) \
  X(congratz_incredible, 81) \
  X(congratz_nice_work, 82) \
  X(congratz_keep_going, 83) \
  X(tutorial_text1, 84) \
  X(tutorial_text2, 85) \
  X(tutorial_text3, 86) \
  X(tutorial_text4, 87) \
  X(tutorial_text5, 88) \
  X(tutorial_text6, 89) \
  X(button_continue, 90) \
  X(button_tap_to_start, 91) \
  X(share_tag_copied, 92) \
  X(ads_video_not_loaded, 93) \
  X(share_save_gallery, 94) \
  X(share_save_gallery_error, 95) \
  X(share_error, 96) \
  X(photo_access, 98) \
  X(tutorial_skip, 99) \
  X(no_internet, 100) \
  X(share_text, 102) \
  X(share_title_text, 103) \
  X(video_unavail, 104) \
  X(ok, 117) \
  X(today, 120) \
  X(daily, 121) \
  X(new_content, 122) \
  X(popup_premium_get_magnifier_button, 123) \
  X(daily_banner_description, 124) \
  X(image_unavail, 125) \
  X(cancel2, 126) \
  X(retry, 127) \
  X(yes, 128) \
  X(no, 129) \
  X(exit_gp_request, 130) \
  X(empty_works_header, 137) \
  X(empty_works_go_library, 138) \
  X(hint_continue, 139) \
  X(more_vibro_title, 140) \
  X(more_option_vibro_color, 141) \
  X(more_option_vibro_error, 142) \
  X(more_option_vibro_finish_color, 143) \
  X(continue2, 144) \
  X(restart, 145) \
  X(delete_, 146) \
  X(start_over_action_sheet_header, 147) \
  X(replay_animation_text, 148) \
  X(share_action_sheet_header, 149) \
  X(skip, 150) \
  X(tripple_popup_header, 151) \
  X(tripple_popup_description, 152) \
  X(collect, 153) \
  X(tripple_popup_watch_video, 154) \
  X(collect_popup_header, 155) \
  X(backup_title, 157) \
  X(backup_text, 158) \
  X(backup_ok, 159) \
  X(backup_notnow, 160) \
  X(options, 161) \
  X(backup_auto, 162) \
  X(color_rows, 163) \
  X(downloading, 164) \
  X(unable_log_google_acc, 165) \
  X(tech_difficulties, 166) \
  X(share_gallery_image, 167) \
  X(share_gallery_video, 168) \
  X(share_gallery_image_saved, 169) \
  X(share_gallery_video_saved, 170) \
  X(library_tab_bonus, 171) \
  X(join_facebook_community, 172) \
  X(find_more, 173) \
  X(news_tab, 174) \
  X(claim, 175) \
  X(bonus_images_already_recieved, 176) \
  X(need_boosters, 178) \
  X(about, 181) \
  X(more_games, 183) \
  X(visit_nuvelo, 184) \
  X(nuvelo_facebook, 185) \
  X(privacy_settings, 187) \
  X(version, 188) \
  X(done, 189) \
  X(back, 190) \
  X(personalize_exp, 191) \
  X(text_personalize, 192) \
  X(ads_preferences, 193) \
  X(learn_more, 194) \
  X(back_button, 195) \
  X(gdpr_warning, 196) \
  X(close, 197) \
  X(ads_preferences_title, 198) \
  X(preferences_text_1, 199) \
  X(preverences_text_2, 200) \
  X(personalized_ads, 201) \
  X(save_exit, 202) \
  X(replay, 210) \
  X(get_for_free, 220) \
  X(share, 221) \
  X(open, 222) \
  X(empty_works_header_completed, 223) \
  X(empty_works_button_completed, 224) \
  X(join, 284) \
  X(gdpr_terms_warning, 300) \
  X(gdpr_ads_warning, 301) \
  X(accept, 302) \
  X(empty_works_header_v2, 303) \

// The blank line above this enum matters: the last entry of the list also ends with a backslash,
// so that empty line is what ends the macro. Without it the enum's opening line would become part
// of the list. The numbers are written out and have gaps, such as 30 and 37, so adding or removing
// a key does not shift the others. Code must not assume that each number between the first, 9, and
// the last, 303, names a key; a loop over the keys should use AllLocalizeKeys.
enum class LocalizeKeys : std::int32_t {
// Each entry becomes one enumerator, so X(ok, 117) turns into "ok = 117,". The comma after the
// last one is allowed in an enum. The helper macro is undefined right after use, which keeps it
// out of the files that include this header.
#define ZELVO_LOCALIZE_KEY_ENUM(name, value) name = value,
  // An entry out of order would still compile here, but the static_assert in the source file stops
  // the build, because the search in ToString needs rising values. Renaming an entry also changes
  // the name that is looked up in the table, so the table's key has to change with it. Renumbering
  // a congratulation needs care too, since GetCongratzString draws by number between two of them.
  ZELVO_LOCALIZE_KEYS(ZELVO_LOCALIZE_KEY_ENUM)
#undef ZELVO_LOCALIZE_KEY_ENUM
};

// The key's name; the decimal value for a number that names no key (as the
// name of an undefined enum value reads).
std::string ToString(LocalizeKeys key);
// The key of that name.
std::optional<LocalizeKeys> LocalizeKeysFromName(std::string_view name);
// Every key, in value order.
std::span<const LocalizeKeys> AllLocalizeKeys();

}  // namespace shell
