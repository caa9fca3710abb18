#include "catalogue/images_info.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "catalogue/reply_reader.h"
#include "core/ddebug.h"
#include "core/file_names.h"

namespace catalogue {

std::shared_ptr<ImagesInfo> ImagesInfo::CreateNew() {
  auto info = std::make_shared<ImagesInfo>();
  info->SerializedList = std::make_shared<ImageList>();
  return info;
}

std::shared_ptr<ImagesInfo> ImagesInfo::CreateNew(std::shared_ptr<ImageList> imageList) {
  auto info = std::make_shared<ImagesInfo>();
  info->SerializedList = imageList ? std::move(imageList) : std::make_shared<ImageList>();
  return info;
}

namespace {

// Builds a catalogue from a reply's records, one at a time, in order. A
// member name that comes again replaces what its earlier value gave, in its
// place. The errors are held back until Finish: a reply that then fails to
// parse logs none.
class RecordsBuilder {
 public:
  explicit RecordsBuilder(std::size_t count) : m_result(ImagesInfo::CreateNew()) {
    m_entries.reserve(count);
    Rehash(count * 2);
  }

  // A parsed member.
  void Add(std::string_view name, const Json& value) {
    Add(
        name, [&] { return value.is_object() && ImageInfo::IsValid(value) ? ImageInfo::CreateNew(value) : nullptr; },
        [&] {
          const auto k = value.find("key");
          return k != value.end() && k->is_string() ? k->get<std::string>() : std::string();
        });
  }
  // A member as the reply reader hands it over (null: not an object).
  void Add(std::string_view name, ReplyRecord* record) {
    Add(
        name, [&] { return record ? ImageInfo::CreateIfValid(*record) : nullptr; },
        [&] { return record->key.kind == ReplyValue::Kind::Text ? record->key.text : std::string(); });
  }

  std::shared_ptr<ImagesInfo> Finish() {
    auto& list = m_result->SerializedList->Images;
    list.reserve(m_entries.size());
    std::size_t errors = 0;
    for (auto& entry : m_entries) {
      if (entry.info) list.push_back(std::move(entry.info));
      if (entry.skipped) {
        m_result->SkippedKeys.insert(entry.name);
        if (!entry.skippedKey.empty()) m_result->SkippedKeys.insert(std::move(entry.skippedKey));
      }
      if (entry.error.empty()) continue;
      ++errors;
      if (entry.rejectedKey) core::CheckedFileName(*entry.rejectedKey, "image key");  // logs the rejection
      core::DDebug::LogError(entry.error);
    }
    if (errors) core::DDebug::LogWarning("Catalogue reply: " + std::to_string(errors) + " records skipped");
    if (list.empty()) return nullptr;
    return std::move(m_result);
  }

 private:
  // `make` builds the record (null for no record); `keyText` is the key of
  // one whose build failed.
  template <class Make, class KeyText>
  void Add(std::string_view name, Make&& make, KeyText&& keyText) {
    Entry& entry = EntryNamed(name);
    try {
      entry.info = make();
    } catch (const std::exception& e) {
      entry.error = "Catalogue record \"" + std::string(name) + "\" skipped: " + e.what();
      entry.skipped = true;
      entry.skippedKey = keyText();  // a build copies the key, so it is still there
      return;
    }
    if (!entry.info) return;
    if (!core::IsPlainFileName(entry.info->Key)) {
      entry.error = "Catalogue record \"" + std::string(name) + "\" skipped: its key is not a plain file name";
      entry.rejectedKey = std::move(entry.info->Key);
      entry.info.reset();
    }
  }

