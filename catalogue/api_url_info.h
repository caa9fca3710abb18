#pragma once
// The content-host list: base addresses ending in "/", best first. Stored
// whole as the record file "1.bin". Only addresses that are http or https
// URLs are kept: anything else from a reply or a stored file is dropped
// (and logged) before it is used or saved.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/serialization/record.h"

namespace catalogue {

class ApiUrlInfo {
 public:
  static constexpr auto RecordName = "ApiUrlInfo";
  using HostList = Serialization::List<std::string>;

  // Absent when the record was made from a reply that was not an object.
  std::shared_ptr<HostList> DataUrls;
  // Never set or read; kept for the stored layout.
  std::optional<std::string> DataUrl;

  template <class V>
  void Members(V& v) {
    v("DataUrls", DataUrls);
    v("DataUrl", DataUrl);
  }

  // Fills DataUrls from a parsed "servers" reply. Null: nothing changes.
  // Throws std::runtime_error when "servers" is missing, not a list, or holds
  // an entry that is not text, and when entries were given but none of them
  // is an http or https address. Entries get a trailing "/" when they lack one.
  void Init(const nlohmann::ordered_json* dict);

  // Moves `host` to the front (under the list's lock); nothing when it is
  // not in the list or already first.
  void SetSuccessHost(const std::string& host);
  // Replaces the list with `sortedHosts`.
  void SetPriorityHost(std::shared_ptr<HostList> sortedHosts);

  // A copy of the list taken under its lock; empty when there is none.
  std::vector<std::string> Snapshot() const;

  // Drops entries that are not http or https addresses (logged); true when
  // any was dropped. Run on a record read from a file.
  bool DropUnsafeHosts();

  // An absolute http:// or https:// address with a host part and without
  // white space or control characters.
  static bool IsHostUrl(std::string_view url);

 private:
  // The lock of the list object; not stored.
  struct Lock {
    Lock() = default;
    Lock(const Lock&) {}
    Lock& operator=(const Lock&) { return *this; }
    mutable std::mutex mutex;
  };
  Lock m_lock;
};

using ApiUrlInfoPtr = std::shared_ptr<ApiUrlInfo>;

}  // namespace catalogue
