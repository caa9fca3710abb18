/*
 * Turns keys into table names and back, using an array built at compile time from the key list in
 * the header. ToString searches it by halves, so it relies on the value order that the
 * static_assert enforces, while LocalizeKeysFromName compares names one by one.
 */
#include "shell/localize_keys.h"

#include <algorithm>
#include <array>
#include <utility>

namespace shell {
namespace {

// The table's name of a key: its identifier without a trailing underscore.
constexpr std::string_view KeyName(std::string_view identifier) {
  // "delete_" gives "delete"; just one underscore is removed.
  return identifier.ends_with('_') ? identifier.substr(0, identifier.size() - 1) : identifier;
}

struct Entry {
  LocalizeKeys key;
  std::string_view name;
};

constexpr Entry kEntries[] = {
#define ZELVO_LOCALIZE_KEY_ENTRY(name, value) {LocalizeKeys::name, KeyName(#name)},
    ZELVO_LOCALIZE_KEYS(ZELVO_LOCALIZE_KEY_ENTRY)
#undef ZELVO_LOCALIZE_KEY_ENTRY
};

constexpr auto kKeys = [] {
  std::array<LocalizeKeys, std::size(kEntries)> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = kEntries[i].key;
  return keys;
}();

static_assert(std::is_sorted(std::begin(kEntries), std::end(kEntries),
                             [](const Entry& a, const Entry& b) { return a.key < b.key; }),
              "keys are listed in value order");

}  // namespace

std::string ToString(LocalizeKeys key) {
  const auto* it = std::lower_bound(std::begin(kEntries), std::end(kEntries), key,
                                    [](const Entry& e, LocalizeKeys k) { return e.key < k; });
  // The search stops at the first key not below the one asked for. For 30 that is 31, so the test
  // fails and "30" is returned.
  if (it != std::end(kEntries) && it->key == key) return std::string(it->name);
  return std::to_string(static_cast<std::int32_t>(key));
}

std::optional<LocalizeKeys> LocalizeKeysFromName(std::string_view name) {
  for (const Entry& e : kEntries)
    if (e.name == name) return e.key;
  return std::nullopt;
}

std::span<const LocalizeKeys> AllLocalizeKeys() { return kKeys; }

}  // namespace shell
