#pragma once
// The main-thread scheduler and the waits a coroutine can await.
//
//   co_await engine::NextFrame();
//   co_await engine::Frames(3);
//   co_await engine::Seconds(0.25f);          // game time
//   co_await engine::SecondsRealtime(3.0f);   // real time since start
//   co_await engine::EndOfFrame();
//   auto isReady = [&] { return ready; };
//   co_await engine::Until(isReady);
//   auto v = co_await engine::RunOnPool([] { return 42; });
//
// Name a capturing lambda before the co_await, as above: GCC 12 destroys a
// lambda temporary in a co_await expression twice when it captures by value.
//
// Waits act on App::Current() and must be awaited on its main thread; every
// coroutine resumes on the main thread. A wait lives in the waiting
// coroutine's frame and links itself into the scheduler, so waiting costs no
// allocation (RunOnPool excepted) and a frame destroyed while it waits
// simply unlinks itself.
//
// In the Coroutines phase of a frame the scheduler runs, in this order:
// posted functions and pool completions (in arrival order), NextFrame waits,
// Frames waits, Seconds waits, SecondsRealtime waits, then tests each Until
// predicate once. Within one kind, waits resume in the order they became due
// (first come, first served). Whatever starts waiting during the phase waits
// at least until the next frame.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/task.h"
#include "engine/thread_pool.h"

namespace engine {

class Clock;
class TimeState;
class Scheduler;

namespace detail {

struct WaitNode : ListNode {
  std::coroutine_handle<> handle;
};

class TimerHeap;

// A wait that becomes due at a point on some scale (frame count or seconds).
struct TimerNode : WaitNode {
  ~TimerNode();
  double due = 0;
  std::uint64_t seq = 0;
  std::size_t index = 0;
  TimerHeap* heap = nullptr;
};

// A min-heap of timers by (due, seq); each timer knows its slot so it can
// leave the heap when its frame is destroyed.
class TimerHeap {
 public:
  TimerHeap() = default;
  TimerHeap(const TimerHeap&) = delete;
  TimerHeap& operator=(const TimerHeap&) = delete;
  ~TimerHeap() { DetachAll(); }

  void Push(TimerNode& n);
  void Remove(TimerNode& n) noexcept;
  // Moves every timer due at `now` to the end of `out`, earliest first.
  void PopDue(double now, List& out);
  void DetachAll() noexcept;
  bool Empty() const noexcept { return m_nodes.empty(); }

 private:
  bool Less(std::size_t a, std::size_t b) const noexcept;
  void Swap(std::size_t a, std::size_t b) noexcept;
  void Up(std::size_t i) noexcept;
  void Down(std::size_t i) noexcept;

  std::vector<TimerNode*> m_nodes;
};

inline TimerNode::~TimerNode() {
  if (heap) heap->Remove(*this);
}

struct UntilNode : WaitNode {
  bool (*test)(UntilNode&) = nullptr;
  std::exception_ptr error;  // the predicate threw; rethrown in the coroutine
};

// Pool work finished; runs on the main thread in the Coroutines phase.
class Completion {
 public:
  virtual ~Completion() = default;
  virtual void Complete() = 0;
};

// The current App's scheduler; throws std::logic_error when there is no App
// or when called off its main thread.
Scheduler& CurrentScheduler();

}  // namespace detail

class Scheduler {
 public:
  Scheduler(Clock& clock, TimeState& time, ThreadPool& pool);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Queues `fn` to run on the main thread in the next Coroutines phase.
  // Safe from any thread. An exception it throws is logged.
  void Post(std::function<void()> fn);

  // True on the thread that constructed the scheduler (the main thread).
  bool IsMainThread() const noexcept { return std::this_thread::get_id() == m_mainThread; }

  // From now on what is posted waits for the next frame's Coroutines phase
  // however soon it arrives: pool work started in a frame resumes in the
  // next one whatever it costs in real time. App::Frame calls it at the
  // start of every frame of a fixed-step run.
  void Fence();

  // Frame phases (App::Frame calls these).
  void RunCoroutines();
  void RunEndOfFrame();

  // Destroys the forgotten coroutines that still wait and unlinks every
  // other wait, which then never resumes. The App calls it once the pool
  // is joined; the destructor calls it again.
  void Teardown();

  ThreadPool& Pool() noexcept { return m_pool; }

  // True while the scheduler runs a coroutine (or posted work).
  bool Resuming() const noexcept { return m_resuming > 0; }
  // Tasks whose owner went while a coroutine ran (a task destroying its own
  // component): destroyed as soon as that coroutine has suspended or ended,
  // before anything else resumes. Main thread only.
  void DestroyAfterResume(std::vector<Task<void>> tasks);

