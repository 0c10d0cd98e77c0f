/*
 * Serves an input as one run of plain bytes, whether it comes from a file or from memory, gzipped
 * or not. The public reads loop on Fill, which refills the output buffer only once its bytes are
 * used up, either straight from ReadRaw or through inflate in FillGzip. Every raw byte passes
 * through ReadRaw, which also drives the progress bar and records the end of the input. Open and
 * FromMemory choose between plain and gzip once, from the first two bytes.
 */
#include "import/input_stream.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "base/strconv.h"

namespace quillix::import {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

bool HasGzipSignature(const char* p, std::size_t n) {
  return n >= 2 && static_cast<unsigned char>(p[0]) == 0x1f && static_cast<unsigned char>(p[1]) == 0x8b;
}

}  // namespace

// Kept on the heap because zlib's inflate state points back at its z_stream: moving an InputStream
// moves only the pointer, and `z` keeps its address.
struct InputStream::State {
  std::string name;
  int fd = -1;
  // Not copied, so the caller's bytes must outlive the stream.
  std::string_view memory;
  std::size_t memory_pos = 0;
  ProgressBar* progress = nullptr;
  bool raw_end = false;  // nothing more to read from the file or memory

  bool gzip = false;
  bool z_ready = false;
  bool member_done = false;  // the current gzip member ended
  z_stream z{};
  std::vector<char> in;  // compressed bytes (gzip)

  // The unread bytes are those from `pos` up to `end`.
  std::vector<char> out;  // bytes ready for the caller
  std::size_t pos = 0;
  std::size_t end = 0;
  std::uint64_t delivered = 0;

  ~State() {
    if (z_ready) inflateEnd(&z);
    if (fd >= 0) close(fd);
  }
};

InputStream::InputStream(std::unique_ptr<State> state) : s_(std::move(state)) {}
InputStream::InputStream(InputStream&&) noexcept = default;
InputStream& InputStream::operator=(InputStream&&) noexcept = default;
InputStream::~InputStream() = default;

const std::string& InputStream::name() const { return s_->name; }
bool InputStream::gzip() const { return s_->gzip; }
// `delivered` counts whole refills, so the unread part is taken off: 65536 delivered with `pos` at
// 100 gives 100.
std::uint64_t InputStream::position() const { return s_->delivered - (s_->end - s_->pos); }

Error InputStream::Failure(std::string_view what) const { return Error(s_->name + ": " + std::string(what)); }

