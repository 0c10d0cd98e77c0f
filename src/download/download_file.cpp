/*
 * Streams a response into a temporary file and hashes it on the way, so the body is not held in
 * memory. HttpGet drives a FileSink, which opens the file on status 200 or else gathers the start
 * of the error body. Finish then compares the hash and commits. On every other way out the sink's
 * destructor discards the temporary file.
 */
#include "download/download_file.h"

#include "base/utf8.h"
#include "download/atomic_file.h"
#include "download/digest.h"
#include "download/http.h"

namespace quillix::download {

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
  // Ends the hash and may be called once: the state is set to null, so the destructor does not
  // free it again.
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

class FileSink : public HttpSink {
 public:
  FileSink(const QxDownloadModule& m, const std::string& path, bool hash, ProgressBar& progress)
      : m_(m), path_(path), hash_(hash), progress_(progress) {}

  bool Begin(long status, std::int64_t content_length) override {
    status_ = status;
    // No file is created for another status; returning true lets the body arrive for the error
    // message.
    if (status != 200) return true;
    auto file = AtomicFile::Create(path_);
    if (!file) return Stop(file.error());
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
      // Takes only what still fits: with 2000 bytes held and 100 arriving, 48 are added. The false
      // returned at the limit asks for no more data.
      error_body_.append(bytes.substr(0, kErrorBodyLimit - error_body_.size()));
      return error_body_.size() < kErrorBodyLimit;
    }
    if (auto st = file_->Write(bytes); !st) return Stop(st.error());
    if (sha_) sha_->Update(bytes);
    progress_.Advance(bytes.size());
    return true;
  }

  // Keeps the cause for DownloadFile, since the callbacks themselves can only return false.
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

// Needs a sink without an error_: only then does status 200 mean that file_ is set, and sha_ too
// when a hash is expected.
Status Finish(FileSink& sink, const std::string& path, const std::optional<std::string>& sha256_hex) {
  if (sink.status_ != 200) {
    return Fail("download failed (" + std::to_string(sink.status_) +
                "): " + std::string(utf8::TrimSpace(sink.error_body_)));
  }
  if (sha256_hex) {
    const std::string actual = sink.sha_->HexFinal();
    // Compared before Commit, so a file with the wrong hash does not replace the one at `path`.
    if (actual != *sha256_hex) return Fail(DigestMismatch(path, *sha256_hex, actual));
  }
  return sink.file_->Commit();
}

}  // namespace

Status DownloadFile(const QxDownloadModule& m, const std::string& url, const std::string& path,
                    const std::optional<std::string>& sha256_hex, ProgressBar& progress, long stall_seconds) {
  FileSink sink(m, path, sha256_hex.has_value(), progress);
  auto end = HttpGet(m, url, "application/octet-stream", sink, stall_seconds);
  progress.Finish();
  // Looked at before the result of the transfer, because it holds the sink's own reason for
  // stopping, such as a failed write.
  if (sink.error_) return Fail(*sink.error_);
  if (!end) return Fail(end.error());
  return Finish(sink, path, sha256_hex);
}

}  // namespace quillix::download
