#pragma once
// A set of running tasks that ends together: a component's coroutines.
//
//   class Loader : public engine::Component {
//     void Start() override { StartTask(Load()); }  // ends with the component
//   };
//
// Start keeps a task until it ends; Clear destroys the tasks that still run,
// which cancels their waits and runs the destructors of their locals (an
// awaited sub-task goes with them). An exception that escapes a task is
// logged when it ends, as with Forget. Components clear their scope in the
// engine's destroy step, right after OnDestroy and before their memory goes.
//
// A task may end its own scope (it destroys its component at once: a scene
// load, DestroyImmediate): Clear called while the scheduler runs a coroutine
// hands the tasks to the scheduler, which destroys them as soon as that
// coroutine has suspended, before anything else resumes. The running task
// goes on to its next wait and ends there. Main thread only.

#include <cstddef>
#include <exception>
#include <utility>
#include <vector>

#include "engine/task.h"

namespace engine {

namespace detail {
// While the scheduler runs a coroutine: takes the tasks, to destroy them once
// it suspends, and returns true. Otherwise false (scheduler.cpp).
bool HandOverWhileResuming(std::vector<Task<void>>& tasks) noexcept;
}  // namespace detail

class TaskScope {
 public:
  TaskScope() = default;
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;
  ~TaskScope() { ClearNow(); }

  template <class T>
  void Start(Task<T> task) {
    if (task.IsCompleted()) {
      if (task.IsFaulted()) LogFault(task);
      return;
    }
    Prune();
    m_tasks.push_back(Watch(std::move(task)));
  }

  // Destroys every task that still runs (after the running coroutine
  // suspends, when one runs).
  void Clear() noexcept {
    while (!m_tasks.empty()) {
      auto tasks = std::move(m_tasks);
      m_tasks.clear();
      if (!detail::HandOverWhileResuming(tasks)) tasks.clear();  // may start more: next round
    }
  }
  // Destroys them at once: only where none of them can be running (the
  // owner's memory is going).
  void ClearNow() noexcept {
    while (!m_tasks.empty()) {
      auto tasks = std::move(m_tasks);
      m_tasks.clear();
      tasks.clear();
    }
  }

  // Tasks that have not ended.
  std::size_t Running() const noexcept {
    std::size_t n = 0;
    for (const auto& t : m_tasks) n += t.IsCompleted() ? 0 : 1;
    return n;
  }

 private:
  template <class T>
  static Task<void> Watch(Task<T> task) {
    try {
      co_await task;
    } catch (...) {
      detail::LogEscapedException(std::current_exception());
    }
  }
  template <class T>
  static void LogFault(Task<T>& task) noexcept {
    try {
      task.Result();
    } catch (...) {
      detail::LogEscapedException(std::current_exception());
    }
  }
  void Prune() noexcept {
    std::erase_if(m_tasks, [](const Task<void>& t) { return t.IsCompleted(); });
  }

  std::vector<Task<void>> m_tasks;
};

}  // namespace engine
