// Error values with a cause chain. Functions return Result<T> or Status;
// nothing throws across module boundaries.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quillix {

// Kinds that callers need to tell apart; everything else is kOther.
enum class ErrorKind {
  kOther,
  kDeadlineExceeded,  // "context deadline exceeded"
  kCanceled,          // "context canceled"
  kHelpRequested,     // "flag: help requested"
  kInvalidArgument,   // a request refused before any work (a query past its bounds)
};

class Error {
 public:
  explicit Error(std::string message, ErrorKind kind = ErrorKind::kOther)
      : message_(std::move(message)), kind_(kind) {}

  // "prefix: " + cause.message(); the cause stays attached.
  static Error Wrap(std::string_view prefix, Error cause) {
    std::string text;
    text.reserve(prefix.size() + 2 + cause.message().size());
    text.append(prefix).append(": ").append(cause.message());
    Error e(std::move(text));
    e.cause_ = std::make_shared<const Error>(std::move(cause));
    return e;
  }

  const std::string& message() const { return message_; }
  // The same error (kind and cause) in other words.
  Error Reworded(std::string message) const {
    Error e(*this);
    e.message_ = std::move(message);
    return e;
  }
  ErrorKind kind() const { return kind_; }
  const Error* cause() const { return cause_.get(); }

  // The innermost error of the chain.
  const Error& root() const {
    const Error* e = this;
    while (e->cause_) e = e->cause_.get();
    return *e;
  }
  // True when this error or any of its causes is of the given kind.
  bool Is(ErrorKind k) const {
    for (const Error* e = this; e; e = e->cause_.get())
      if (e->kind_ == k) return true;
    return false;
  }

 private:
  std::string message_;
  ErrorKind kind_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message, ErrorKind kind = ErrorKind::kOther) {
  return std::unexpected<Error>(Error(std::move(message), kind));
}
inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> Wrap(std::string_view prefix, Error cause) {
  return std::unexpected<Error>(Error::Wrap(prefix, std::move(cause)));
}

}  // namespace quillix
