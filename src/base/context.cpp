/*
 * Links contexts into a chain of shared states, child to parent, and answers questions about
 * cancellation and time by walking up that chain. Cancelling sets a flag in one state, so
 * descendants see it when they next ask, while parents and siblings stay live. Received stamps a
 * start time that WithTimeout looks for among the ancestors, so it has to be called before the
 * timeouts it should govern.
 */
#include "base/context.h"

namespace quillix {

Error DeadlineExceededError() { return Error("context deadline exceeded", ErrorKind::kDeadlineExceeded); }
Error CanceledError() { return Error("context canceled", ErrorKind::kCanceled); }

std::chrono::nanoseconds TimeoutOfSeconds(std::int64_t seconds) {
  // The clamp works on whole seconds because converting a huge count to nanoseconds first would
  // overflow.
  constexpr auto kMaxSeconds = std::chrono::duration_cast<std::chrono::seconds>(kMaxTimeout).count();
  return std::chrono::seconds(seconds > kMaxSeconds ? kMaxSeconds : seconds);
}

Context Context::Background() { return Context(std::make_shared<State>()); }

Context Context::WithTimeout(const Context& parent, std::chrono::nanoseconds timeout) {
  auto s = std::make_shared<State>();
  s->parent = parent.state_;
  auto now = Clock::now();
  // The nearest arrival wins. With a request that waited 2 s and a timeout of 5 s, 3 s remain.
  for (const State* p = parent.state_.get(); p; p = p->parent.get()) {
    if (p->arrival) {
      now = *p->arrival;
      break;
    }
  }
  // Keep now + timeout representable.
  const auto max_ahead = std::chrono::duration_cast<Clock::duration>(kMaxTimeout);
  auto ahead = timeout > max_ahead ? max_ahead : std::chrono::duration_cast<Clock::duration>(timeout);
  s->deadline = now + ahead;
  if (auto pd = parent.Deadline(); pd && *pd < *s->deadline) s->deadline = pd;
  return Context(std::move(s));
}

Context Context::Received(const Context& parent) {
  auto s = std::make_shared<State>();
  s->parent = parent.state_;
  s->arrival = Clock::now();
  return Context(std::move(s));
}

void Context::Cancel() const { state_->canceled.store(true, std::memory_order_relaxed); }

std::optional<Context::Clock::time_point> Context::Deadline() const {
  std::optional<Clock::time_point> best;
  for (const State* s = state_.get(); s; s = s->parent.get())
    if (s->deadline && (!best || *s->deadline < *best)) best = s->deadline;
  return best;
}

std::optional<Error> Context::Err() const {
  // Cancellation is tested before the clock, so a context both cancelled and expired reports the
  // cancellation.
  for (const State* s = state_.get(); s; s = s->parent.get())
    if (s->canceled.load(std::memory_order_relaxed)) return CanceledError();
  if (auto d = Deadline(); d && Clock::now() >= *d) return DeadlineExceededError();
  return std::nullopt;
}

}  // namespace quillix
