// Lets a lookup that outruns the inline budget go on where it is, on the I/O
// thread that began it, instead of being dropped and run again elsewhere: a
// watcher thread notices the I/O thread busy past the budget and starts a
// stand-in thread that runs the I/O context in its place until the lookup
// ends, so accepting and the other connections never wait on the dictionary
// for longer than about the budget. While a lookup runs past the budget the
// watcher also checks its connection and cancels the lookup when the client
// has gone away.
//
// Cost to a lookup within the budget: two uncontended locks of the thread's
// own slot, and a wake of the watcher when no other lookup is running.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/context.h"

namespace quillix::rest {

class TakeOver {
  struct Slot;

 public:
  // `ioc` outlives the TakeOver; `max_stand_ins` bounds the threads started.
  TakeOver(boost::asio::io_context& ioc, std::chrono::nanoseconds budget, std::size_t max_stand_ins);
  ~TakeOver();  // waits for the stand-ins, which end with their lookups or the I/O context
  TakeOver(const TakeOver&) = delete;
  TakeOver& operator=(const TakeOver&) = delete;

  // The calling I/O thread runs a lookup for the connection `fd` under
  // `ctx` while the guard lives.
  class Busy {
   public:
    Busy(TakeOver& owner, int fd, const Context& ctx);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    TakeOver& owner_;
    Slot& slot_;
  };

  // Lookups taken over so far (for tests and benchmarks).
  std::uint64_t taken_over() const { return taken_over_.load(); }

 private:
  friend class Busy;
  Slot& MySlot();
  void Watch();
  void StartStandIn(Slot& slot, std::uint64_t seq);
  void ReapStandIns(bool all);

  boost::asio::io_context& ioc_;
  const std::chrono::nanoseconds budget_;
  const std::size_t max_stand_ins_;
  const std::uint64_t id_;  // tells this TakeOver's slots from another's in a thread
  std::atomic<std::size_t> active_{0};
  std::atomic<std::uint64_t> taken_over_{0};
  std::mutex mu_;  // guards slots_, stand_ins_ and stop_
  std::condition_variable wake_;
  std::vector<std::unique_ptr<Slot>> slots_;  // one per thread that ran a lookup
  struct StandIn {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  std::list<StandIn> stand_ins_;
  bool stop_ = false;
  std::thread watcher_;
};

}  // namespace quillix::rest
