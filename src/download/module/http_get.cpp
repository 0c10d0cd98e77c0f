// One GET request on libcurl with the client settings every request of the
// program shares.
#include <curl/curl.h>

#include <mutex>
#include <string>

#include "download/module/impl.h"

namespace quillix::download::module {

namespace {

constexpr long kMaxRedirects = 10;
constexpr long kBufferSize = 256 * 1024;

struct Transfer {
  CURL* curl;
  const QxHttpSink* sink;
  bool begun = false;
  bool stopped = false;
};

bool Begin(Transfer& t) {
  if (t.begun) return true;
  t.begun = true;
  long status = 0;
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (t.sink->begin(t.sink->user, status, length) != 0) t.stopped = true;
  return !t.stopped;
}

// libcurl passes only the final response's body here: the bodies of
// redirects it follows are skipped.
size_t OnData(char* bytes, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (!Begin(t)) return 0;
  if (n > 0 && t.sink->data(t.sink->user, bytes, n) != 0) {
    t.stopped = true;
    return 0;
  }
  return n;
}

void Configure(CURL* c, const QxHttpRequest& r, curl_slist* headers, Transfer& t, char* error_buffer) {
  curl_easy_setopt(c, CURLOPT_URL, r.url);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, r.user_agent);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // No overall limit, but a connection or transfer that stays silent fails.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, r.stall_seconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, r.stall_seconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
}

std::string FailureText(CURLcode code, const char* error_buffer, long stall_seconds) {
  std::string text = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return "transfer stalled (no data for " + std::to_string(stall_seconds) + " s): " + text;
  }
  return text;
}

}  // namespace

int HttpGet(const QxHttpRequest* request, const QxHttpSink* sink, QxError* error) {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* c = curl_easy_init();
  if (c == nullptr) {
    SetError(error, "cannot start an HTTP client");
    return kQxFailed;
  }
  const std::string accept = std::string("Accept: ") + request->accept;
  curl_slist* headers = curl_slist_append(nullptr, accept.c_str());
  char error_buffer[CURL_ERROR_SIZE] = {};
  Transfer t{.curl = c, .sink = sink};
  Configure(c, *request, headers, t, error_buffer);
  const CURLcode code = curl_easy_perform(c);
  int result = kQxOk;
  if (t.stopped) {
    result = kQxStopped;
  } else if (code != CURLE_OK) {
    SetError(error, FailureText(code, error_buffer, request->stall_seconds));
    result = kQxFailed;
  } else if (!Begin(t)) {  // an empty body: the sink has not seen the status yet
    result = kQxStopped;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  return result;
}

}  // namespace quillix::download::module
