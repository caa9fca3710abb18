/*
 * Runs jobs on worker threads that share one locked queue. Submit appends and wakes a worker if
 * needed; each worker loops in Work, taking the front job and running it outside the lock.
 * Counters of busy workers and queued jobs tell WaitIdle when all is done and let one worker spin
 * briefly before it sleeps.
 */
#include "engine/thread_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "engine/log.h"

namespace engine {

namespace {

class FunctionJob final : public ThreadPool::Job {
 public:
  explicit FunctionJob(std::function<void()> fn) : m_fn(std::move(fn)) {}
  void Run() noexcept override {
    try {
      m_fn();
    } catch (const std::exception& e) {
      Log::Exception(std::string("pool job: ") + e.what());
    } catch (...) {
      Log::Exception("pool job: unknown exception");
    }
    // Frees the captures as soon as the job has run, even if someone still holds the job.
    m_fn = nullptr;
  }

 private:
  std::function<void()> m_fn;
};

}  // namespace

// hardware_concurrency may return 0 when the count is unknown; the minimum covers that.
unsigned ThreadPool::DefaultSize() { return std::max(2u, std::thread::hardware_concurrency()); }

ThreadPool::ThreadPool(unsigned threads) {
  if (threads == 0) threads = DefaultSize();
  m_threads.reserve(threads);
  std::lock_guard lock(m_mutex);  // workers read m_ids through IsWorkerThread
  for (unsigned i = 0; i < threads; ++i) {
    m_threads.emplace_back([this] { Work(); });
    m_ids.push_back(m_threads.back().get_id());
  }
}

ThreadPool::~ThreadPool() { Stop(); }

void ThreadPool::Submit(std::shared_ptr<Job> job) {
  if (!job) return;
  {
    std::lock_guard lock(m_mutex);
    if (!m_stopping) {
      m_queue.push_back(std::move(job));
      // Mirrors the queue's size for SpinForWork, which reads it without the lock. With one
      // spinner, the first queued job wakes nobody and a second one does.
      m_queued.fetch_add(1, std::memory_order_release);
      // A spinning worker will take it (it looks at the queue under the lock
      // before it sleeps); wake a sleeping one only for what it cannot take.
      if (m_queue.size() > m_spinners) m_wake.notify_one();
      return;
    }
  }
  // Runs outside the lock, so the job may call Submit itself.
  job->Run();
}

void ThreadPool::Submit(std::function<void()> fn) {
  if (fn) Submit(std::make_shared<FunctionJob>(std::move(fn)));
}

void ThreadPool::Stop() {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
    m_stopping = true;
    m_stopped = true;
  }
  m_wake.notify_all();
  // Must not be reached on a worker, since a thread cannot join itself.
  for (auto& t : m_threads) {
    if (t.joinable()) t.join();
  }
}

void ThreadPool::WaitIdle() {
  std::unique_lock lock(m_mutex);
  // A job must not wait here: it counts as busy itself, so the wait would never end.
  m_idle.wait(lock, [this] { return m_busy == 0 && m_queue.empty(); });
}

bool ThreadPool::IsWorkerThread() const {
  const auto self = std::this_thread::get_id();
  std::lock_guard lock(m_mutex);
  return std::find(m_ids.begin(), m_ids.end(), self) != m_ids.end();
}

bool ThreadPool::SpinForWork() {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::microseconds(50);
  for (int i = 0;; ++i) {
    if (m_queued.load(std::memory_order_acquire) != 0) return true;
    // Reads the clock only on every sixteenth turn, to keep the loop cheap.
    if ((i & 15) == 15 && clock::now() > until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

void ThreadPool::Work() {
  bool justWorked = false;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(m_mutex);
      if (justWorked && m_queue.empty() && !m_stopping && m_spinners == 0) {
        ++m_spinners;
        lock.unlock();
        // The result is only a hint; the queue is looked at again under the lock.
        SpinForWork();
        lock.lock();
        --m_spinners;
      }
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_queue.empty()) return;  // stopping and drained
      job = std::move(m_queue.front());
      m_queue.pop_front();
      m_queued.fetch_sub(1, std::memory_order_relaxed);
      ++m_busy;
    }
    job->Run();
    // Destroys the job before it stops counting as busy, and outside the lock, so its destructor
    // has finished when WaitIdle returns.
    job.reset();
    justWorked = true;
    {
      std::lock_guard lock(m_mutex);
      --m_busy;
      if (m_busy == 0 && m_queue.empty()) m_idle.notify_all();
    }
  }
}

}  // namespace engine
