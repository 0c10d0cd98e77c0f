#include "forms/hunspell_stems.h"

#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <hunspell.hxx>
#include <system_error>

#include "base/utf8.h"
#include "forms/hunspell_index.h"

namespace quillix::forms {

namespace {

bool IsUtf8Name(std::string_view encoding) {
  std::string name;
  for (const char c : encoding)
    if (c != '-' && c != '_') name.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  return name == "UTF8";
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// iconv between UTF-8 and a dictionary's 8-bit encoding, both ways. Used
// under the dictionary's lock only (an iconv descriptor keeps state).
class HunspellDictionary::Converter {
 public:
  static std::unique_ptr<Converter> Open(const std::string& encoding) {
    const iconv_t to = iconv_open(encoding.c_str(), "UTF-8");
    if (to == reinterpret_cast<iconv_t>(-1)) return nullptr;
    const iconv_t from = iconv_open("UTF-8", encoding.c_str());
    if (from == reinterpret_cast<iconv_t>(-1)) {
      iconv_close(to);
      return nullptr;
    }
    return std::unique_ptr<Converter>(new Converter(to, from));
  }
  ~Converter() {
    iconv_close(to_);
    iconv_close(from_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ToDictionary(std::string_view in, std::string& out) const { return Run(to_, in, out); }
  bool FromDictionary(std::string_view in, std::string& out) const { return Run(from_, in, out); }

 private:
  Converter(iconv_t to, iconv_t from) : to_(to), from_(from) {}

  // False when `in` has a character the target encoding lacks, or is not
  // valid in the source encoding.
  static bool Run(iconv_t cd, std::string_view in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    out.assign(in.size() * 4 + 4, '\0');            // room for any 8-bit <-> UTF-8 text
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) return false;
    out.resize(out.size() - dst_left);
    return true;
  }

  iconv_t to_;
  iconv_t from_;
};

namespace {

// libhunspell's tables of Unicode case and its scratch state are shared by
// every hunspell object of the process, unguarded: one call at a time.
std::mutex& HunspellLock() {
  static std::mutex mu;
  return mu;
}

// A file in memory, under a path that a fresh open reads from the start.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view text) : fd_(::memfd_create("quillix-hunspell", MFD_CLOEXEC)) {
    if (fd_ < 0) return;
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      done += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Empty when the file could not be made.
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// True when files in memory can be opened by path here (/proc mounted).
bool MemoryFilesWork() {
  static const bool work = [] {
    const MemoryFile probe("0\n");
    return !probe.path().empty() && ::access(probe.path().c_str(), R_OK) == 0;
  }();
  return work;
}

// One hunspell object alive for the whole process, so that the tables it
// shares with the others are built once, not for every slice. Under the lock.
// Held by a static owner, so that it is neither freed early nor lost to the
// leak checker (a bare pointer that is never read again may be optimised away).
void KeepTablesBuilt() {
  static const std::unique_ptr<Hunspell> anchor = [] {
    const MemoryFile aff("SET UTF-8\n");
    const MemoryFile dic("0\n");
    return std::make_unique<Hunspell>(aff.path().c_str(), dic.path().c_str());
  }();
}

void Delete(Hunspell* h) { delete h; }
void Keep(Hunspell*) {}

}  // namespace

std::unique_ptr<HunspellDictionary> HunspellDictionary::Open(const std::string& dir, std::string_view name,
                                                             const std::string& cache_dir) {
  const std::string base = dir + "/" + std::string(name);
  auto dictionary = std::unique_ptr<HunspellDictionary>(new HunspellDictionary(base + ".aff", base + ".dic"));
  // Hunspell itself reports a missing file on stderr; a missing language is
  // no error here.
  if (!IsFile(dictionary->aff_) || !IsFile(dictionary->dic_)) return nullptr;
  dictionary->cache_dir_ = cache_dir;
  if (MemoryFilesWork())
    if (auto index = HunspellIndex::Open(dictionary->aff_, dictionary->dic_, cache_dir)) {
      dictionary->index_ = std::move(*index);
      return dictionary;
    }
  // The whole files, as libhunspell reads them.
  const std::lock_guard lock(HunspellLock());
  dictionary->hunspell_ = std::make_unique<Hunspell>(dictionary->aff_.c_str(), dictionary->dic_.c_str());
  const std::string encoding = dictionary->hunspell_->get_dict_encoding();
  if (!IsUtf8Name(encoding)) {
    dictionary->converter_ = Converter::Open(encoding);
    if (!dictionary->converter_) return nullptr;
  }
  return dictionary;
}

HunspellDictionary::HunspellDictionary(std::string aff, std::string dic)
    : aff_(std::move(aff)), dic_(std::move(dic)) {}

HunspellDictionary::~HunspellDictionary() {
  const std::lock_guard lock(HunspellLock());
  hunspell_.reset();
}

std::unique_ptr<Hunspell, void (*)(Hunspell*)> HunspellDictionary::For(const std::string& word) const {
  if (!index_) return {hunspell_.get(), &Keep};
  auto slice = index_->SliceFor(word);
  if (!slice) {
    // A corrupt index file: built anew from the sources, and written again.
    auto rebuilt = HunspellIndex::Open(aff_, dic_, cache_dir_, /*rebuild=*/true);
    if (!rebuilt) return {nullptr, &Keep};
    index_ = std::move(*rebuilt);
    slice = index_->SliceFor(word);
    if (!slice) return {nullptr, &Keep};
  }
  // No word of the dictionary within reach: libhunspell would find
  // nothing (the differential test holds this too).
  if (slice->roots == 0) return {nullptr, &Keep};
  KeepTablesBuilt();
  const MemoryFile aff(slice->aff);
  const MemoryFile dic(slice->dic);
  if (aff.path().empty() || dic.path().empty()) return {nullptr, &Keep};
  return {new Hunspell(aff.path().c_str(), dic.path().c_str()), &Delete};
}

bool HunspellDictionary::ToDictionary(std::string_view word, std::string& out) const {
  if (!converter_) {
    out.assign(word);
    return true;
  }
  return converter_->ToDictionary(word, out);
}

bool HunspellDictionary::FromDictionary(const std::string& text, std::string& out) const {
  std::string utf8;
  if (converter_) {
    if (!converter_->FromDictionary(text, utf8)) return false;
  } else {
    utf8 = text;
  }
  auto nfc = utf8::Nfc(utf8);
  if (!nfc) return false;
  out = std::move(*nfc);
  return true;
}

std::vector<std::string> HunspellDictionary::Analyze(Hunspell& hunspell, const std::string& word) const {
  std::vector<std::string> analyses = hunspell.analyze(word);
  if (index_)
    for (std::string& analysis : analyses)
      if (auto converted = index_->Output(analysis)) analysis = std::move(*converted);
  return analyses;
}

namespace {

// Answers kept per dictionary: an analysis tries the same words again
// (the parts of compounds, the variants of a mistyped word).
constexpr std::size_t kMaxMemo = 4096;

template <class Map>
typename Map::mapped_type* Remembered(Map& memo, std::string_view word) {
  const auto it = memo.find(std::string(word));
  return it == memo.end() ? nullptr : &it->second;
}

template <class Map, class V>
V Remember(Map& memo, std::string_view word, V value) {
  if (memo.size() >= kMaxMemo) memo.clear();
  memo.emplace(std::string(word), value);
  return value;
}

}  // namespace

std::vector<std::string> HunspellDictionary::Stems(std::string_view word) const {
  const std::lock_guard lock(HunspellLock());
  if (const auto* known = Remembered(stems_memo_, word)) return *known;
  return Remember(stems_memo_, word, StemsOf(word));
}

std::vector<std::string> HunspellDictionary::StemsOf(std::string_view word) const {
  std::string in;
  if (!ToDictionary(word, in)) return {};
  const auto hunspell = For(in);
  if (!hunspell) return {};
  std::vector<std::string> out;
  for (const std::string& stem : hunspell->stem(Analyze(*hunspell, in))) {
    std::string text;
    if (FromDictionary(stem, text) && !text.empty() && std::ranges::find(out, text) == out.end())
      out.push_back(std::move(text));
  }
  return out;
}

std::vector<HunspellDictionary::Reading> HunspellDictionary::Readings(std::string_view word) const {
  const std::lock_guard lock(HunspellLock());
  if (const auto* known = Remembered(readings_memo_, word)) return *known;
  return Remember(readings_memo_, word, ReadingsOf(word));
}

std::vector<HunspellDictionary::Reading> HunspellDictionary::ReadingsOf(std::string_view word) const {
  std::string in;
  if (!ToDictionary(word, in)) return {};
  const auto hunspell = For(in);
  if (!hunspell) return {};
  std::vector<Reading> out;
  for (const std::string& analysis : Analyze(*hunspell, in)) {
    std::string text;
    if (!FromDictionary(analysis, text)) continue;
    Reading reading;
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t end = std::min(text.find(' ', i), text.size());
      const std::string_view field = std::string_view(text).substr(i, end - i);
      if (field.starts_with("st:"))
        reading.stem = field.substr(3);
      else if (!field.empty())
        reading.fields.emplace_back(field);
      i = end + 1;
    }
    if (!reading.stem.empty()) out.push_back(std::move(reading));
  }
  return out;
}

}  // namespace quillix::forms
