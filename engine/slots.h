#pragma once
// The run's world: a typed slot store that holds every piece of state that
// lives for a run (UI canvases, collider worlds, input state, the web worker,
// caches, the game's singleton slots and static events).
//
//   struct CanvasList { std::vector<Canvas*> canvases; };
//   engine::World().Get<CanvasList>().canvases.push_back(this);
//
// Each engine::App owns one store, so a fresh App is a fresh world; World()
// is the current App's store. Code that runs with no App (tools, a few
// tests) gets a store of its own that lives until the process ends.
//
// A slot is made on first use, by default construction, and destroyed with
// its store, newest first, after every scene object and coroutine of the
// App is gone. Get and Find are safe from any thread; what is in a slot
// keeps its own rules (most slots are main-thread only).

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

namespace detail {

// A dense index per slot type, handed out on first use.
std::size_t NextSlotIndex() noexcept;
template <class T>
std::size_t SlotIndex() noexcept {
  static const std::size_t index = NextSlotIndex();
  return index;
}

struct SlotBase {
  virtual ~SlotBase() = default;
};
template <class T>
struct SlotOf final : SlotBase {
  T value{};
};

}  // namespace detail

class SlotStore {
 public:
  static constexpr std::size_t kCapacity = 512;

  SlotStore();
  ~SlotStore();
  SlotStore(const SlotStore&) = delete;
  SlotStore& operator=(const SlotStore&) = delete;

  // The slot of type T, made on first use.
  template <class T>
  T& Get() {
    const std::size_t i = detail::SlotIndex<T>();
    if (auto* s = m_slots[i].load(std::memory_order_acquire)) return static_cast<detail::SlotOf<T>*>(s)->value;
    Factory make = []() -> std::unique_ptr<detail::SlotBase> { return std::make_unique<detail::SlotOf<T>>(); };
    return static_cast<detail::SlotOf<T>*>(Make(i, make))->value;
  }
  // The slot of type T if it was made, else null.
  template <class T>
  T* Find() const {
    auto* s = m_slots[detail::SlotIndex<T>()].load(std::memory_order_acquire);
    return s ? &static_cast<detail::SlotOf<T>*>(s)->value : nullptr;
  }

  // Destroys every slot, newest first. A slot made while others are being
  // destroyed is destroyed in the same call.
  void Clear();

 private:
  using Factory = std::unique_ptr<detail::SlotBase> (*)();
  detail::SlotBase* Make(std::size_t index, Factory factory);

  std::array<std::atomic<detail::SlotBase*>, kCapacity> m_slots{};
  std::recursive_mutex m_mutex;  // a slot's constructor may make another slot
  std::vector<std::pair<std::size_t, std::unique_ptr<detail::SlotBase>>> m_order;
};

// The current App's store, or the process store when there is no App.
SlotStore& World();

}  // namespace engine
