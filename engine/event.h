#pragma once
// A multicast callback list: the engine's form of a C# event.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Id = std::uint64_t;

  // Adds a handler; the returned id removes it.
  Id Add(Handler handler) {
    const Id id = ++m_lastId;
    m_handlers.push_back({id, std::make_shared<Handler>(std::move(handler))});
    return id;
  }
  Id operator+=(Handler handler) { return Add(std::move(handler)); }

  void Remove(Id id) {
    std::erase_if(m_handlers, [id](const Entry& e) { return e.id == id; });
  }
  void Clear() { m_handlers.clear(); }
  bool Empty() const { return m_handlers.empty(); }
  std::size_t Count() const { return m_handlers.size(); }

  // Calls every handler present when the call starts, in the order they were added.
  // Handlers added or removed during the call take effect on the next one.
  // An exception from a handler stops the call and reaches the caller; use
  // SafeInvoke where the caller must be shielded.
  void Invoke(Args... args) const {
    auto snapshot = m_handlers;
    for (const auto& e : snapshot) (*e.handler)(args...);
  }
  void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

 private:
  struct Entry {
    Id id;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Entry> m_handlers;
  Id m_lastId = 0;
};

}  // namespace engine
