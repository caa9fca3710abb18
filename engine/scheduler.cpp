#include "engine/scheduler.h"

#include <chrono>

#include <stdexcept>
#include <string>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/time.h"

namespace engine {

namespace {
// Timers are due when their point is reached to within this much, so a wait
// of 0.25 s on 1/60 s frames ends on frame 15 despite rounding.
constexpr double kEpsilon = 1e-6;
}  // namespace

namespace detail {

// ---- timer heap ----

bool TimerHeap::Less(std::size_t a, std::size_t b) const noexcept {
  const TimerNode* x = m_nodes[a];
  const TimerNode* y = m_nodes[b];
  return x->due < y->due || (x->due == y->due && x->seq < y->seq);
}

void TimerHeap::Swap(std::size_t a, std::size_t b) noexcept {
  std::swap(m_nodes[a], m_nodes[b]);
  m_nodes[a]->index = a;
  m_nodes[b]->index = b;
}

void TimerHeap::Up(std::size_t i) noexcept {
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (!Less(i, parent)) break;
    Swap(i, parent);
    i = parent;
  }
}

void TimerHeap::Down(std::size_t i) noexcept {
  const std::size_t n = m_nodes.size();
  for (;;) {
    const std::size_t l = 2 * i + 1;
    const std::size_t r = l + 1;
    std::size_t best = i;
    if (l < n && Less(l, best)) best = l;
    if (r < n && Less(r, best)) best = r;
    if (best == i) break;
    Swap(i, best);
    i = best;
  }
}

void TimerHeap::Push(TimerNode& n) {
  if (n.heap) n.heap->Remove(n);
  m_nodes.push_back(&n);
  n.heap = this;
  n.index = m_nodes.size() - 1;
  Up(n.index);
}

void TimerHeap::Remove(TimerNode& n) noexcept {
  if (n.heap != this) return;
  const std::size_t i = n.index;
  const std::size_t last = m_nodes.size() - 1;
  if (i != last) {
    Swap(i, last);
    m_nodes.pop_back();
    Down(i);
    Up(i);
  } else {
    m_nodes.pop_back();
  }
  n.heap = nullptr;
}

void TimerHeap::PopDue(double now, List& out) {
  while (!m_nodes.empty() && m_nodes.front()->due <= now + kEpsilon) {
    TimerNode* n = m_nodes.front();
    Remove(*n);
    out.PushBack(*n);
  }
}

void TimerHeap::DetachAll() noexcept {
  for (TimerNode* n : m_nodes) n->heap = nullptr;
  m_nodes.clear();
}

// ---- current scheduler ----

Scheduler& CurrentScheduler() {
  App* app = App::Current();
  if (!app) throw std::logic_error("engine wait awaited without an App");
  Scheduler& s = app->GetScheduler();
  if (!s.IsMainThread()) throw std::logic_error("engine wait awaited off the main thread");
  return s;
}

void RegisterDetached(PromiseBase& promise) noexcept {
  if (App* app = App::Current()) app->GetScheduler().AddDetached(promise);
}

bool HandOverWhileResuming(std::vector<Task<void>>& tasks) noexcept {
  App* app = App::Current();
  if (!app) return false;
  Scheduler& s = app->GetScheduler();
  if (!s.IsMainThread() || !s.Resuming()) return false;
  s.DestroyAfterResume(std::move(tasks));
  tasks.clear();
  return true;
}

}  // namespace detail

// ---- scheduler ----

Scheduler::Scheduler(Clock& clock, TimeState& time, ThreadPool& pool)
    : m_clock(clock), m_time(time), m_pool(pool), m_mainThread(std::this_thread::get_id()) {}

Scheduler::~Scheduler() { Teardown(); }

void Scheduler::Post(std::function<void()> fn) {
  if (!fn) return;
  Posted p{std::move(fn), nullptr};
  {
    std::lock_guard lock(m_postMutex);
    if (!m_tornDown) {
      m_posted.push_back(std::move(p));
      m_postCv.notify_all();
      return;
    }
  }
  // `p` (and what the function holds) is released here, outside the lock.
}

void Scheduler::PostCompletion(std::shared_ptr<detail::Completion> c) {
  Posted p{nullptr, std::move(c)};
  {
    std::lock_guard lock(m_postMutex);
    if (!m_tornDown) {
      m_posted.push_back(std::move(p));
      m_postCv.notify_all();
      return;
    }
  }
}

void Scheduler::Fence() {
  std::lock_guard lock(m_postMutex);
  for (Posted& p : m_posted) m_fenced.push_back(std::move(p));
  m_posted.clear();
  m_fenceSet = true;
}

bool Scheduler::WaitForPosted(double maxSeconds) {
  std::unique_lock lock(m_postMutex);
  return m_postCv.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                           [this] { return !m_posted.empty() || m_tornDown; }) &&
         !m_posted.empty();
}