  struct Entry {
    std::string name;  // the member name
    ImageInfoPtr info;
    std::string error;
    bool skipped = false;                    // malformed: the server still lists the picture
    std::string skippedKey;                  // ... under this key
    std::optional<std::string> rejectedKey;  // a key that is not a plain file name
  };
  // The entry of a member name, emptied: a name that comes again takes the
  // place of its first.
  Entry& EntryNamed(std::string_view name) {
    if (m_entries.size() * 2 >= m_slots.size()) Rehash(m_slots.size() * 2);
    std::size_t h = std::hash<std::string_view>{}(name) & m_mask;
    while (const std::uint32_t slot = m_slots[h]) {
      Entry& entry = m_entries[slot - 1];
      if (entry.name == name) {
        std::string kept = std::move(entry.name);
        entry = Entry{};
        entry.name = std::move(kept);
        return entry;
      }
      h = (h + 1) & m_mask;
    }
    m_slots[h] = static_cast<std::uint32_t>(m_entries.size() + 1);
    Entry& entry = m_entries.emplace_back();
    entry.name = name;
    return entry;
  }
  // Open addressing over the entries, at most half full.
  void Rehash(std::size_t wanted) {
    std::size_t size = 16;
    while (size < wanted) size <<= 1;
    m_slots.assign(size, 0);
    m_mask = size - 1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      std::size_t h = std::hash<std::string_view>{}(m_entries[i].name) & m_mask;
      while (m_slots[h]) h = (h + 1) & m_mask;
      m_slots[h] = static_cast<std::uint32_t>(i + 1);
    }
  }

  std::shared_ptr<ImagesInfo> m_result;
  std::vector<Entry> m_entries;
  std::vector<std::uint32_t> m_slots;  // entry position + 1 per slot, 0 for none
  std::size_t m_mask = 0;
};

}  // namespace

std::shared_ptr<ImagesInfo> ImagesInfo::CreateFromReply(const Json& root) {
  if (!root.is_object()) throw std::runtime_error("catalogue reply: the root is not an object");
  const Json* records = &root;
  if (const auto it = root.find("images"); it != root.end()) records = &*it;
  if (!records->is_object()) return nullptr;
  RecordsBuilder builder(records->size());
  for (const auto& [name, value] : records->items()) builder.Add(name, value);
  return builder.Finish();
}

namespace {

// `text` is the reply's text, as `source` holds it for the reader.
template <class Source>
std::shared_ptr<ImagesInfo> FromReplyText(std::string_view text, const Source& source) {
  // A server reply holds about one record per 400 bytes of text.
  RecordsBuilder images(text.size() / 400);
  const CatalogueReply reply =
      ReadCatalogueRecords(source, [&images](std::string_view name, ReplyRecord* record) { images.Add(name, record); });
  if (!reply.rootIsObject) throw std::runtime_error("catalogue reply: the root is not an object");
  if (reply.hasImages && !reply.imagesIsObject) return nullptr;
  return images.Finish();
}

}  // namespace

std::shared_ptr<ImagesInfo> ImagesInfo::CreateFromReplyText(std::string_view text) { return FromReplyText(text, text); }

std::shared_ptr<ImagesInfo> ImagesInfo::CreateFromReplyText(const ReplyBuffer& reply) {
  return FromReplyText(reply.Text(), reply);
}

Json ImagesInfo::ToReplyJson() const {
  Json records = Json::object();
  for (const auto& info : Images())
    if (info) records[info->Key] = info->ToJson();
  Json root = Json::object();
  root["images"] = std::move(records);
  return root;
}

Serialization::List<ImageInfoPtr>& ImagesInfo::Images() {
  if (!SerializedList) SerializedList = std::make_shared<ImageList>();
  return SerializedList->Images;
}

const Serialization::List<ImageInfoPtr>& ImagesInfo::Images() const {
  static const Serialization::List<ImageInfoPtr> empty;
  return SerializedList ? SerializedList->Images : empty;
}

void ImagesInfo::Add(ImageInfoPtr imageInfo) { Images().push_back(std::move(imageInfo)); }

ImageInfoPtr ImagesInfo::GetImageInfoByID(std::string_view id) const {
  for (const auto& info : Images())
    if (info && info->Key == id) return info;
  return nullptr;
}

