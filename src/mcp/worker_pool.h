// Threads running queued tasks in arrival order. A task that finds every
// thread busy gets a thread of its own, up to a limit, so that calls which
// wait (on a locked file, until their deadline) do not hold up the calls
// behind them past their own deadlines. The queue is bounded, so a client
// that sends calls faster than they finish is slowed down instead of
// growing the queue without end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillix::mcp {

class WorkerPool {
 public:
  using Task = std::function<void()>;
  // Asked now and then while a caller waits; true gives up the wait.
  using GiveUp = std::function<bool()>;

  // Starts `threads` threads and adds more, up to `max_threads`, when tasks wait.
  WorkerPool(std::size_t threads, std::size_t max_threads, std::size_t max_queued);
  ~WorkerPool();  // drops what is queued, waits for what runs
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues the task, waiting while the queue is full. False when `give_up`
  // said so first; the task is then not queued.
  bool Submit(Task task, const GiveUp& give_up);

  // Waits until nothing is queued or running. False when `give_up` said so.
  bool WaitIdle(const GiveUp& give_up);

  // Drops every queued task; tasks already running go on.
  void DropQueued();

 private:
  static constexpr std::chrono::milliseconds kPoll{20};
  void Work();

  std::size_t max_threads_;
  std::size_t max_queued_;
  std::mutex mu_;
  std::condition_variable work_ready_, changed_;
  std::deque<Task> queue_;
  std::size_t running_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quillix::mcp
