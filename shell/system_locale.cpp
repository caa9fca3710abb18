/*
 * Cuts locale strings with plain text operations and asks ICU only for the English language name.
 * The platform and culture forms share StripEncoding and differ in the separator they settle on.
 */
#include "shell/system_locale.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>
#include <cstdlib>

namespace shell {
namespace {

std::string StripEncoding(std::string_view locale) {
  // Without a "." or "@" the search gives npos and the whole string is kept.
  std::string id(locale.substr(0, locale.find_first_of(".@")));
  if (id == "C" || id == "POSIX") return {};
  return id;
}

}  // namespace

std::string SystemLocale::EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

std::string SystemLocale::PlatformForm(std::string_view posixLocale) {
  std::string id = StripEncoding(posixLocale);
  for (char& c : id)
    if (c == '_') c = '-';
  // The region goes too: "ja_JP.UTF-8" becomes "ja-JP", whose language is "ja", so the result is
  // just "jp".
  if (LanguageCode(id) == "ja") return "jp";
  return id;
}

std::string SystemLocale::CultureForm(std::string_view posixLocale) {
  std::string id = StripEncoding(posixLocale);
  for (char& c : id)
    if (c == '-') c = '_';
  return id;
}

std::string SystemLocale::LanguageCode(std::string_view locale) {
  std::string code(locale.substr(0, locale.find_first_of("-_.@")));
  // The cast matters because tolower is undefined for negative char values, which bytes above 127
  // can be.
  for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return code;
}

std::string SystemLocale::LanguageName(std::string_view locale) {
  std::string code = LanguageCode(locale);
  // Undoes the platform form's "jp", because ICU knows Japanese as "ja".
  if (code == "jp") code = "ja";
  if (code.empty()) return "Unknown";
  const icu::Locale loc(code.c_str());
  icu::UnicodeString name;
  loc.getDisplayLanguage(icu::Locale::getEnglish(), name);
  std::string out;
  name.toUTF8String(out);
  // ICU echoes a code it does not know.
  if (out.empty() || out == code) return "Unknown";
  return out;
}

}  // namespace shell
