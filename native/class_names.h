#pragma once
// The device-side classes the app calls, and the scene object that takes
// the answers of the plugins' own calls (share results, permissions).

#include <string_view>

namespace native {

// The scene object that carries the plugins' answer methods.
inline constexpr std::string_view kPluginsObject = "WrapperPlugins";

namespace classes {
inline constexpr std::string_view kShare = "io.halvern.Share";
inline constexpr std::string_view kEmail = "io.halvern.Email";
inline constexpr std::string_view kVibro = "io.halvern.Vibro";
inline constexpr std::string_view kPermissions = "io.halvern.PermissionManager";
inline constexpr std::string_view kScreen = "io.halvern.Screen";
inline constexpr std::string_view kSystem = "io.halvern.System";
inline constexpr std::string_view kFacebook = "io.halvern.Facebook";
inline constexpr std::string_view kInstagram = "io.halvern.Instagram";
inline constexpr std::string_view kDialogs = "io.halvern.DialogPlugin";
inline constexpr std::string_view kBrowser = "io.halvern.Browser";
inline constexpr std::string_view kCrashReporter = "io.halvern.CrashReporter";
inline constexpr std::string_view kSavedGames = "io.halvern.SavedGames";
inline constexpr std::string_view kMyTools = "com.nuvelo.zelvo.wrappers.MyTools";
inline constexpr std::string_view kMakerWrapper = "com.nuvelo.zelvo.wrappers.NuveloWrapper";
// The maker's support desk.
inline constexpr std::string_view kZendeskWrapper = "com.nuvelo.zelvo.wrappers.ZendeskWrapper";
// The local-notification package: one record per reminder.
inline constexpr std::string_view kLocalNotifications = "com.nuvelo.zelvo.notifications.LocalNotifications";
// The device's API level: static field SDK_INT.
inline constexpr std::string_view kBuildVersion = "android.os.Build$VERSION";
// The main activity: static status-bar methods, and the class of the
// current activity that CallActivity reaches.
inline constexpr std::string_view kActivity = "com.nuvelo.zelvo.ZelvoMainActivity";
}  // namespace classes

}  // namespace native