Result<std::size_t> InputStream::ReadRaw(char* dst, std::size_t n) {
  State& s = *s_;
  if (s.raw_end) return 0;
  std::size_t got = 0;
  if (s.fd < 0) {
    got = std::min(n, s.memory.size() - s.memory_pos);
    std::memcpy(dst, s.memory.data() + s.memory_pos, got);
    s.memory_pos += got;
  } else {
    ssize_t r;
    do {
      r = read(s.fd, dst, n);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail("read " + s.name + ": " + ErrnoText(errno));
    got = static_cast<std::size_t>(r);
  }
  // An empty read is the end; a merely short one is not, so callers go on until they get 0.
  if (got == 0) s.raw_end = true;
  if (s.progress && got > 0) s.progress->Advance(got);
  return got;
}

Result<InputStream> InputStream::Open(const std::string& path, ProgressBar* progress) {
  auto s = std::make_unique<State>();
  s->name = path;
  s->progress = progress;
  s->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (s->fd < 0) return Fail("open " + path + ": " + ErrnoText(errno));
  // The stream owns the descriptor from here, so each early return below closes it.
  InputStream stream(std::move(s));
  // The first bytes tell gzip from plain data.
  State& st = *stream.s_;
  st.out.resize(kChunk);
  auto n = stream.ReadRaw(st.out.data(), kChunk);
  if (!n) return Fail(std::move(n.error()));
  if (HasGzipSignature(st.out.data(), *n)) {
    st.gzip = true;
    // The bytes read for the signature are also the start of the gzip header, so they become
    // inflate's first input. The resize comes before next_in is set, as it may move the buffer.
    st.in.assign(st.out.begin(), st.out.begin() + static_cast<std::ptrdiff_t>(*n));
    st.in.resize(std::max(kChunk, st.in.size()));
    st.z.next_in = reinterpret_cast<Bytef*>(st.in.data());
    st.z.avail_in = static_cast<uInt>(*n);
    // Adding 16 makes zlib expect a gzip header and trailer.
    if (inflateInit2(&st.z, 16 + MAX_WBITS) != Z_OK) return Fail(stream.Failure("cannot start gunzip"));
    st.z_ready = true;
  } else {
    st.end = *n;
    st.delivered = *n;
  }
  return stream;
}

InputStream InputStream::FromMemory(std::string_view data, std::string name) {
  auto s = std::make_unique<State>();
  s->name = std::move(name);
  s->memory = data;
  InputStream stream(std::move(s));
  State& st = *stream.s_;
  st.out.resize(kChunk);
  if (HasGzipSignature(data.data(), data.size()) && inflateInit2(&st.z, 16 + MAX_WBITS) == Z_OK) {
    st.gzip = true;
    st.z_ready = true;
    st.in.resize(kChunk);
  }
  return stream;
}

Result<bool> InputStream::FillGzip() {
  State& s = *s_;
  // One inflate call may yield nothing, as when it has seen only a header or an empty member, so
  // this repeats until there are bytes, the end or an error.
  for (;;) {
    if (s.z.avail_in == 0 && !s.raw_end) {
      auto n = ReadRaw(s.in.data(), s.in.size());
      if (!n) return Fail(std::move(n.error()));
      s.z.next_in = reinterpret_cast<Bytef*>(s.in.data());
      s.z.avail_in = static_cast<uInt>(*n);
    }
    // Checked after the refill, since only then is it known whether the input ends here or another
    // member follows. inflateReset keeps the input not yet used.
    if (s.member_done) {
      if (s.z.avail_in == 0 && s.raw_end) return false;
      // Concatenated gzip members read as one stream.
      inflateReset(&s.z);
      s.member_done = false;
    }
    s.z.next_out = reinterpret_cast<Bytef*>(s.out.data());
    s.z.avail_out = static_cast<uInt>(s.out.size());
    const int rc = inflate(&s.z, Z_NO_FLUSH);
    const std::size_t produced = s.out.size() - s.z.avail_out;
    if (rc == Z_STREAM_END) {
      s.member_done = true;
    } else if (rc == Z_BUF_ERROR || (rc == Z_OK && produced == 0)) {
      // No progress is an error only when no input is left; otherwise the next round supplies
      // more.
      if (s.z.avail_in == 0 && s.raw_end) return Fail(Failure("gzip data ends early"));
    } else if (rc != Z_OK) {
      return Fail(Failure(std::string("gzip data is corrupt: ") + (s.z.msg ? s.z.msg : "inflate failed")));
    }
    if (produced > 0) {
      s.pos = 0;
      s.end = produced;
      s.delivered += produced;
      return true;
    }
  }
}

Result<bool> InputStream::Fill() {
  State& s = *s_;
  if (s.pos < s.end) return true;
  s.pos = s.end = 0;
  if (s.gzip) return FillGzip();
  auto n = ReadRaw(s.out.data(), s.out.size());
  if (!n) return Fail(std::move(n.error()));
  s.end = *n;
  s.delivered += *n;
  return *n > 0;
}

Result<InputStream::Until> InputStream::ReadUntil(char delim, std::size_t max, std::string& out) {
  std::size_t taken = 0;
  for (;;) {
    auto more = Fill();
    if (!more) return Fail(std::move(more.error()));
    if (!*more) return Until::kEnd;
    State& s = *s_;
    const char* begin = s.out.data() + s.pos;
    const std::size_t avail = s.end - s.pos;
    const void* hit = std::memchr(begin, delim, avail);
    const std::size_t n = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - begin) : avail;
    // `taken` counts this call's bytes across refills. With a `max` of 4, "abcd" and its delimiter
    // pass, while "abcde" leaves "abcd" in `out` and "e" unread.
    if (taken + n > max) {
      out.append(begin, max - taken);  // what fits, for a message
      s.pos += max - taken;
      return Until::kTooLong;
    }
    out.append(begin, n);
    taken += n;
    s.pos += n;
    if (hit) {
      ++s.pos;
      return Until::kFound;
    }
  }
}

Result<std::size_t> InputStream::Read(std::size_t n, std::string& out) {
  std::size_t got = 0;
  while (got < n) {
    auto more = Fill();
    if (!more) return Fail(std::move(more.error()));
    if (!*more) break;
    State& s = *s_;
    const std::size_t take = std::min(n - got, s.end - s.pos);
    out.append(s.out.data() + s.pos, take);
    s.pos += take;
    got += take;
  }
  return got;
}

}  // namespace quillix::import