  // Blocks the calling thread until something is posted (pool work done,
  // a function queued) or `maxSeconds` of real time pass. True when
  // something waits for the next Coroutines phase. For test drivers that
  // wait on real threads without moving the fake clock.
  bool WaitForPosted(double maxSeconds);

  // Used by the waits.
  void WaitNextFrame(detail::WaitNode& n) noexcept { m_nextFrame.PushBack(n); }
  void WaitFrames(detail::TimerNode& n, std::int64_t frames);
  void WaitSeconds(detail::TimerNode& n, double seconds);
  void WaitSecondsRealtime(detail::TimerNode& n, double seconds);
  void WaitEndOfFrame(detail::WaitNode& n) noexcept { m_endOfFrame.PushBack(n); }
  void WaitUntil(detail::UntilNode& n) noexcept { m_until.PushBack(n); }
  void AddDetached(detail::PromiseBase& p) noexcept { m_detached.PushBack(p); }
  // Any thread.
  void PostCompletion(std::shared_ptr<detail::Completion> c);

 private:
  struct Posted {
    std::function<void()> fn;
    std::shared_ptr<detail::Completion> completion;
  };
  void Push(detail::TimerHeap& heap, detail::TimerNode& n, double due);
  // Marks a resumption; the outermost one's end destroys the tasks handed over meanwhile.
  class ResumeScope;
  void ResumeAll(detail::List& list);
  void DestroyHandedOver() noexcept;

  Clock& m_clock;
  TimeState& m_time;
  ThreadPool& m_pool;
  const std::thread::id m_mainThread;

  detail::List m_nextFrame;
  detail::List m_endOfFrame;
  detail::List m_until;
  detail::List m_detached;
  detail::TimerHeap m_frames;
  detail::TimerHeap m_seconds;
  detail::TimerHeap m_realtime;
  std::uint64_t m_seq = 0;
  int m_resuming = 0;
  std::vector<Task<void>> m_handedOver;

  std::mutex m_postMutex;
  std::condition_variable m_postCv;
  std::vector<Posted> m_posted;
  std::vector<Posted> m_running;  // swapped with m_posted each frame
  std::vector<Posted> m_fenced;   // posted before this frame's fence
  bool m_fenceSet = false;        // guarded by m_postMutex
  bool m_tornDown = false;        // guarded by m_postMutex
};

// True on the current App's main thread; true when there is no App.
bool IsMainThread();

// ---- waits ----

namespace detail {

struct NextFrameAwaiter : WaitNode {
  bool await_ready() {
    m_scheduler = &CurrentScheduler();
    return false;
  }
  void await_suspend(std::coroutine_handle<> h) noexcept {
    handle = h;
    m_scheduler->WaitNextFrame(*this);
  }
  void await_resume() const noexcept {}

 private:
  Scheduler* m_scheduler = nullptr;
};

struct EndOfFrameAwaiter : WaitNode {
  bool await_ready() {
    m_scheduler = &CurrentScheduler();
    return false;
  }
  void await_suspend(std::coroutine_handle<> h) noexcept {
    handle = h;
    m_scheduler->WaitEndOfFrame(*this);
  }
  void await_resume() const noexcept {}

 private:
  Scheduler* m_scheduler = nullptr;
};

struct FramesAwaiter : TimerNode {
  explicit FramesAwaiter(std::int64_t frames) noexcept : m_frames(frames) {}
  bool await_ready() {
    if (m_frames <= 0) return true;
    m_scheduler = &CurrentScheduler();
    return false;
  }
  void await_suspend(std::coroutine_handle<> h) {
    handle = h;
    m_scheduler->WaitFrames(*this, m_frames);
  }
  void await_resume() const noexcept {}

 private:
  std::int64_t m_frames;
  Scheduler* m_scheduler = nullptr;
};

struct SecondsAwaiter : TimerNode {
  SecondsAwaiter(double seconds, bool realtime) noexcept : m_seconds(seconds), m_realtime(realtime) {}
  bool await_ready() {
    m_scheduler = &CurrentScheduler();
    return false;
  }
  void await_suspend(std::coroutine_handle<> h) {
    handle = h;
    if (m_realtime) m_scheduler->WaitSecondsRealtime(*this, m_seconds);
    else m_scheduler->WaitSeconds(*this, m_seconds);
  }
  void await_resume() const noexcept {}

 private:
  double m_seconds;
  bool m_realtime;
  Scheduler* m_scheduler = nullptr;
};

template <class F>
struct UntilAwaiter : UntilNode {
  explicit UntilAwaiter(F pred) : m_pred(std::move(pred)) {}
  bool await_ready() {
    if (m_pred()) return true;
    m_scheduler = &CurrentScheduler();
    return false;
  }
  void await_suspend(std::coroutine_handle<> h) noexcept {
    handle = h;
    test = [](UntilNode& n) -> bool { return static_cast<bool>(static_cast<UntilAwaiter&>(n).m_pred()); };
    m_scheduler->WaitUntil(*this);
  }
  void await_resume() const {
    if (error) std::rethrow_exception(error);
  }

