#pragma once
// The game's state of a run, kept in the current App's world
// (engine/slots.h): a fresh App starts from the initial values.
//
// WorldValue is used like the static data member it stands for:
//
//   class FpsManager {
//     static inline core::WorldValue<struct FpsIsHigh, bool> m_isHigh{true};
//   };
//   FpsManager::m_isHigh = false;
//   if (FpsManager::m_isHigh) ...
//
// The tag names the slot; each value needs a tag of its own. WorldInstance
// is the slot of a component's single instance (X::Instance()).
//
// Main thread only, as the state they hold.

#include <optional>
#include <utility>

#include "engine/object.h"
#include "engine/slots.h"

namespace core {

template <class Tag, class T>
class WorldValue {
 public:
  constexpr explicit WorldValue(T initial) : m_initial(std::move(initial)) {}
  WorldValue(const WorldValue&) = delete;
  WorldValue& operator=(const WorldValue&) = delete;

  // This run's value, the initial one until it is set.
  T& Ref() const {
    Slot& slot = engine::World().Get<Slot>();
    if (!slot.value) slot.value.emplace(m_initial);
    return *slot.value;
  }
  operator T() const { return Ref(); }  // NOLINT: reads like the member it replaces
  WorldValue& operator=(T value) {
    Ref() = std::move(value);
    return *this;
  }

 private:
  struct Slot {
    std::optional<T> value;
  };
  T m_initial;
};

// The current App's slot for the single instance of T.
template <class T>
engine::Handle<T>& WorldInstance() {
  struct Slot {
    engine::Handle<T> instance;
  };
  return engine::World().Get<Slot>().instance;
}

}  // namespace core
