/*
 * Reads a message and its links from JSON, then builds two marked-up forms of the message from the
 * stored fields. FromJson replaces bad fields by empty ones instead of failing. Message and
 * TextWithUrls share ReplaceFirst, which works on its own copy of the message, and differ only in
 * the wrap function they pass.
 */
#include "platform/nuve_text_with_links.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "core/ddebug.h"

namespace platform {

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  // With one space on either side of "Terms", first is 1 and last is 5, so 5 characters are kept.
  return s.substr(first, last - first + 1);
}

// Replaces the first occurrence of each url's trimmed value, taken as plain
// text, by wrap(url, value).
std::string ReplaceFirst(std::string text, const std::vector<NuveUrl>& urls,
                         const std::function<std::string(const NuveUrl&, const std::string&)>& wrap) {
  for (const NuveUrl& url : urls) {
    const std::string value = Trim(url.value);
    // find would match an empty value at position 0 and put an empty link before the message.
    if (value.empty()) continue;
    const auto at = text.find(value);
    if (at == std::string::npos) continue;
    text.replace(at, value.size(), wrap(url, value));
  }
  return text;
}

std::string TextOf(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

NuveTextWithLinks NuveTextWithLinks::FromJson(const std::string& json) {
  NuveTextWithLinks out;
  // With exceptions off, a syntax error yields a discarded value, which fails the is_object test
  // just as an array does.
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_object()) {
    core::DDebug::LogError("NuveTextWithLinks: not a JSON object: " + json);
    return out;
  }
  out.message = TextOf(parsed, "message");
  // An entry without a key or value is kept with that field empty; one that is not an object is
  // dropped.
  if (const auto it = parsed.find("urls"); it != parsed.end() && it->is_array())
    for (const auto& url : *it)
      if (url.is_object()) out.urls.push_back({TextOf(url, "key"), TextOf(url, "value")});
  return out;
}

std::vector<std::string> NuveTextWithLinks::Urls() const {
  std::vector<std::string> keys;
  for (const NuveUrl& url : urls) keys.push_back(url.key);
  return keys;
}

std::string NuveTextWithLinks::Message() const {
  return ReplaceFirst(message, urls, [](const NuveUrl&, const std::string& value) { return "<a>" + value + "</a>"; });
}

std::string NuveTextWithLinks::TextWithUrls() const {
  return ReplaceFirst(message, urls, [](const NuveUrl& url, const std::string& value) {
    return "<link=\"" + url.key + "\"><color=#00aeef>" + value + "</color></link>";
  });
}

}  // namespace platform
