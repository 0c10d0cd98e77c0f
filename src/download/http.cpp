/*
 * Runs GET requests through the module's C function table and hands the answer to a C++ sink. The
 * module calls OnBegin and OnData with a pointer to the Bridge on HttpGet's stack, and they turn
 * the sink's bool into a code, where nonzero stops the transfer. HttpGetString builds on this with
 * a sink that gathers the body in memory.
 */
#include "download/http.h"

#include "base/strconv.h"
#include "base/utf8.h"

namespace quillix::download {

namespace {

// What the module's callbacks reach: the sink, and whether it threw. An
// exception must not unwind through the module's C frames, so it is caught
// here, the transfer stopped, and the failure reported as a value.
struct Bridge {
  HttpSink* sink;
  bool threw = false;
};

int OnBegin(void* user, long status, int64_t content_length) noexcept {
  auto& b = *static_cast<Bridge*>(user);
  try {
    return b.sink->Begin(status, content_length) ? 0 : 1;
  } catch (...) {
    b.threw = true;
    return 1;
  }
}

int OnData(void* user, const char* bytes, size_t n) noexcept {
  auto& b = *static_cast<Bridge*>(user);
  try {
    return b.sink->Data(std::string_view(bytes, n)) ? 0 : 1;
  } catch (...) {
    b.threw = true;
    return 1;
  }
}

// The shift rounds down: 4194304 bytes give "4 MiB", and a limit under 1 MiB reads "0 MiB".
std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// A whole body in memory, up to a limit.
class StringSink : public HttpSink {
 public:
  explicit StringSink(std::size_t limit) : limit_(limit) {}
  bool Begin(long status, std::int64_t content_length) override {
    status_ = status;
    // An unknown length, passed as -1, is let through; Data then enforces the limit as the bytes
    // arrive.
    too_large_ = content_length > 0 && static_cast<std::uint64_t>(content_length) > limit_;
    return !too_large_;
  }
  bool Data(std::string_view bytes) override {
    // body_ never grows past limit_, so this subtraction cannot wrap. With a limit of 10 and 7
    // bytes held, 3 more fit and 4 stop the transfer.
    too_large_ = bytes.size() > limit_ - body_.size();
    if (too_large_) return false;
    body_.append(bytes);
    return true;
  }
  std::size_t limit_;
  long status_ = 0;
  bool too_large_ = false;
  std::string body_;
};

}  // namespace

Result<HttpEnd> HttpGet(const QxDownloadModule& m, const std::string& url, const std::string& accept,
                        HttpSink& sink, long stall_seconds) {
  const QxHttpRequest request{
      .url = url.c_str(), .accept = accept.c_str(), .user_agent = kUserAgent, .stall_seconds = stall_seconds};
  Bridge bridge{.sink = &sink};
  const QxHttpSink c_sink{.user = &bridge, .begin = OnBegin, .data = OnData};
  QxError error{};
  const int rc = m.http_get(&request, &c_sink, &error);
  // Looked at before rc, because a callback that caught an exception also returns 1, which by
  // itself looks like an ordinary stop by the sink.
  if (bridge.threw) return Fail("Get " + Quote(url) + ": out of memory");
  if (rc == kQxStopped) return HttpEnd::kStopped;
  if (rc != kQxOk) return Fail("Get " + Quote(url) + ": " + error.text);
  return HttpEnd::kComplete;
}

Result<std::string> HttpGetString(const QxDownloadModule& m, const std::string& url,
                                  const std::string& accept, std::size_t limit) {
  StringSink sink(limit);
  auto end = HttpGet(m, url, accept, sink);
  if (!end) return Fail(end.error());
  // HttpGet reports a stop by the sink as a value, not an error, so the flag has to be read here.
  // It goes before the status test because an oversized body may be missing or cut short.
  if (sink.too_large_) {
    return Fail("Get " + Quote(url) + ": answer larger than " + MiB(limit));
  }
  if (sink.status_ != 200) {
    return Fail("request failed (" + std::to_string(sink.status_) +
                "): " + std::string(utf8::TrimSpace(sink.body_)));
  }
  return std::move(sink.body_);
}

}  // namespace quillix::download
