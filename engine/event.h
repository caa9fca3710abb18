#pragma once
// A multicast callback list: the engine's form of a C# event.
//
//   engine::Event<int> changed;
//   engine::Subscription s = changed.Subscribe([](int v) { ... });  // ends with s
//   changed.Invoke(3);
//
// Subscribe is the way for anything with a lifetime (a component, a window,
// a service): the Subscription removes its handler when it is destroyed or
// reset, and is harmless when the event has gone first. Add/Remove by id
// stay for code that manages the pairing itself. Main thread only.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// What a subscription needs to remove its handler, whatever the event's arguments.
class EventCore {
 public:
  virtual ~EventCore() = default;
  virtual void Remove(std::uint64_t id) = 0;
};
}  // namespace detail

// Owns one handler's place in an event; movable, not copyable.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::EventCore> core, std::uint64_t id) : m_core(std::move(core)), m_id(id) {}
  Subscription(Subscription&& o) noexcept : m_core(std::move(o.m_core)), m_id(std::exchange(o.m_id, 0)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      m_core = std::move(o.m_core);
      m_id = std::exchange(o.m_id, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  // Removes the handler now.
  void Reset() {
    if (auto core = m_core.lock(); core && m_id) core->Remove(m_id);
    m_core.reset();
    m_id = 0;
  }
  // Subscribed, and the event still exists.
  bool Active() const { return m_id != 0 && !m_core.expired(); }

 private:
  std::weak_ptr<detail::EventCore> m_core;
  std::uint64_t m_id = 0;
};

// Several subscriptions that end together (a component's listeners).
class Subscriptions {
 public:
  void Add(Subscription s) { m_list.push_back(std::move(s)); }
  Subscriptions& operator+=(Subscription s) {
    Add(std::move(s));
    return *this;
  }
  void Clear() { m_list.clear(); }
  bool Empty() const { return m_list.empty(); }

 private:
  std::vector<Subscription> m_list;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Id = std::uint64_t;

  Event() : m_core(std::make_shared<Core>()) {}
  // An event is a place others subscribe to: it is not copied.
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Adds a handler; the returned id removes it.
  Id Add(Handler handler) { return m_core->Add(std::move(handler)); }
  Id operator+=(Handler handler) { return Add(std::move(handler)); }
  // Adds a handler for as long as the returned subscription lives.
  Subscription Subscribe(Handler handler) {
    const Id id = Add(std::move(handler));
    return Subscription(std::weak_ptr<detail::EventCore>(m_core), id);
  }

  void Remove(Id id) { m_core->Remove(id); }
  void Clear() { m_core->handlers.clear(); }
  bool Empty() const { return m_core->handlers.empty(); }
  std::size_t Count() const { return m_core->handlers.size(); }

  // Calls every handler present when the call starts, in the order they were added.
  // Handlers added or removed during the call take effect on the next one.
  // An exception from a handler stops the call and reaches the caller; use
  // SafeInvoke where the caller must be shielded.
  void Invoke(Args... args) const {
    auto snapshot = m_core->handlers;
    for (const auto& e : snapshot) (*e.handler)(args...);
  }
  void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

 private:
  struct Entry {
    Id id;
    std::shared_ptr<Handler> handler;
  };
  struct Core final : detail::EventCore {
    Id Add(Handler handler) {
      const Id id = ++lastId;
      handlers.push_back({id, std::make_shared<Handler>(std::move(handler))});
      return id;
    }
    void Remove(std::uint64_t id) override {
      std::erase_if(handlers, [id](const Entry& e) { return e.id == id; });
    }
    std::vector<Entry> handlers;
    Id lastId = 0;
  };
  std::shared_ptr<Core> m_core;
};

}  // namespace engine
