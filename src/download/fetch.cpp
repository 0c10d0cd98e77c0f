/*
 * Runs GET requests through the module's C functions and hands each answer to a sink, which keeps
 * it either as a bounded string or as a file with an optional SHA-256. Control passes from HttpGet
 * into the module and back through the callbacks to the sink's Begin and Data. A sink ends a
 * transfer by returning false, which HttpGet reports as the value kStopped and not as an error, so
 * callers must read the reason from the sink. DownloadFile commits its temporary file just after
 * status 200 and a matching hash, if one was asked for.
 */
#include "download/fetch.h"

#include "base/atomic_file.h"
#include "base/strconv.h"
#include "base/utf8.h"

namespace quillix::download {

namespace {

// What the module's callbacks reach: the sink, the context, and whether the
// sink threw. An exception must not unwind through the module's C frames, so
// it is caught here, the transfer stopped, and the failure reported as a
// value.
struct Bridge {
  HttpSink* sink;
  const Context* ctx;
  bool threw = false;
};

int OnCanceled(void* user) noexcept { return static_cast<Bridge*>(user)->ctx->Done() ? 1 : 0; }

// The sink's true becomes 0, which lets the transfer go on, and its false becomes 1, which stops
// it.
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

// Rounds down to whole MiB: 1572864 bytes give "1 MiB".
std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// A whole body in memory, up to a limit.
class StringSink : public HttpSink {
 public:
  explicit StringSink(std::size_t limit) : limit_(limit) {}
  bool Begin(long status, std::int64_t content_length) override {
    status_ = status;
    // The sign is tested first because a negative length cast to unsigned would look huge and be
    // refused. A length that is too large stops the transfer before any body is stored.
    too_large_ = content_length > 0 && static_cast<std::uint64_t>(content_length) > limit_;
    return !too_large_;
  }
  bool Data(std::string_view bytes) override {
    // The body never grows past the limit, so the subtraction cannot wrap. With a limit of 100 and
    // 90 bytes held, a piece of 10 is taken and one of 11 is refused whole. The check is needed
    // even after Begin, as the length may be unknown there.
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

Result<HttpEnd> HttpGet(const QxDownloadModule& m, const Context& ctx, const std::string& url,
                        const std::string& accept, HttpSink& sink, long stall_seconds) {
  if (auto e = ctx.Err()) return Fail(std::move(*e));
  const QxHttpRequest request{
      .url = url.c_str(), .accept = accept.c_str(), .user_agent = kUserAgent, .stall_seconds = stall_seconds};
  Bridge bridge{.sink = &sink, .ctx = &ctx};
  const QxHttpSink c_sink{.user = &bridge, .begin = OnBegin, .data = OnData, .canceled = OnCanceled};
  QxError error{};
  const int rc = m.http_get(&request, &c_sink, &error);
  // The order matters: a caught exception and a cancelled context also stop the transfer, and must
  // be reported as errors before the return code can pass for a stop that the sink chose.
  if (bridge.threw) return Fail("Get " + Quote(url) + ": out of memory");
  if (auto e = ctx.Err()) return Fail(std::move(*e));
  if (rc == kQxStopped) return HttpEnd::kStopped;
  if (rc != kQxOk) return Fail("Get " + Quote(url) + ": " + error.text);
  return HttpEnd::kComplete;
}

Result<std::string> HttpGetString(const QxDownloadModule& m, const Context& ctx, const std::string& url,
                                  const std::string& accept, std::size_t limit) {
  StringSink sink(limit);
  auto end = HttpGet(m, ctx, url, accept, sink);
  if (!end) return Fail(end.error());
  // Tested before the status, since a refused answer may have left the body empty or cut short.
  if (sink.too_large_) {
    return Fail("Get " + Quote(url) + ": answer larger than " + MiB(limit));
  }
  if (sink.status_ != 200) {
    return Fail("request failed (" + std::to_string(sink.status_) +
                "): " + std::string(utf8::TrimSpace(sink.body_)));
  }
  return std::move(sink.body_);
}

Result<std::optional<std::string>> Sha256FromDigest(std::string_view digest) {
  const std::string lower = utf8::ToLower(utf8::TrimSpace(digest));
  const auto colon = lower.find(':');
  // Without a colon, `colon` is npos and the whole string is compared. A bare "sha256" thus gets
  // through with an empty hex and fails the length test below, while an empty digest or
  // "sha512:..." returns nullopt here.
  if (lower.substr(0, colon) != "sha256") return std::nullopt;
  std::string hex = colon == std::string::npos ? "" : lower.substr(colon + 1);
  bool ok = hex.size() == 64;
  for (char c : hex) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!ok) {
    return Fail("malformed digest " + Quote(utf8::TrimSpace(digest)) + ": sha256 takes 64 hex digits");
  }
  return hex;
}

std::string HexOf(const unsigned char* bytes, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

std::string DigestMismatch(std::string_view file, std::string_view expected_hex,
                           std::string_view actual_hex) {
  return "digest mismatch for " + std::string(file) +
         ": the release lists sha256:" + std::string(expected_hex) +
         ", the download has sha256:" + std::string(actual_hex);
}

namespace {

constexpr std::size_t kErrorBodyLimit = 2048;

// The module's SHA-256 state, freed on every way out.
class Sha256 {
 public:
  explicit Sha256(const QxDownloadModule& m) : m_(m), state_(m.sha256_new()) {}
  ~Sha256() {
    if (state_ != nullptr) m_.sha256_free(state_);
  }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  bool ok() const { return state_ != nullptr; }
  void Update(std::string_view bytes) { m_.sha256_update(state_, bytes.data(), bytes.size()); }
  // Ends the hash and may be called once, with no Update after it: clearing state_ keeps the
  // destructor from freeing it, but leaves nothing to work on.
  std::string HexFinal() {
    unsigned char digest[32];
    m_.sha256_final(state_, digest);
    state_ = nullptr;
    return HexOf(digest, sizeof digest);
  }

 private:
  const QxDownloadModule& m_;
  void* state_;
};

// Status 200 opens the file and the hash; any other status collects the body as error text and
// creates no file. A failure of its own is kept in error_ by Stop. It holds references to the
// module, path and progress bar, which must outlive it.
class FileSink : public HttpSink {
 public:
  FileSink(const QxDownloadModule& m, const std::string& path, bool hash, ProgressBar& progress)
      : m_(m), path_(path), hash_(hash), progress_(progress) {}

  bool Begin(long status, std::int64_t content_length) override {
    status_ = status;
    if (status != 200) return true;
    auto file = AtomicFile::Create(path_);
    if (!file) return Stop(file.error());
    // Built in place because AtomicFile can be moved into a new object but not assigned.
    file_.emplace(std::move(*file));
    if (hash_) {
      sha_.emplace(m_);
      if (!sha_->ok()) return Stop(Error("sha256: cannot start"));
    }
    progress_.Start(content_length);
    return true;
  }

  bool Data(std::string_view bytes) override {
    if (status_ != 200) {
      // Keeps at most kErrorBodyLimit bytes: with 2000 held, a piece of 100 adds 48, and the false
      // returned then ends the transfer, as more text would not be shown.
      error_body_.append(bytes.substr(0, kErrorBodyLimit - error_body_.size()));
      return error_body_.size() < kErrorBodyLimit;
    }
    if (auto st = file_->Write(bytes); !st) return Stop(st.error());
    if (sha_) sha_->Update(bytes);
    progress_.Advance(bytes.size());
    return true;
  }

  bool Stop(Error e) {
    error_.emplace(std::move(e));
    return false;
  }

  const QxDownloadModule& m_;
  const std::string& path_;
  bool hash_;
  ProgressBar& progress_;
  long status_ = 0;
  std::optional<AtomicFile> file_;
  std::optional<Sha256> sha_;
  std::string error_body_;
  std::optional<Error> error_;
};

Status Finish(FileSink& sink, const std::string& path, const std::optional<std::string>& sha256_hex) {
  if (sink.status_ != 200) {
    return Fail("download failed (" + std::to_string(sink.status_) +
                "): " + std::string(utf8::TrimSpace(sink.error_body_)));
  }
  if (sha256_hex) {
    // sha_ is set here, since Begin creates it for status 200 whenever a hash was asked for.
    // Returning before Commit leaves the temporary file to be removed with the sink.
    const std::string actual = sink.sha_->HexFinal();
    if (actual != *sha256_hex) return Fail(DigestMismatch(path, *sha256_hex, actual));
  }
  return sink.file_->Commit();
}

}  // namespace

Status DownloadFile(const QxDownloadModule& m, const Context& ctx, const std::string& url,
                    const std::string& path, const std::optional<std::string>& sha256_hex,
                    ProgressBar& progress, long stall_seconds) {
  FileSink sink(m, path, sha256_hex.has_value(), progress);
  auto end = HttpGet(m, ctx, url, "application/octet-stream", sink, stall_seconds);
  progress.Finish();
  // Must come before `end`: a failed write or hash start reaches HttpGet as a plain stop, so `end`
  // holds a value. A stop without error_ means that the error text was full, and Finish then fails
  // on the status.
  if (sink.error_) return Fail(*sink.error_);
  if (!end) return Fail(end.error());
  return Finish(sink, path, sha256_hex);
}

}  // namespace quillix::download
