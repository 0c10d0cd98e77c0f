// A deadline plus cancellation, handed to every database statement.
// Copies share state: cancelling one copy cancels them all, and a child made
// with WithTimeout is cancelled with its parent.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "base/error.h"

namespace quillix {

// The longest timeout: a deadline further ahead is as good as none, and
// now plus it never overflows the clock.
inline constexpr std::chrono::hours kMaxTimeout{24 * 365 * 100};

// A positive number of seconds as a timeout, at most kMaxTimeout.
std::chrono::nanoseconds TimeoutOfSeconds(std::int64_t seconds);

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // No deadline, never cancelled unless Cancel is called.
  static Context Background();
  // A child of `parent` whose deadline lies `timeout` from now (or the
  // parent's, if earlier); "now" is the arrival marked by Received when the
  // parent has one. Huge timeouts are clamped so the deadline never
  // overflows into the past.
  static Context WithTimeout(const Context& parent, std::chrono::nanoseconds timeout);
  // A child of `parent` for a request that arrived now: timeouts below it
  // count from this moment, so time spent queued for a worker counts
  // against the request's deadline instead of adding to it.
  static Context Received(const Context& parent);

  void Cancel() const;
  // Null when the context is still live; otherwise "context canceled" or
  // "context deadline exceeded".
  std::optional<Error> Err() const;
  bool Done() const { return Err().has_value(); }
  std::optional<Clock::time_point> Deadline() const;

 private:
  struct State {
    std::atomic<bool> canceled{false};
    std::optional<Clock::time_point> deadline;
    std::optional<Clock::time_point> arrival;
    std::shared_ptr<State> parent;
  };
  explicit Context(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

Error DeadlineExceededError();
Error CanceledError();

}  // namespace quillix