namespace {

// Positions of `orders` sorted largest first, equal orders in their given
// order. Linear in the count: a list already in order (most are: they were
// sorted before a merge changed a few records) is found so at once, any
// other goes through a stable radix sort.
std::vector<std::uint32_t> LargestFirst(const std::vector<std::int64_t>& orders) {
  const std::size_t n = orders.size();
  std::vector<std::uint32_t> positions(n);
  bool inOrder = true;
  for (std::size_t i = 0; i < n; ++i) {
    positions[i] = static_cast<std::uint32_t>(i);
    if (i > 0 && orders[i] > orders[i - 1]) inOrder = false;
  }
  if (inOrder) return positions;
  // Keys that sort ascending as the orders sort descending.
  struct Item {
    std::uint64_t key;
    std::uint32_t position;
  };
  std::vector<Item> items(n), spare(n);
  std::uint64_t varying = 0;
  for (std::size_t i = 0; i < n; ++i) {
    items[i] = {~(static_cast<std::uint64_t>(orders[i]) ^ (std::uint64_t{1} << 63)), static_cast<std::uint32_t>(i)};
    varying |= items[i].key ^ items[0].key;
  }
  for (int shift = 0; shift < 64; shift += 8) {
    if (((varying >> shift) & 0xFF) == 0) continue;  // the same digit everywhere
    std::size_t start[257] = {};
    for (const Item& item : items) ++start[((item.key >> shift) & 0xFF) + 1];
    for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
    for (const Item& item : items) spare[start[(item.key >> shift) & 0xFF]++] = item;
    items.swap(spare);
  }
  for (std::size_t i = 0; i < n; ++i) positions[i] = items[i].position;
  return positions;
}

}  // namespace

void ImagesInfo::Sort() {
  auto& old = Images();
  std::vector<std::int64_t> orders;
  orders.reserve(old.size());
  for (auto& info : old) orders.push_back(info ? info->GetOrder() : std::numeric_limits<std::int64_t>::min());
  // The old list's pointers move over unless someone else still holds it.
  const bool oldShared = SerializedList.use_count() > 1;
  auto list = std::make_shared<ImageList>();
  list->Images.reserve(old.size());
  for (const std::uint32_t i : LargestFirst(orders))
    list->Images.push_back(oldShared ? old[i] : std::move(old[i]));
  SerializedList = std::move(list);
}

void ImagesInfo::TakeSmallImages(std::size_t count) {
  auto& old = Images();
  auto list = std::make_shared<ImageList>();
  list->Images.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(std::min(count, old.size())));
  SerializedList = std::move(list);
}

void ImagesInfo::ConvertFromOld() {
  const bool serializedListNull = !SerializedList;
  if (!SerializedList) SerializedList = std::make_shared<ImageList>();
  core::DDebug::LogFormat("ConvertFromOld SerializedListNull={0} imagesNull={1}", serializedListNull,
                          !m_images.has_value());
  auto list = std::make_shared<ImageList>();
  if (m_images)
    for (const auto& [key, info] : *m_images) list->Images.push_back(info);
  SerializedList = std::move(list);
}

namespace {

// Position of the first record of each key in a list: open addressing in one
// allocation (the merge looks up every key of two large lists). The keys are
// copied side by side, and each slot keeps a part of its key's hash, so a
// lookup reads neither the records nor, mostly, a key that differs.
class KeyIndex {
 public:
  explicit KeyIndex(const Serialization::List<ImageInfoPtr>& list) {
    std::size_t size = 16;
    while (size < list.size() * 2) size <<= 1;
    m_mask = size - 1;
    m_slots.assign(size, Slot{0, 0});
    m_keyStart.reserve(list.size() + 1);
    m_keyStart.push_back(0);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i]) m_keys += list[i]->Key;
      m_keyStart.push_back(m_keys.size());
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i]) continue;
      const std::string_view key = KeyAt(i);
      const std::size_t hash = Hash(key);
      const std::uint32_t tag = Tag(hash);
      for (std::size_t h = hash & m_mask;; h = (h + 1) & m_mask) {
        Slot& slot = m_slots[h];
        if (slot.position == 0) {
          slot = {static_cast<std::uint32_t>(i + 1), tag};
          break;
        }
        if (slot.tag == tag && KeyAt(slot.position - 1) == key) break;  // the first one stays
      }
    }
  }
  // The position, or -1. (A record replaced by one of the same key keeps its position.)
  std::ptrdiff_t Find(std::string_view key) const {
    const std::size_t hash = Hash(key);
    const std::uint32_t tag = Tag(hash);
    for (std::size_t h = hash & m_mask;; h = (h + 1) & m_mask) {
      const Slot slot = m_slots[h];
      if (slot.position == 0) return -1;
      if (slot.tag == tag && KeyAt(slot.position - 1) == key) return static_cast<std::ptrdiff_t>(slot.position - 1);
    }
  }

 private:
  struct Slot {
    std::uint32_t position;  // 1-based; 0 is empty
    std::uint32_t tag;
  };
  static std::size_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }
  static std::uint32_t Tag(std::size_t hash) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32); }
  std::string_view KeyAt(std::size_t i) const {
    return std::string_view(m_keys).substr(m_keyStart[i], m_keyStart[i + 1] - m_keyStart[i]);
  }
  std::vector<Slot> m_slots;
  std::string m_keys;                   // every key, one after the other
  std::vector<std::size_t> m_keyStart;  // by position, and one past the last
  std::size_t m_mask = 0;
};

