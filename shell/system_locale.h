#pragma once
// The device's language on the desktop: the POSIX locale of the
// environment, taken from LC_ALL, else LC_MESSAGES, else LANG (the first
// that is set and not empty), as the C library ranks them for messages.
//
// The platform form of a locale is what the phone's plugin reports:
// language and region joined by "-" ("ru_RU.UTF-8" gives "ru-RU", "pt_BR"
// gives "pt-BR", "de" gives "de"); the encoding (".UTF-8") and modifier
// ("@euro") are dropped; Japanese is reported as "jp" ("ja_JP" gives "jp");
// "C", "POSIX" and an empty value give "" (no locale).

#include <string>
#include <string_view>

namespace shell {

class SystemLocale {
 public:
  // The raw locale of the environment ("" when none is set).
  static std::string EnvironmentLocale();
  // The platform form of a POSIX locale (see above).
  static std::string PlatformForm(std::string_view posixLocale);
  // The ICU/culture form: "ru_RU.UTF-8" gives "ru_RU"; "" for C and POSIX.
  static std::string CultureForm(std::string_view posixLocale);
  // The lower-case language code of a locale in either form ("ru", "ja").
  static std::string LanguageCode(std::string_view locale);
  // The language's English name ("Russian"), or "Unknown".
  static std::string LanguageName(std::string_view locale);
};

}  // namespace shell
