// One GET request on libcurl with the client settings every request of the
// program shares.
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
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

// A non-empty environment variable, or null.
const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

// The trusted certificate authorities as the curl command takes them from
// the environment: CURL_CA_BUNDLE names a bundle file; without it,
// SSL_CERT_FILE a bundle file and SSL_CERT_DIR a hashed folder. Unset, the
// library's built-in store is used.
void ConfigureTrust(CURL* c) {
  if (const char* bundle = Env("CURL_CA_BUNDLE")) {
    curl_easy_setopt(c, CURLOPT_CAINFO, bundle);
    return;
  }
  if (const char* dir = Env("SSL_CERT_DIR")) curl_easy_setopt(c, CURLOPT_CAPATH, dir);
  if (const char* file = Env("SSL_CERT_FILE")) curl_easy_setopt(c, CURLOPT_CAINFO, file);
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
  ConfigureTrust(c);
  // No overall limit, but a connection or transfer that stays silent fails
  // (the transfer: see Perform).
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, r.stall_seconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
}

// How a transfer run on the multi interface ended: `code` once it finished,
// or the multi interface's own failure.
struct Outcome {
  CURLcode code = CURLE_OK;
  CURLMcode multi = CURLM_OK;
};

// Bytes received so far, headers included: what shows a transfer alive.
curl_off_t Received(CURL* c) {
  curl_off_t body = 0;
  long head = 0;
  curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &body);
  curl_easy_getinfo(c, CURLINFO_HEADER_SIZE, &head);
  return body + head;
}

// Runs the transfer of `c`, asking the sink between waits of at most
// QX_CANCEL_POLL_MS whether it is cancelled (then t.stopped is set). A
// transfer that receives no byte for `stall_seconds` ends with
// CURLE_OPERATION_TIMEDOUT. (libcurl's low-speed limit averages over its
// last few seconds, so a silence after a burst would count only once the
// burst left that window.)
Outcome Perform(CURL* c, Transfer& t, long stall_seconds) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
  if (multi == nullptr) return {.multi = CURLM_OUT_OF_MEMORY};
  Outcome out;
  if ((out.multi = curl_multi_add_handle(multi.get(), c)) != CURLM_OK) return out;
  const auto stall = std::chrono::seconds(stall_seconds);
  auto heard = std::chrono::steady_clock::now();
  curl_off_t received = 0;
  for (int running = 1; running > 0;) {
    if (t.sink->canceled(t.sink->user) != 0) {
      t.stopped = true;
      break;
    }
    if ((out.multi = curl_multi_perform(multi.get(), &running)) != CURLM_OK) break;
    const auto now = std::chrono::steady_clock::now();
    if (const curl_off_t n = Received(c); n != received) {
      received = n;
      heard = now;
    } else if (running > 0 && now - heard >= stall) {
      out.code = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    if (running > 0 &&
        (out.multi = curl_multi_poll(multi.get(), nullptr, 0, QX_CANCEL_POLL_MS, nullptr)) != CURLM_OK)
      break;
  }
  int left = 0;
  while (const CURLMsg* m = curl_multi_info_read(multi.get(), &left))
    if (m->msg == CURLMSG_DONE && m->easy_handle == c) out.code = m->data.result;
  curl_multi_remove_handle(multi.get(), c);
  return out;
}

std::string FailureText(CURLcode code, const char* error_buffer, long stall_seconds) {
  std::string text = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  if (code == CURLE_OPERATION_TIMEDOUT) {
    return "transfer stalled (no data for " + std::to_string(stall_seconds) + " s): " + text;
  }
  return text;
}

}  // namespace

int HttpGet(const QxHttpRequest* request, const QxHttpSink* sink, QxError* error) noexcept try {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const std::string accept = std::string("Accept: ") + request->accept;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), curl_easy_cleanup);
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, accept.c_str()), curl_slist_free_all);
  if (c == nullptr || headers == nullptr) {
    SetError(error, "cannot start an HTTP client");
    return kQxFailed;
  }
  char error_buffer[CURL_ERROR_SIZE] = {};
  Transfer t{.curl = c.get(), .sink = sink};
  Configure(c.get(), *request, headers.get(), t, error_buffer);
  const Outcome out = Perform(c.get(), t, request->stall_seconds);
  if (t.stopped) return kQxStopped;
  if (out.multi != CURLM_OK) {
    SetError(error, curl_multi_strerror(out.multi));
    return kQxFailed;
  }
  if (out.code != CURLE_OK) {
    SetError(error, FailureText(out.code, error_buffer, request->stall_seconds));
    return kQxFailed;
  }
  // An empty body: the sink has not seen the status yet.
  return Begin(t) ? kQxOk : kQxStopped;
} catch (...) {
  // No exception crosses into the caller, which may hold another C++ runtime.
  SetError(error, "out of memory");
  return kQxFailed;
}

}  // namespace quillix::download::module
