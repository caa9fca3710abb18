#pragma once
// The one check for file names built from outside input (catalogue keys,
// news icon names, cloud record ids, deep-link ids, server paths).
//
// A plain file name is a non-empty single path component: no '/' or '\',
// not "." or "..", no control characters (below 0x20 and 0x7F), no ':' (a
// drive or stream on some systems), and no more than 255 bytes.

#include <optional>
#include <string>
#include <string_view>

namespace core {

// True when `name` is a plain file name as above.
bool IsPlainFileName(std::string_view name);

// `name` itself when it is a plain file name; otherwise nothing, after an
// error line naming `what` (e.g. "image key") is logged.
std::optional<std::string> CheckedFileName(std::string_view name, std::string_view what = "file name");

// True when `path` is a relative path whose every '/'-separated component is
// a plain file name (server paths such as "previews/abc.asi2" that are used
// below a local folder). Empty components ("a//b", a leading or trailing
// '/') are rejected.
bool IsPlainRelativePath(std::string_view path);

}  // namespace core