 private:
  F m_pred;
  Scheduler* m_scheduler = nullptr;
};

template <class R>
using PoolResult = std::conditional_t<std::is_void_v<R>, char, R>;

// One RunOnPool call: the job the pool runs and the completion that resumes
// the coroutine. Shared so that the job may outlive a destroyed waiter: work
// handed to the pool always runs to its end.
template <class Fn, class R>
class PoolCall final : public ThreadPool::Job,
                       public Completion,
                       public std::enable_shared_from_this<PoolCall<Fn, R>> {
 public:
  PoolCall(Fn fn, std::coroutine_handle<> h, Scheduler& s) : m_fn(std::move(fn)), m_handle(h), m_scheduler(s) {}

  void Run() noexcept override {
    try {
      if constexpr (std::is_void_v<R>) (*m_fn)();
      else m_result.emplace((*m_fn)());
    } catch (...) {
      m_error = std::current_exception();
    }
    m_fn.reset();  // what the work was handed is released on the pool
    m_scheduler.PostCompletion(this->shared_from_this());
  }
  void Complete() override {
    if (!m_abandoned) m_handle.resume();
  }

  // Main thread only.
  void Abandon() noexcept { m_abandoned = true; }
  R Take() {
    if (m_error) std::rethrow_exception(m_error);
    if constexpr (!std::is_void_v<R>) return std::move(*m_result);
  }

 private:
  std::optional<Fn> m_fn;
  std::optional<PoolResult<R>> m_result;
  std::exception_ptr m_error;
  std::coroutine_handle<> m_handle;
  Scheduler& m_scheduler;
  bool m_abandoned = false;
};

template <class Fn, class R>
class PoolAwaiter {
 public:
  explicit PoolAwaiter(Fn fn) : m_fn(std::move(fn)) {}
  PoolAwaiter(const PoolAwaiter&) = delete;
  PoolAwaiter& operator=(const PoolAwaiter&) = delete;
  ~PoolAwaiter() {
    if (m_call) m_call->Abandon();
  }

  bool await_ready() {
    m_scheduler = &CurrentScheduler();
    return false;
  }
  void await_suspend(std::coroutine_handle<> h) {
    m_call = std::make_shared<PoolCall<Fn, R>>(std::move(*m_fn), h, *m_scheduler);
    m_fn.reset();
    m_scheduler->Pool().Submit(std::shared_ptr<ThreadPool::Job>(m_call));
  }
  R await_resume() { return m_call->Take(); }

 private:
  std::optional<Fn> m_fn;
  std::shared_ptr<PoolCall<Fn, R>> m_call;
  Scheduler* m_scheduler = nullptr;
};

}  // namespace detail

// Resumes in the next frame's Coroutines phase.
inline detail::NextFrameAwaiter NextFrame() noexcept { return {}; }
// Resumes `frames` frames later (Frames(1) is NextFrame()); 0 or less: at once.
inline detail::FramesAwaiter Frames(std::int64_t frames) noexcept { return detail::FramesAwaiter(frames); }
// Resumes in the first frame whose game time is at least `seconds` later
// than now; never in the frame it started waiting.
inline detail::SecondsAwaiter Seconds(double seconds) noexcept { return {seconds, false}; }
// As Seconds, in real time since start.
inline detail::SecondsAwaiter SecondsRealtime(double seconds) noexcept { return {seconds, true}; }
// Resumes after this frame's rendering.
inline detail::EndOfFrameAwaiter EndOfFrame() noexcept { return {}; }

// Goes on at once when `pred` holds; otherwise tests it once per frame in
// the Coroutines phase and resumes when it holds. An exception from `pred`
// reaches the coroutine.
template <class F>
detail::UntilAwaiter<std::decay_t<F>> Until(F&& pred) {
  return detail::UntilAwaiter<std::decay_t<F>>(std::forward<F>(pred));
}

// Runs `fn` on the thread pool and resumes on the main thread with its
// result (or its exception). `fn` must touch only what it is handed. Once
// handed over, the work runs to its end even if the waiter is destroyed.
template <class F>
auto RunOnPool(F&& fn) {
  using Fn = std::decay_t<F>;
  using R = std::remove_cvref_t<std::invoke_result_t<Fn&>>;
  return detail::PoolAwaiter<Fn, R>(std::forward<F>(fn));
}

}  // namespace engine
