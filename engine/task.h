#pragma once
// engine::Task<T>: the result of an asynchronous method.
//
// A task starts at once and runs until its first wait. It can be awaited by
// another coroutine (`co_await task;`), which resumes, on the main thread,
// with the result or the stored exception. The Task object owns the
// coroutine: destroying it while it waits destroys its frame and cancels the
// wait. `Forget(task)` hands it to the scheduler, which keeps it until it
// ends and logs an exception that escapes it.
//
// One coroutine may await a task at a time. Do not destroy a task from inside
// its own body.

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/log.h"

namespace engine {

template <class T = void>
class Task;

namespace detail {

// Link of an intrusive circular list; the scheduler keeps waits on these.
struct ListNode {
  ListNode* prev = nullptr;
  ListNode* next = nullptr;

  ListNode() = default;
  ListNode(const ListNode&) = delete;
  ListNode& operator=(const ListNode&) = delete;
  ~ListNode() { Unlink(); }

  bool Linked() const noexcept { return next != nullptr; }
  void Unlink() noexcept {
    if (next) {
      prev->next = next;
      next->prev = prev;
      prev = next = nullptr;
    }
  }
};

// A list with a sentinel; not movable (the sentinel is linked to itself).
class List {
 public:
  List() noexcept { m_head.prev = m_head.next = &m_head; }
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  ~List() { DetachAll(); }

  bool Empty() const noexcept { return m_head.next == &m_head; }
  ListNode* Front() const noexcept { return Empty() ? nullptr : m_head.next; }

  void PushBack(ListNode& n) noexcept {
    n.Unlink();
    n.prev = m_head.prev;
    n.next = &m_head;
    m_head.prev->next = &n;
    m_head.prev = &n;
  }
  ListNode* PopFront() noexcept {
    if (Empty()) return nullptr;
    ListNode* n = m_head.next;
    n->Unlink();
    return n;
  }
  // Moves every node of `other` to the end of this list.
  void Splice(List& other) noexcept {
    if (other.Empty()) return;
    ListNode* first = other.m_head.next;
    ListNode* last = other.m_head.prev;
    other.m_head.prev = other.m_head.next = &other.m_head;
    first->prev = m_head.prev;
    m_head.prev->next = first;
    last->next = &m_head;
    m_head.prev = last;
  }
  // Unlinks every node without touching what owns it.
  void DetachAll() noexcept {
    while (ListNode* n = PopFront()) (void)n;
  }

 private:
  ListNode m_head;
};

struct TaskWaiter;

inline void LogEscapedException(const std::exception_ptr& e) noexcept {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    Log::Exception(ex.what());
  } catch (...) {
    Log::Exception("unknown exception");
  }
}

class PromiseBase;
// Keeps a forgotten task on the current App's scheduler (scheduler.cpp).
void RegisterDetached(PromiseBase& promise) noexcept;

struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept;
  void await_resume() const noexcept {}
};

// What every task promise shares. The ListNode base links a forgotten task
// into the scheduler's list of detached tasks.
class PromiseBase : public ListNode {
 public:
  ~PromiseBase();

  std::suspend_never initial_suspend() const noexcept { return {}; }
  FinalAwaiter final_suspend() const noexcept { return {}; }
  void unhandled_exception() noexcept { exception = std::current_exception(); }

  std::coroutine_handle<> self;
  std::coroutine_handle<> continuation;  // the coroutine awaiting this one
  TaskWaiter* waiter = nullptr;          // its awaiter, cleared by whichever ends first
  std::exception_ptr exception;
  bool detached = false;
};

struct TaskWaiter {
  PromiseBase* promise = nullptr;

  TaskWaiter() = default;
  TaskWaiter(const TaskWaiter&) = delete;
  TaskWaiter& operator=(const TaskWaiter&) = delete;
  ~TaskWaiter() {
    if (promise && promise->waiter == this) {
      promise->waiter = nullptr;
      promise->continuation = {};
    }
  }
};

inline PromiseBase::~PromiseBase() {
  // A coroutine still waiting on this one never resumes; it keeps no pointer here.
  if (waiter) waiter->promise = nullptr;
}

