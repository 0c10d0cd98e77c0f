#include "rest/take_over.h"

#include <poll.h>

#include <algorithm>

namespace quillix::rest {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Now() { return Clock::now().time_since_epoch().count(); }

std::atomic<std::uint64_t> next_id{1};

// How long a stand-in waits for work before it looks whether its lookup ended.
constexpr auto kSlice = std::chrono::milliseconds(5);

}  // namespace

// One thread's lookup, as the watcher sees it. `start` is 0 while the
// thread runs none; `seq` counts the thread's lookups.
struct TakeOver::Slot {
  std::mutex mu;  // guards fd, ctx and taken against the watcher
  std::atomic<std::int64_t> start{0};
  std::atomic<std::uint64_t> seq{0};
  int fd = -1;
  const Context* ctx = nullptr;
  bool taken = false;
};

TakeOver::TakeOver(boost::asio::io_context& ioc, std::chrono::nanoseconds budget, std::size_t max_stand_ins)
    : ioc_(ioc), budget_(budget), max_stand_ins_(max_stand_ins), id_(next_id.fetch_add(1)) {
  watcher_ = std::thread([this] { Watch(); });
}

TakeOver::~TakeOver() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  watcher_.join();
  ReapStandIns(true);
}

TakeOver::Slot& TakeOver::MySlot() {
  thread_local std::uint64_t owner = 0;
  thread_local Slot* slot = nullptr;
  if (owner != id_) {
    std::lock_guard lock(mu_);
    slots_.push_back(std::make_unique<Slot>());
    slot = slots_.back().get();
    owner = id_;
  }
  return *slot;
}

TakeOver::Busy::Busy(TakeOver& owner, int fd, const Context& ctx) : owner_(owner), slot_(owner.MySlot()) {
  {
    std::lock_guard lock(slot_.mu);
    slot_.fd = fd;
    slot_.ctx = &ctx;
    slot_.taken = false;
    slot_.seq.fetch_add(1);
    slot_.start.store(Now());
  }
  if (owner_.active_.fetch_add(1) == 0) {
    std::lock_guard lock(owner_.mu_);
    owner_.wake_.notify_one();
  }
}

TakeOver::Busy::~Busy() {
  {
    std::lock_guard lock(slot_.mu);  // the watcher is done with fd and ctx once this is held
    slot_.start.store(0);
    slot_.ctx = nullptr;
  }
  owner_.active_.fetch_sub(1);
}

// While lookups run, looks every half budget (at most every millisecond)
// for one past the budget; sleeps otherwise.
void TakeOver::Watch() {
  const auto tick = std::clamp<std::chrono::nanoseconds>(budget_ / 2, std::chrono::microseconds(100),
                                                         std::chrono::milliseconds(1));
  std::unique_lock lock(mu_);
  while (!stop_) {
    if (active_.load() == 0) {
      ReapStandIns(false);
      wake_.wait(lock, [this] { return stop_ || active_.load() > 0; });
      continue;
    }
    wake_.wait_for(lock, tick, [this] { return stop_; });
    const std::int64_t now = Now();
    for (const auto& slot : slots_) {
      if (slot->start.load() == 0) continue;
      std::lock_guard slot_lock(slot->mu);
      const std::int64_t start = slot->start.load();
      if (start == 0) continue;
      if (!slot->taken && now - start >= budget_.count()) {
        slot->taken = true;
        taken_over_.fetch_add(1);
        StartStandIn(*slot, slot->seq.load());
      }
      if (!slot->taken) continue;
      // The client shut its sending side or reset the connection.
      pollfd p{slot->fd, POLLRDHUP, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) slot->ctx->Cancel();
    }
  }
}

// Called with mu_ held.
void TakeOver::StartStandIn(Slot& slot, std::uint64_t seq) {
  ReapStandIns(false);
  if (stand_ins_.size() >= max_stand_ins_) return;
  StandIn& s = stand_ins_.emplace_back();
  s.thread = std::thread([this, &slot, seq, &s] {
    while (!ioc_.stopped() && slot.seq.load() == seq && slot.start.load() != 0) ioc_.run_one_for(kSlice);
    s.done.store(true);
  });
}

// Called with mu_ held, or from the destructor.
void TakeOver::ReapStandIns(bool all) {
  for (auto it = stand_ins_.begin(); it != stand_ins_.end();) {
    if (all || it->done.load()) {
      it->thread.join();
      it = stand_ins_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quillix::rest