constexpr std::size_t kAhead = 8;  // records asked for ahead of their turn

inline void Prefetch(const void* p) { __builtin_prefetch(p); }

}  // namespace

bool ImagesInfo::Merge(const std::shared_ptr<ImagesInfo>& other, bool isUseDelete, const MergeEnvironment& env,
                       std::vector<ImageDataDeletion>* deletions) {
  if (!other) return false;
  const auto& incoming = other->Images();
  core::DDebug::Log(std::to_string(incoming.size()) + " all");
  auto& stored = Images();

  // First stored record of each key (ordinal), and the incoming keys. A
  // replaced record keeps its key, so the stored index stays right.
  const KeyIndex storedIndex(stored);
  const KeyIndex incomingKeys(incoming);

  std::vector<ImageInfoPtr> newRecords;  // reverse incoming order
  bool changed = false;
  int dailyCount = 0, wasDailyCount = 0;
  // Where each incoming record is stored, found ahead, so the loop below can
  // ask for the records a few steps before it reaches them: in a large
  // catalogue they are far apart in memory.
  std::vector<std::ptrdiff_t> where(incoming.size(), -1);
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    if (i + kAhead < incoming.size() && incoming[i + kAhead]) Prefetch(&incoming[i + kAhead]->Key);
    if (incoming[i]) where[i] = storedIndex.Find(incoming[i]->Key);
  }
  for (std::size_t i = 0; i < incoming.size(); ++i) {
    if (i + kAhead < incoming.size() && where[i + kAhead] >= 0) {
      Prefetch(stored[static_cast<std::size_t>(where[i + kAhead])].get());
      Prefetch(&stored[static_cast<std::size_t>(where[i + kAhead])]->Year);
      Prefetch(&incoming[i + kAhead]->Year);
    }
    const auto& s = incoming[i];
    if (!s) continue;
    if (s->IsDaily) ++dailyCount;
    const bool builtIn = s->IsEmbedded();
    const std::ptrdiff_t found = where[i];
    if (found < 0) {
      newRecords.push_back(s);
      changed = true;
      continue;
    }
    ImageInfo& l = *stored[static_cast<std::size_t>(found)];
    if (l.IsDaily) ++wasDailyCount;
    if (l.Year != s->Year || l.Month != s->Month || l.Day != s->Day || l.IsDaily != s->IsDaily) changed = true;
    l.Year = s->Year;
    l.Month = s->Month;
    l.Day = s->Day;
    l.IsDaily = s->IsDaily;
    l.IsBonus = s->IsBonus;
    if (s->Popularity > 0) l.Popularity = s->Popularity;
    l.m_coloredUrl = s->m_coloredUrl;
    l.Categories = s->Categories;
    l.m_previewUrlNew = s->m_previewUrlNew;
    if (l.m_workingOrigin) l.m_mergeSource = s;  // a working copy: the texts go over on commit
    if (env.openImageKey && *env.openImageKey == s->Key) {
      core::DDebug::LogWarning("Server tried replace your picture that you play!");
      continue;
    }
    if (!builtIn && l.LastEdited < s->LastEdited) {
      if (deletions) deletions->push_back({l.Key, true, false});
      // The key stays the same, so the index still points at this slot.
      stored[static_cast<std::size_t>(found)] = s;
      changed = true;
    }
  }
  core::DDebug::Log(std::to_string(dailyCount) + " daily / " + std::to_string(wasDailyCount) + " was");

  std::unordered_map<std::string, int> removals;
  std::size_t builtInCount = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (i + kAhead < stored.size() && stored[i + kAhead]) Prefetch(&stored[i + kAhead]->Key);
    const auto& l = stored[i];
    if (!l) continue;
    if (l->IsEmbedded()) {
      ++builtInCount;
      continue;
    }
    if (l->Key.find("embedded_") != std::string::npos) continue;
    if (incomingKeys.Find(l->Key) >= 0 || (!other->SkippedKeys.empty() && other->SkippedKeys.count(l->Key))) continue;
    if (!env.savedWorkKeys.empty() && env.savedWorkKeys.count(l->Key)) continue;
    changed = true;
    if (isUseDelete) {
      if (deletions) deletions->push_back({l->Key, true, true});
      ++removals[l->Key];
    }
  }
  if (isUseDelete && !removals.empty()) {
    Serialization::List<ImageInfoPtr> kept;
    kept.reserve(stored.size());
    for (auto& l : stored) {
      if (l) {
        const auto it = removals.find(l->Key);
        if (it != removals.end() && it->second > 0) {
          --it->second;
          continue;
        }
      }
      kept.push_back(std::move(l));
    }
    stored = std::move(kept);
  }
  // Reverse incoming order, as inserting each at position 0 gives.
  std::reverse(newRecords.begin(), newRecords.end());
  if (stored.size() == builtInCount) stored.insert(stored.end(), newRecords.begin(), newRecords.end());
  else stored.insert(stored.begin(), newRecords.begin(), newRecords.end());

  if (!changed) return false;
  Sort();
  return true;
}

