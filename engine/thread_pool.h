#pragma once
// A fixed pool of worker threads. Jobs run in submission order as workers
// free up. Stop() (and the destructor) runs every queued job, then joins.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
 public:
  // One unit of pool work. Run() must not throw.
  class Job {
   public:
    virtual ~Job() = default;
    virtual void Run() noexcept = 0;
  };

  // `threads` 0: one per hardware thread, at least 2.
  explicit ThreadPool(unsigned threads = 0);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  static unsigned DefaultSize();
  unsigned Size() const { return static_cast<unsigned>(m_threads.size()); }

  // Queues a job. After Stop() the job runs at once on the calling thread,
  // so work handed over late (a save during shutdown) is not lost.
  void Submit(std::shared_ptr<Job> job);
  // A plain function; an exception it throws is logged.
  void Submit(std::function<void()> fn);

  // Blocks until no job is queued or running (tests use it to wait for
  // pool work deterministically).
  void WaitIdle();

  // Runs what is queued, then joins the workers. Idempotent.
  void Stop();

  // True on one of this pool's workers.
  bool IsWorkerThread() const;

 private:
  void Work();
  bool SpinForWork();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::size_t m_busy = 0;  // jobs running now
  // A worker that just finished a job watches the queue for a moment before
  // it sleeps, so back-to-back work skips the wake-up; one at a time.
  std::size_t m_spinners = 0;
  std::atomic<std::size_t> m_queued{0};
  std::deque<std::shared_ptr<Job>> m_queue;
  std::vector<std::thread> m_threads;
  std::vector<std::thread::id> m_ids;
  bool m_stopping = false;
  bool m_stopped = false;
};

}  // namespace engine
