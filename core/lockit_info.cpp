/*
 * Turns a text key and a locale code into display text, and builds or rewrites the table behind
 * it. A lookup runs from Get through GetSupportedLocalForKey, which probes ever shorter codes with
 * Find, and ends in PostProcessTranslate. Tables are built from JSON by Build, while Update
 * refills one locale in place under the table's lock.
 */
#include "core/lockit_info.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <stdexcept>
#include <vector>

#include "core/arabic_shaper.h"
#include "core/core_hooks.h"
#include "engine/scheduler.h"

namespace core {
namespace {

// An empty `from` matches at every position, so the loop would not end. The search resumes after
// the inserted text, so a replacement that contains `from` is not replaced again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

void RegexReplaceAll(std::string& text, const char* pattern, const char* replacement) {
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to this string instead of copying it, so it must outlive `matcher`.
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), input, 0, status);
  if (U_FAILURE(status)) return;
  const icu::UnicodeString out = matcher.replaceAll(icu::UnicodeString::fromUTF8(replacement), status);
  if (U_FAILURE(status)) return;
  // toUTF8String appends, so the old text is cleared first, and only after both status checks,
  // which leaves it unchanged on failure.
  text.clear();
  out.toUTF8String(text);
}

}  // namespace

std::string LockitInfo::operator[](const std::string& key) const {
  return Get(key, CallHook(&CoreHooks::currentLocale));
}

std::string LockitInfo::Get(const std::string& key, const std::string& currentLocale) const {
  std::optional<std::string> locale = GetSupportedLocalForKey(currentLocale, key);
  if (!locale) locale = GetSupportedLocalForKey(DefaultLocale, key);
  if (!locale) return key;
  // Both dereferences hold because a returned locale has a non-empty text for this key. Passing
  // that locale, not the requested one, leaves an English fallback unshaped for an Arabic player.
  return PostProcessTranslate(**Find(*locale, key), *locale);
}

const std::optional<std::string>* LockitInfo::Find(const std::string& locale, const std::string& key) const {
  const Texts* texts = m_dict.Find(locale);
  return texts ? texts->Find(key) : nullptr;
}

std::optional<std::string> LockitInfo::GetSupportedLocalForKey(const std::string& locale,
                                                               const std::string& key) const {
  std::string code = locale;
  ReplaceAll(code, "_", "-");
  // Relies on the dashes made above: "ja_JP" becomes "ja-JP", then "jp-JP", so "jp-JP" and "jp"
  // are tried.
  ReplaceAll(code, "ja-", "jp-");
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dash = code.find('-', start);
    parts.push_back(code.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
    if (dash == std::string::npos) break;
    start = dash + 1;
  }
  for (std::size_t n = parts.size(); n >= 1; --n) {
    std::string candidate = parts[0];
    for (std::size_t i = 1; i < n; ++i) candidate += "-" + parts[i];
    const std::optional<std::string>* text = Find(candidate, key);
    // A null or empty text counts as missing, so a shorter code can still supply one.
    if (text && *text && !(*text)->empty()) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> LockitInfo::GetSupportedLocal(const std::string& locale) const {
  return GetSupportedLocalForKey(locale, "yes");
}

std::string LockitInfo::PostProcessTranslate(std::string text, const std::string& locale) {
  if (locale.rfind("ar", 0) != 0) return text;
  ReplaceAll(text, "[[[", "");
  ReplaceAll(text, "]]]", "");
  text = ArabicShaper::Shape(text);
  // The slashed form becomes the opening tag: ">/b<X>b<" ends up as "<b>X</b>".
  ReplaceAll(text, ">/b<", "<b>");
  ReplaceAll(text, ">b<", "</b>");
  RegexReplaceAll(text, "\\>color=(\\#[0-9a-fA-f]+)\\<", "<color=$1>");
  ReplaceAll(text, ">/color<", "</color>");
  ReplaceAll(text, "//:https", "https://");
  // Rebuilds numbered placeholders: "}{12" becomes "{12}".
  RegexReplaceAll(text, "\\}\\{(\\d+)", "{$1}");
  return text;
}

template <class Json>
std::shared_ptr<LockitInfo> LockitInfo::Build(const Json& object) {
  auto table = std::make_shared<LockitInfo>();
  if (!object.is_object()) return table;
  for (const auto& [locale, texts] : object.items()) {
    if (!texts.is_object()) continue;
    Texts map;
    // A value that is not a string keeps its key with no text, whereas Update drops such a key.
    for (const auto& [key, text] : texts.items())
      map.Set(key, text.is_string() ? std::optional<std::string>(text.template get<std::string>()) : std::nullopt);
    table->m_dict.Set(locale, std::move(map));
  }
  return table;
}

std::shared_ptr<LockitInfo> LockitInfo::CreateNew(const nlohmann::ordered_json& object) { return Build(object); }
std::shared_ptr<LockitInfo> LockitInfo::CreateNew(const nlohmann::json& object) { return Build(object); }

std::shared_ptr<LockitInfo> LockitInfo::Parse(std::string_view json) {
  const auto root = nlohmann::ordered_json::parse(json);
  if (!root.is_object()) throw std::runtime_error("the localisation table is not a JSON object");
  const auto it = root.find("localization");
  if (it == root.end()) throw std::runtime_error("the localisation table has no \"localization\" member");
  // A "localization" value that is not an object passes the checks above and gives an empty table.
  return Build(*it);
}

engine::Task<std::shared_ptr<LockitInfo>> LockitInfo::CreateNew(std::string json) {
  // The closure owns the JSON text because Parse takes only a view of it.
  auto parse = [json = std::move(json)] { return Parse(json); };
  std::shared_ptr<LockitInfo> table = co_await engine::RunOnPool(std::move(parse));
  co_return table;
}

template <class Json>
bool LockitInfo::Update(const std::string& locale, const Json& object) {
  if (!object.is_object()) return false;
  std::lock_guard guard(m_lock.mutex);
  Texts* texts = m_dict.Find(locale);
  if (!texts) return false;
  // Reached only once the locale is known to exist. Pointers that Find returned into this locale's
  // texts are invalid from here on.
  texts->Clear();
  for (const auto& [key, text] : object.items())
    if (text.is_string() && !text.template get_ref<const std::string&>().empty())
      texts->Set(key, text.template get<std::string>());
  return true;
}

bool LockitInfo::UpdateLocal(const std::string& locale, const nlohmann::ordered_json& object) {
  return Update(locale, object);
}
bool LockitInfo::UpdateLocal(const std::string& locale, const nlohmann::json& object) {
  return Update(locale, object);
}

}  // namespace core
