// A backend for the API tests: answers from a fixed list, fails on demand,
// or blocks until its deadline ends; records what it was asked.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "rest/backend.h"

namespace quillix::rest {

class FakeBackend : public Backend {
 public:
  Records records;
  std::vector<lookup::Suggestion> suggestions;
  std::optional<Error> failure;
  bool block = false;  // wait until the context ends, then fail with its error

  mutable std::mutex mu;
  mutable std::optional<lookup::Request> last;
  mutable std::optional<lookup::SuggestRequest> last_suggest;
  mutable std::optional<Context::Clock::time_point> last_deadline;
  mutable std::atomic<int> calls{0};
  mutable std::atomic<int> ended{0};  // blocked calls whose context ended

  Result<std::vector<std::string>> Groups(const Context& ctx) const override {
    if (auto e = Wait(ctx)) return Fail(*e);
    return std::vector<std::string>{"en-ko", "ko-en"};
  }

  Result<Records> Find(const Context& ctx, const lookup::Request& request) const override {
    {
      std::lock_guard lock(mu);
      last = request;
    }
    if (auto e = Wait(ctx)) return Fail(*e);
    return records;
  }

  // The whole text as one word that found nothing.
  mutable std::optional<std::string> last_gloss;
  Result<std::vector<lookup::GlossWord>> Gloss(const Context& ctx, const lookup::GlossRequest&,
                                               std::string_view text) const override {
    {
      std::lock_guard lock(mu);
      last_gloss = std::string(text);
    }
    if (auto e = Wait(ctx)) return Fail(*e);
    return std::vector<lookup::GlossWord>{{std::string(text), std::make_shared<lookup::WordGloss>()}};
  }

  Result<std::vector<lookup::Suggestion>> Suggest(const Context& ctx,
                                                  const lookup::SuggestRequest& request) const override {
    {
      std::lock_guard lock(mu);
      last_suggest = request;
    }
    if (auto e = Wait(ctx)) return Fail(*e);
    return suggestions;
  }

 private:
  std::optional<Error> Wait(const Context& ctx) const {
    ++calls;
    {
      std::lock_guard lock(mu);
      last_deadline = ctx.Deadline();
    }
    if (failure) return failure;
    if (!block) return std::nullopt;
    while (!ctx.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++ended;
    return ctx.Err();
  }
};

}  // namespace quillix::rest
