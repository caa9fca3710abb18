/*
 * Gives each slot type one process-wide index and builds its slot under a lock, while later
 * lookups read the array without one. Creation order is kept so Clear can unwind it.
 */
#include "engine/slots.h"

#include <cstdlib>
#include <tuple>

#include "engine/app.h"
#include "engine/log.h"

namespace engine {

namespace detail {
std::size_t NextSlotIndex() noexcept {
  static std::atomic<std::size_t> next{0};
  const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
  if (i >= SlotStore::kCapacity) {
    Log::Error("engine::SlotStore: more slot types than its capacity");
    std::abort();
  }
  return i;
}
}  // namespace detail

SlotStore::SlotStore() = default;
SlotStore::~SlotStore() { Clear(); }

detail::SlotBase* SlotStore::Make(std::size_t index, Factory factory) {
  std::lock_guard lock(m_mutex);
  if (auto* s = m_slots[index].load(std::memory_order_acquire)) return s;
  // A slot that this constructor asks for re-enters Make and is appended first, so it outlives the
  // slot that needed it.
  auto slot = factory();
  detail::SlotBase* raw = slot.get();
  m_order.emplace_back(index, std::move(slot));
  // Pairs with the acquire loads in Get and Find, which take no lock.
  m_slots[index].store(raw, std::memory_order_release);
  return raw;
}

void SlotStore::Clear() {
  for (;;) {
    std::unique_ptr<detail::SlotBase> slot;
    {
      std::lock_guard lock(m_mutex);
      if (m_order.empty()) return;
      std::size_t index = 0;
      std::tie(index, slot) = std::move(m_order.back());
      m_order.pop_back();
      // Emptied before the slot dies, so Find gives null and Get builds a new one for this loop to
      // destroy.
      m_slots[index].store(nullptr, std::memory_order_release);
    }
    // Unlocked: its end may touch or make other slots, or wait for a
    // thread that does.
    slot.reset();
  }
}

SlotStore& World() {
  if (App* app = App::Current()) return app->Slots();
  static SlotStore* process = new SlotStore;  // outlives every static that may use it
  return *process;
}

}  // namespace engine