void Scheduler::Push(detail::TimerHeap& heap, detail::TimerNode& n, double due) {
  n.due = due;
  n.seq = ++m_seq;
  heap.Push(n);
}

void Scheduler::WaitFrames(detail::TimerNode& n, std::int64_t frames) {
  Push(m_frames, n, static_cast<double>(m_time.FrameCount() + frames));
}

void Scheduler::WaitSeconds(detail::TimerNode& n, double seconds) {
  Push(m_seconds, n, m_time.GameTime() + seconds);
}

void Scheduler::WaitSecondsRealtime(detail::TimerNode& n, double seconds) {
  // From the real time now, so the wait never ends early; checked against
  // the frame's real time, read once per frame.
  Push(m_realtime, n, m_time.RealtimeSinceStartup() + seconds);
}

class Scheduler::ResumeScope {
 public:
  explicit ResumeScope(Scheduler& s) noexcept : m_s(s) { ++m_s.m_resuming; }
  ~ResumeScope() {
    if (--m_s.m_resuming == 0) m_s.DestroyHandedOver();
  }
  ResumeScope(const ResumeScope&) = delete;
  ResumeScope& operator=(const ResumeScope&) = delete;

 private:
  Scheduler& m_s;
};

void Scheduler::ResumeAll(detail::List& list) {
  while (detail::ListNode* n = list.PopFront()) {
    ResumeScope resuming(*this);
    static_cast<detail::WaitNode*>(n)->handle.resume();
  }
}

void Scheduler::DestroyAfterResume(std::vector<Task<void>> tasks) {
  for (auto& t : tasks) m_handedOver.push_back(std::move(t));
}

void Scheduler::DestroyHandedOver() noexcept {
  // Destroying one may hand over more (a task owning a component's scope).
  while (!m_handedOver.empty()) {
    auto tasks = std::move(m_handedOver);
    m_handedOver.clear();
    tasks.clear();
  }
}

void Scheduler::RunCoroutines() {
  // Take everything due now before running any of it, so that what starts
  // waiting during this phase waits for the next frame.
  {
    std::lock_guard lock(m_postMutex);
    if (m_fenceSet) {
      m_running.swap(m_fenced);
      m_fenceSet = false;
    } else {
      m_running.swap(m_posted);
    }
  }
  detail::List next;
  next.Splice(m_nextFrame);
  detail::List timers;
  m_frames.PopDue(static_cast<double>(m_time.FrameCount()), timers);
  m_seconds.PopDue(m_time.GameTime(), timers);
  m_realtime.PopDue(m_time.UnscaledTime(), timers);
  detail::List until;
  until.Splice(m_until);

  for (Posted& p : m_running) {
    ResumeScope resuming(*this);
    try {
      if (p.completion) p.completion->Complete();
      else p.fn();
    } catch (const std::exception& e) {
      Log::Exception(e.what());
    } catch (...) {
      Log::Exception("unknown exception in posted work");
    }
    p = Posted{};
  }
  m_running.clear();

  ResumeAll(next);
  ResumeAll(timers);

  while (detail::ListNode* node = until.PopFront()) {
    auto* n = static_cast<detail::UntilNode*>(node);
    bool ready;
    try {
      ready = n->test(*n);
    } catch (...) {
      n->error = std::current_exception();
      ready = true;
    }
    if (ready) {
      ResumeScope resuming(*this);
      n->handle.resume();
    } else {
      m_until.PushBack(*n);
    }
  }
}

void Scheduler::RunEndOfFrame() {
  detail::List due;
  due.Splice(m_endOfFrame);
  ResumeAll(due);
}

void Scheduler::Teardown() {
  DestroyHandedOver();
  // Forgotten coroutines belong to the scheduler: destroy them. Destroying
  // one may destroy tasks it owns, or forget new ones; go until none is left.
  while (detail::ListNode* n = m_detached.PopFront()) {
    auto* p = static_cast<detail::PromiseBase*>(n);
    p->detached = false;
    p->self.destroy();
  }
  // Every other wait belongs to a Task someone still holds: leave it
  // suspended and unlinked so that destroying it later is safe.
  m_nextFrame.DetachAll();
  m_endOfFrame.DetachAll();
  m_until.DetachAll();
  m_frames.DetachAll();
  m_seconds.DetachAll();
  m_realtime.DetachAll();

  std::vector<Posted> dropped;
  {
    std::lock_guard lock(m_postMutex);
    m_tornDown = true;
    dropped.swap(m_posted);
    for (Posted& p : m_fenced) dropped.push_back(std::move(p));
    m_fenced.clear();
    m_fenceSet = false;
  }
  dropped.clear();
}

bool IsMainThread() {
  App* app = App::Current();
  return app == nullptr || app->GetScheduler().IsMainThread();
}

}  // namespace engine
