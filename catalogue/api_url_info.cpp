/*
 * Vets content-host addresses and keeps their ordered list under one lock. Init builds a new list
 * from a parsed reply without the lock and swaps it in at the end, while the reordering, filtering
 * and copying methods hold the lock throughout. IsHostUrl decides what counts as an address, both
 * for replies and for stored records.
 */
#include "catalogue/api_url_info.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/ddebug.h"

namespace catalogue {

namespace {

// Cuts the text to 120 bytes and turns control characters into "?", so a rejected address cannot
// split or flood a log line.
std::string Shown(std::string_view text) {
  std::string out;
  for (char ch : text.substr(0, 120)) {
    const auto c = static_cast<unsigned char>(ch);
    out += (c < 0x20 || c == 0x7F) ? '?' : ch;
  }
  return out;
}

}  // namespace

bool ApiUrlInfo::IsHostUrl(std::string_view url) {
  std::string lower(url.substr(0, 8));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t schemeLength = 0;
  if (lower.starts_with("http://")) schemeLength = 7;
  else if (lower.starts_with("https://")) schemeLength = 8;
  else return false;
  if (url.size() <= schemeLength) return false;
  const char first = url[schemeLength];
  if (first == '/' || first == '?' || first == '#' || first == '@' || first == ':') return false;
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || c == '\\') return false;
  }
  return true;
}

void ApiUrlInfo::Init(const nlohmann::ordered_json* dict) {
  if (!dict) return;
  if (!dict->is_object()) throw std::runtime_error("servers reply is not an object");
  const auto it = dict->find("servers");
  if (it == dict->end()) throw std::runtime_error("servers reply has no \"servers\" member");
  if (!it->is_array()) throw std::runtime_error("\"servers\" is not a list");
  // Filled aside, so a throw on a later entry leaves the held DataUrls as it was.
  auto urls = std::make_shared<HostList>();
  bool dropped = false;
  for (const auto& entry : *it) {
    if (!entry.is_string()) throw std::runtime_error("an entry of \"servers\" is not text");
    std::string host = entry.get<std::string>();
    if (!IsHostUrl(host)) {
      core::DDebug::LogError("Host list entry dropped, not an http or https address: \"" + Shown(host) + "\"");
      dropped = true;
      continue;
    }
    if (host.back() != '/') host += '/';
    urls->push_back(std::move(host));
  }
  // An empty "servers" list is no error: nothing was dropped, and the empty list replaces the held
  // one.
  if (dropped && urls->empty()) throw std::runtime_error("no usable address in \"servers\"");
  std::lock_guard lock(m_lock.mutex);
  DataUrls = std::move(urls);
}

void ApiUrlInfo::SetSuccessHost(const std::string& host) {
  std::lock_guard lock(m_lock.mutex);
  if (!DataUrls) return;
  auto& list = *DataUrls;
  // The comparison is exact, so `host` needs the stored trailing "/". With [a, b, c], success of c
  // gives [c, a, b].
  const auto it = std::find(list.begin(), list.end(), host);
  if (it == list.end() || it == list.begin()) return;
  list.erase(it);
  list.insert(list.begin(), host);
}

void ApiUrlInfo::SetPriorityHost(std::shared_ptr<HostList> sortedHosts) {
  std::lock_guard lock(m_lock.mutex);
  DataUrls = std::move(sortedHosts);
}

std::vector<std::string> ApiUrlInfo::Snapshot() const {
  std::lock_guard lock(m_lock.mutex);
  if (!DataUrls) return {};
  return std::vector<std::string>(DataUrls->begin(), DataUrls->end());
}

bool ApiUrlInfo::DropUnsafeHosts() {
  std::lock_guard lock(m_lock.mutex);
  if (!DataUrls) return false;
  auto& list = *DataUrls;
  const auto keep = std::remove_if(list.begin(), list.end(), [](const std::string& host) {
    if (IsHostUrl(host)) return false;
    core::DDebug::LogError("Stored host dropped, not an http or https address: \"" + Shown(host) + "\"");
    return true;
  });
  const bool dropped = keep != list.end();
  list.erase(keep, list.end());
  return dropped;
}

}  // namespace catalogue