std::shared_ptr<ImagesInfo> ImagesInfo::Clone() const {
  auto copy = CreateNew();
  auto& list = copy->SerializedList->Images;
  const auto& source = Images();
  list.reserve(source.size());
  for (const auto& info : source) {
    if (!info) continue;
    auto c = std::make_shared<ImageInfo>();
    c->Key = info->Key;
    c->ModifyTime = info->ModifyTime;
    c->LastEdited = info->LastEdited;
    c->Order = info->Order;
    c->IsDaily = info->IsDaily;
    c->IsBonus = info->IsBonus;
    c->Day = info->Day;
    c->Month = info->Month;
    c->Year = info->Year;
    c->Popularity = info->Popularity;
    c->m_workingOrigin = info;
    list.push_back(std::move(c));
  }
  return copy;
}

void ImagesInfo::CommitMerged(const ImagesInfo& merged, bool changed) {
  auto list = std::make_shared<ImageList>();
  const auto& source = merged.Images();
  list->Images.reserve(source.size());
  for (const auto& info : source) {
    if (!info) continue;
    ImageInfoPtr origin = std::move(info->m_workingOrigin);
    if (!origin) {
      list->Images.push_back(info);  // from the incoming list
      continue;
    }
    if (info->m_mergeSource) {
      // What a merge writes; the rest may have changed on the main thread
      // meanwhile. The texts were copied on the pool: they change places
      // (the working copy is dropped after the commit).
      origin->Year = info->Year;
      origin->Month = info->Month;
      origin->Day = info->Day;
      origin->IsDaily = info->IsDaily;
      origin->IsBonus = info->IsBonus;
      origin->Popularity = info->Popularity;
      origin->m_coloredUrl.swap(info->m_coloredUrl);
      origin->Categories.swap(info->Categories);
      origin->m_previewUrlNew.swap(info->m_previewUrlNew);
    }
    if (origin->Order == -1) origin->Order = info->Order;
    list->Images.push_back(std::move(origin));
  }
  SerializedList = std::move(list);
  // Orders changed on the main thread during the merge keep their effect.
  if (changed) Sort();
}

std::vector<std::string> ImagesInfo::KeysMissingFrom(const ImagesInfo& incoming) const {
  std::unordered_set<std::string_view> keys;
  keys.reserve(incoming.Count());
  for (const auto& s : incoming.Images())
    if (s) keys.insert(s->Key);
  std::vector<std::string> missing;
  for (const auto& l : Images())
    if (l && !keys.count(l->Key) && !incoming.SkippedKeys.count(l->Key)) missing.push_back(l->Key);
  return missing;
}

}  // namespace catalogue
