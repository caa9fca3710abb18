/*
 * Keeps the table of layer names and turns names into layer numbers or masks. The table belongs to
 * the App's world; lookups and renames take its mutex, so GetMask locks name by name, not once for
 * its whole list.
 */
#include "engine/physics/layer_mask.h"

#include <array>
#include <mutex>

#include "engine/slots.h"

namespace engine {

namespace {

// The layer names of the App's world: the project's table at the start.
struct Table {
  std::mutex mutex;
  std::array<std::string, kLayerCount> names;
  Table() {
    names[kDefaultLayer] = "Default";
    names[kUILayer] = "UI";
    names[kNumbersLayer] = "Numbers";
    names[kLayerImageLayer] = "LayerImage";
    names[kBordersLayer] = "Borders";
  }
};

Table& Names() { return World().Get<Table>(); }

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
  if (name.empty()) return -1;
  Table& t = Names();
  std::lock_guard lock(t.mutex);
  for (int i = 0; i < kLayerCount; ++i)
    if (t.names[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  Table& t = Names();
  std::lock_guard lock(t.mutex);
  return t.names[layer];
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  LayerMask mask;
  // An unknown name gives -1, which Of turns into no bits. With the starting names, "UI" and
  // "Borders" give 0x20 | 0x8000 = 0x8020.
  for (std::string_view n : names) mask.value |= Of(NameToLayer(n)).value;
  return mask;
}

bool LayerMask::SetLayerName(int layer, std::string_view name) {
  if (layer < 0 || layer >= kLayerCount) return false;
  Table& t = Names();
  std::lock_guard lock(t.mutex);
  // Clearing the old holder first keeps names unique; an empty name skips this, as many layers may
  // be unnamed.
  if (!name.empty())
    for (auto& n : t.names)
      if (n == name) n.clear();
  t.names[layer] = std::string(name);
  return true;
}

}  // namespace engine
