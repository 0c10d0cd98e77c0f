#include "download/http.h"

#include "base/strconv.h"
#include "base/utf8.h"

namespace quillix::download {

namespace {

int OnBegin(void* user, long status, int64_t content_length) {
  return static_cast<HttpSink*>(user)->Begin(status, content_length) ? 0 : 1;
}

int OnData(void* user, const char* bytes, size_t n) {
  return static_cast<HttpSink*>(user)->Data(std::string_view(bytes, n)) ? 0 : 1;
}

class StringSink : public HttpSink {
 public:
  bool Begin(long status, std::int64_t) override {
    status_ = status;
    return true;
  }
  bool Data(std::string_view bytes) override {
    body_.append(bytes);
    return true;
  }
  long status_ = 0;
  std::string body_;
};

}  // namespace

Result<HttpEnd> HttpGet(const QxDownloadModule& m, const std::string& url, const std::string& accept,
                        HttpSink& sink, long stall_seconds) {
  const QxHttpRequest request{
      .url = url.c_str(), .accept = accept.c_str(), .user_agent = kUserAgent, .stall_seconds = stall_seconds};
  const QxHttpSink c_sink{.user = &sink, .begin = OnBegin, .data = OnData};
  QxError error{};
  const int rc = m.http_get(&request, &c_sink, &error);
  if (rc == kQxStopped) return HttpEnd::kStopped;
  if (rc != kQxOk) return Fail("Get " + Quote(url) + ": " + error.text);
  return HttpEnd::kComplete;
}

Result<std::string> HttpGetString(const QxDownloadModule& m, const std::string& url,
                                  const std::string& accept) {
  StringSink sink;
  auto end = HttpGet(m, url, accept, sink);
  if (!end) return Fail(end.error());
  if (sink.status_ != 200) {
    return Fail("request failed (" + std::to_string(sink.status_) +
                "): " + std::string(utf8::TrimSpace(sink.body_)));
  }
  return std::move(sink.body_);
}

}  // namespace quillix::download