template <class P>
std::coroutine_handle<> FinalAwaiter::await_suspend(std::coroutine_handle<P> h) noexcept {
  PromiseBase& p = h.promise();
  if (p.detached) {
    if (p.exception) LogEscapedException(p.exception);
    h.destroy();
    return std::noop_coroutine();
  }
  if (p.continuation) return std::exchange(p.continuation, {});
  return std::noop_coroutine();
}

template <class T>
class TaskPromise final : public PromiseBase {
 public:
  Task<T> get_return_object() noexcept;
  template <class U = T>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  std::optional<T> value;
};

template <>
class TaskPromise<void> final : public PromiseBase {
 public:
  Task<void> get_return_object() noexcept;
  void return_void() const noexcept {}
};

template <class T, bool Move>
struct TaskAwaiter : TaskWaiter {
  explicit TaskAwaiter(std::coroutine_handle<TaskPromise<T>> h) noexcept : handle(h) {}

  bool await_ready() const {
    if (!handle || handle.done()) return true;
    if (handle.promise().waiter) throw std::logic_error("engine::Task awaited by two coroutines at once");
    return false;
  }
  void await_suspend(std::coroutine_handle<> awaiting) noexcept {
    promise = &handle.promise();
    promise->continuation = awaiting;
    promise->waiter = this;
  }
  T await_resume() {
    if (!handle) {
      if constexpr (std::is_void_v<T>) return;
      else throw std::logic_error("awaited an empty engine::Task");
    } else {
      auto& p = handle.promise();
      if (p.exception) std::rethrow_exception(p.exception);
      if constexpr (!std::is_void_v<T>) {
        if constexpr (Move) return std::move(*p.value);
        else return *p.value;
      }
    }
  }

  std::coroutine_handle<TaskPromise<T>> handle;
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() noexcept = default;  // an empty task counts as completed
  Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Reset();
      m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool IsCompleted() const noexcept { return !m_handle || m_handle.done(); }
  // Completed with an exception.
  bool IsFaulted() const noexcept { return m_handle && m_handle.done() && m_handle.promise().exception; }

  // The result of a completed task; rethrows its exception.
  std::add_lvalue_reference_t<T> Result() & { return Get(); }
  T Result() && {
    if constexpr (std::is_void_v<T>) Get();
    else return std::move(Get());
  }

  auto operator co_await() & noexcept { return detail::TaskAwaiter<T, false>(m_handle); }
  auto operator co_await() && noexcept { return detail::TaskAwaiter<T, true>(m_handle); }

 private:
  friend class detail::TaskPromise<T>;
  template <class U>
  friend void Forget(Task<U> task);

  explicit Task(Handle h) noexcept : m_handle(h) {}

  void Reset() noexcept {
    if (m_handle) std::exchange(m_handle, {}).destroy();
  }

  std::add_lvalue_reference_t<T> Get() {
    if (!m_handle) {
      if constexpr (std::is_void_v<T>) return;
      else throw std::logic_error("result of an empty engine::Task");
    } else {
      if (!m_handle.done()) throw std::logic_error("result of an engine::Task that has not completed");
      auto& p = m_handle.promise();
      if (p.exception) std::rethrow_exception(p.exception);
      if constexpr (!std::is_void_v<T>) return *p.value;
    }
  }

  Handle m_handle;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  auto h = std::coroutine_handle<TaskPromise<T>>::from_promise(*this);
  self = h;
  return Task<T>(h);
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  auto h = std::coroutine_handle<TaskPromise<void>>::from_promise(*this);
  self = h;
  return Task<void>(h);
}

}  // namespace detail

// Lets a task run on without an owner. An exception that escapes it is
// logged (engine::Log::Exception). A forgotten task still waiting when the
// App is destroyed is destroyed with it.
template <class T>
void Forget(Task<T> task) {
  auto h = std::exchange(task.m_handle, {});
  if (!h) return;
  auto& p = h.promise();
  if (h.done()) {
    if (p.exception) detail::LogEscapedException(p.exception);
    h.destroy();
    return;
  }
  p.detached = true;
  detail::RegisterDetached(p);
}

}  // namespace engine
