/*
 * Turns the server's parsed news JSON into a priority-sorted list and merges such a list into the
 * stored one. Scalars are read through their text form, so numbers and strings are
 * interchangeable, and posts lacking required data are left out. The merge matches posts by Id,
 * updates stored records in place, copies in unknown ones and drops those the incoming list lacks.
 */
#include "catalogue/news_info.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "catalogue/data_manager.h"

namespace catalogue {
namespace {

std::string TextForm(const Json* v) {
  if (!v || v->is_null()) return {};
  if (v->is_string()) return v->get<std::string>();
  if (v->is_boolean()) return v->get<bool>() ? "True" : "False";
  // Tested before the signed case because is_number_integer also holds for unsigned values, and
  // one above the int64 range would not survive that branch.
  if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
  if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
  return v->dump();
}

const Json* Find(const Json& o, const char* key) {
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

}  // namespace

std::shared_ptr<NewsItemInfo> NewsItemInfo::CreateNew(const Json& post) {
  auto item = std::make_shared<NewsItemInfo>();
  item->IsNew = true;
  // An item returned here keeps IsValid false, so NewsInfo::CreateNew drops it. The check also
  // guards post["localization"] below: operator[] on a const object needs the key to exist.
  if (!post.is_object() || !post.contains("key") || !post.contains("link") || !post.contains("image") ||
      !post.contains("localization"))
    return item;
  item->Id = TextForm(Find(post, "key"));
  item->LinkUrl = TextForm(Find(post, "link"));
  item->m_imageUrl = TextForm(Find(post, "image"));
  const std::string date = TextForm(Find(post, "date"));
  // Keeps the first ten characters: "2024-05-01 12:00" gives "2024-05-01". Shorter text leaves
  // Date empty.
  if (date.size() >= 10) item->Date = date.substr(0, 10);
  const std::string priority = TextForm(Find(post, "priority"));
  std::int32_t p = 0;
  const auto [end, ec] = std::from_chars(priority.data(), priority.data() + priority.size(), p);
  // The whole text must be an integer: 7 or "7" gives 7, while "7a", "7.5" or a missing value
  // leaves 0.
  if (ec == std::errc() && end == priority.data() + priority.size()) item->Priority = p;
  const Json& loc = post["localization"];
  item->m_lockitInfo = loc.is_object() ? core::LockitInfo::CreateNew(loc) : std::make_shared<core::LockitInfo>();
  item->IsValid = !item->Id.empty() && !item->LinkUrl.empty() && !item->m_imageUrl.empty() && item->m_lockitInfo;
  return item;
}

std::shared_ptr<NewsItemInfo> NewsItemInfo::Copy() const { return std::make_shared<NewsItemInfo>(*this); }

void NewsItemInfo::ImageUrl(std::string value) {
  if (value == m_imageUrl) return;
  const std::string previous = std::exchange(m_imageUrl, std::move(value));
  if (!previous.empty()) DataManager::DeleteNewsIcon(previous);
}

bool NewsItemInfo::UpdateInfo(const NewsItemInfo& newItem) {
  // Compared before the assignments below, which would make both sides equal.
  const bool changed = LinkUrl != newItem.LinkUrl || m_imageUrl != newItem.m_imageUrl || Date != newItem.Date ||
                       Priority != newItem.Priority;
  LinkUrl = newItem.LinkUrl;
  ImageUrl(newItem.m_imageUrl);
  m_lockitInfo = newItem.m_lockitInfo;
  Date = newItem.Date;
  Priority = newItem.Priority;
  return changed;
}

std::shared_ptr<NewsInfo> NewsInfo::CreateNew(const Json* root) {
  auto info = std::make_shared<NewsInfo>();
  if (!root || !root->is_object()) return info;
  const auto news = root->find("news");
  if (news == root->end() || !news->is_object()) return info;
  for (const auto& [name, value] : news->items()) {
    if (!value.is_object()) continue;
    auto item = NewsItemInfo::CreateNew(value);
    if (item->IsValid) info->NewsList.push_back(std::move(item));
  }
  info->Sort();
  return info;
}

void NewsInfo::Sort() {
  std::stable_sort(NewsList.begin(), NewsList.end(),
                   [](const NewsItemInfoPtr& a, const NewsItemInfoPtr& b) { return a->Priority > b->Priority; });
}

bool NewsInfo::Merge(const std::shared_ptr<NewsInfo>& newsNew) {
  // A null or empty list, such as CreateNew gives for a root without news, leaves the stored posts
  // alone instead of removing them all.
  if (!newsNew || newsNew->NewsList.empty()) return false;
  bool changed = false;
  std::unordered_set<std::string> incoming;
  for (const auto& post : newsNew->NewsList) {
    if (!post || !post->IsValid) continue;
    incoming.insert(post->Id);
    const auto it = std::find_if(NewsList.begin(), NewsList.end(),
                                 [&](const NewsItemInfoPtr& p) { return p && p->Id == post->Id; });
    if (it != NewsList.end()) {
      if ((*it)->UpdateInfo(*post)) changed = true;
    } else {
      auto copy = post->Copy();
      copy->IsNew = true;
      NewsList.push_back(std::move(copy));
      changed = true;
    }
  }
  // Ids of posts that are not valid count too, so a stored post is not erased because its incoming
  // record was unusable.
  for (const auto& post : newsNew->NewsList)
    if (post) incoming.insert(post->Id);
  const auto before = NewsList.size();
  // Null entries must go before Sort, whose comparison dereferences the pointers.
  std::erase_if(NewsList, [&](const NewsItemInfoPtr& p) { return !p || !incoming.count(p->Id); });
  if (NewsList.size() != before) changed = true;
  if (changed) Sort();
  return changed;
}

}  // namespace catalogue
