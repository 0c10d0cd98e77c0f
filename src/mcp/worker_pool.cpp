/*
 * Runs queued tasks on a set of threads that grows under load. Submit puts a task in the queue and
 * Work takes it out; one mutex guards the queue, the running count and the thread list.
 * work_ready_ wakes idle threads, while changed_ wakes callers waiting for room or for idleness.
 */
#include "mcp/worker_pool.h"

#include <algorithm>

namespace quillix::mcp {

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_threads, std::size_t max_queued)
    : max_threads_(std::max(threads, max_threads)), max_queued_(max_queued) {
  threads_.reserve(max_threads_);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mu_);
    closing_ = true;
    queue_.clear();
  }
  work_ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::Work() {
  std::unique_lock lock(mu_);
  for (;;) {
    work_ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    // An empty queue here means the pool is closing, since the wait ends for no other reason.
    if (queue_.empty()) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    // Taking a task freed a place in the queue, which a waiting Submit may use.
    changed_.notify_all();
    task();
    task = nullptr;  // release what it holds before the count drops
    lock.lock();
    --running_;
    changed_.notify_all();
  }
}

bool WorkerPool::Submit(Task task, const GiveUp& give_up) {
  std::unique_lock lock(mu_);
  while (queue_.size() >= max_queued_) {
    changed_.wait_for(lock, kPoll);
    // Fullness is tested again first, so a place that opened up beats giving up. give_up runs with
    // mu_ held and must not call into the pool.
    if (queue_.size() >= max_queued_ && give_up()) return false;
  }
  queue_.push_back(std::move(task));
  // With 2 threads both running and 1 task queued, 1 + 2 > 2 starts a third thread.
  if (queue_.size() + running_ > threads_.size() && threads_.size() < max_threads_)
    threads_.emplace_back([this] { Work(); });
  lock.unlock();
  work_ready_.notify_one();
  return true;
}

bool WorkerPool::WaitIdle(const GiveUp& give_up) {
  std::unique_lock lock(mu_);
  while (!queue_.empty() || running_ > 0) {
    changed_.wait_for(lock, kPoll);
    if ((!queue_.empty() || running_ > 0) && give_up()) return false;
  }
  return true;
}

void WorkerPool::DropQueued() {
  {
    std::lock_guard lock(mu_);
    queue_.clear();
  }
  changed_.notify_all();
}

}  // namespace quillix::mcp
