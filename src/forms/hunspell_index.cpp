#include "forms/hunspell_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "forms/forms.h"

namespace quillix::forms {

namespace {

// Raised whenever the layout of the index files changes.
constexpr std::uint32_t kFormatVersion = 2;
constexpr char kMagic[8] = {'Q', 'X', 'H', 'S', 'I', 'D', 'X', '\n'};

// Sources larger than this are no hunspell dictionary (hunspell-ko's .aff,
// the largest known, has 11 MB); offsets are 32-bit.
constexpr std::uint64_t kMaxSourceBytes = 1u << 30;

// The suggestion tables: libhunspell reads them for suggestions only.
constexpr std::string_view kSuggestionKeys[] = {"TRY", "MAP", "REP", "PHONE", "KEY"};

std::string ErrnoText() { return std::strerror(errno); }

// A file mapped read-only for the life of the object.
class MappedFile {
 public:
  static Result<MappedFile> Open(const std::string& path, std::uint64_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(Error("open " + path + ": " + ErrnoText()));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const std::string why = ErrnoText();
      ::close(fd);
      return std::unexpected(Error("stat " + path + ": " + why));
    }
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > max_bytes) {
      ::close(fd);
      return std::unexpected(Error(path + ": not a dictionary file"));
    }
    MappedFile f;
    f.size_ = static_cast<std::size_t>(st.st_size);
    f.mtime_ns_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (f.size_ > 0) {
      void* p = ::mmap(nullptr, f.size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) {
        const std::string why = ErrnoText();
        ::close(fd);
        return std::unexpected(Error("mmap " + path + ": " + why));
      }
      // A slice reads a few lines here and there: no read-ahead, and no
      // pages mapped around the one a lookup touches.
      ::madvise(p, f.size_, MADV_RANDOM);
      f.data_ = static_cast<const char*>(p);
    }
    ::close(fd);
    return f;
  }
  MappedFile() = default;
  MappedFile(MappedFile&& o) noexcept { *this = std::move(o); }
  MappedFile& operator=(MappedFile&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(mtime_ns_, o.mtime_ns_);
    return *this;
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  std::string_view text() const { return {data_, size_}; }
  std::int64_t mtime_ns() const { return mtime_ns_; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::int64_t mtime_ns_ = 0;
};

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t h = 0xcbf29ce484222325ull) {
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The whitespace-separated fields of a line, at most `n`.
template <std::size_t N>
std::size_t Fields(std::string_view line, std::array<std::string_view, N>& out) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (count < N) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    const std::size_t begin = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    out[count++] = line.substr(begin, i - begin);
  }
  return count;
}

// The word of a .dic line: up to its flags ('/') or its morphological
// fields (a tab), without trailing blanks.
std::string_view DicKey(std::string_view line) {
  const std::size_t end = std::min(line.find_first_of("/\t"), line.size());
  std::string_view key = line.substr(0, end);
  while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
  return key;
}

// An affix entry's text to add or strip: "0" stands for none; the
// continuation flags after '/' are not part of it.
std::string_view AffixText(std::string_view field) {
  field = field.substr(0, std::min(field.find('/'), field.size()));
  return field == "0" ? std::string_view() : field;
}

bool IsCharStart(std::string_view s, std::size_t i) {
  return i == 0 || i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// The tables of the index, each an array of 32-bit words.
enum Table { kPreamble, kIconv, kOconv, kAffixes, kSuffixOrder, kPrefixOrder, kDic, kTableCount };
// Words per row.
constexpr std::size_t kStride[kTableCount] = {1, 3, 3, 6, 1, 1, 2};
// Affix rows: the entry's line, its group's header line, the text it adds
// and the text it strips (offset and length each). Conversion rows: the
// line and its pattern (offset and length). Dictionary rows: the line and
// the length of its word.
enum AffixField { kLine, kHeader, kAddOffset, kAddSize, kStripOffset, kStripSize };

struct Section {
  std::uint64_t offset;  // in words from the start of the body
  std::uint64_t count;   // rows
};

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t paths_size;  // the .aff path, '\0', the .dic path, right after the header
  std::uint64_t aff_size;
  std::int64_t aff_mtime_ns;
  std::uint64_t dic_size;
  std::int64_t dic_mtime_ns;
  Section sections[kTableCount];
  std::uint64_t body_words;
  std::uint64_t checksum;  // of the header before this field and of the paths
};
static_assert(sizeof(Header) % 8 == 0);

std::uint64_t HeaderChecksum(const Header& h, std::string_view paths) {
  const std::string_view head(reinterpret_cast<const char*>(&h), offsetof(Header, checksum));
  return Fnv1a(paths, Fnv1a(head));
}

std::size_t PadTo8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

}  // namespace

struct HunspellIndex::Impl {
  MappedFile aff;
  MappedFile dic;
  // The body: owned when built here, else within the mapped cache file.
  std::vector<std::uint32_t> owned;
  MappedFile cache;
  const std::uint32_t* body = nullptr;
  std::uint64_t body_words = 0;
  Section sections[kTableCount] = {};

  std::size_t Rows(Table t) const { return sections[t].count; }
  std::uint32_t At(Table t, std::size_t row, std::size_t field) const {
    return body[sections[t].offset + row * kStride[t] + field];
  }

  // Validates the section table against the body.
  bool SectionsFit() const {
    for (int t = 0; t < kTableCount; ++t) {
      const Section& s = sections[t];
      if (s.offset > body_words || s.count > (body_words - s.offset) / kStride[t]) return false;
    }
    return true;
  }
};

namespace {

// What one slice needs of the index, with the checks that keep a corrupt
// index from reading past its files or feeding libhunspell anything but
// the sources' own lines.
class Reader {
 public:
  explicit Reader(const HunspellIndex::Impl& ix) : ix_(ix), aff_(ix.aff.text()), dic_(ix.dic.text()) {}

  bool ok() const { return ok_; }
  const HunspellIndex::Impl& ix() const { return ix_; }

  // The line of `file` that starts at `offset`, without its end of line.
  std::string_view LineAt(std::string_view file, std::uint32_t offset) {
    if (offset >= file.size() || (offset > 0 && file[offset - 1] != '\n')) return Fail();
    const std::size_t end = std::min(file.find('\n', offset), file.size());
    std::string_view line = file.substr(offset, end - offset);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  std::string_view AffLine(std::uint32_t offset) { return LineAt(aff_, offset); }
  std::string_view DicLine(std::uint32_t offset) { return LineAt(dic_, offset); }

  std::string_view Span(std::uint32_t offset, std::uint32_t size) {
    if (offset > aff_.size() || size > aff_.size() - offset) return Fail();
    return aff_.substr(offset, size);
  }

  std::string_view AffixAdd(std::uint32_t entry) {
    if (entry >= ix_.Rows(kAffixes)) return Fail();
    return Span(ix_.At(kAffixes, entry, kAddOffset), ix_.At(kAffixes, entry, kAddSize));
  }
  std::string_view AffixStrip(std::uint32_t entry) {
    if (entry >= ix_.Rows(kAffixes)) return Fail();
    return Span(ix_.At(kAffixes, entry, kStripOffset), ix_.At(kAffixes, entry, kStripSize));
  }
  std::string_view Pattern(Table t, std::size_t row) { return Span(ix_.At(t, row, 1), ix_.At(t, row, 2)); }
  std::string_view DicKeyAt(std::size_t row) {
    const std::uint32_t offset = ix_.At(kDic, row, 0);
    const std::uint32_t size = ix_.At(kDic, row, 1);
    if (offset >= dic_.size() || size > dic_.size() - offset || (offset > 0 && dic_[offset - 1] != '\n'))
      return Fail();
    return dic_.substr(offset, size);
  }

  std::string_view Fail() {
    ok_ = false;
    return {};
  }

 private:
  const HunspellIndex::Impl& ix_;
  std::string_view aff_;
  std::string_view dic_;
  bool ok_ = true;
};

// A sorted table walked byte by byte: the rows whose keys begin with the
// bytes seen so far, [lo, hi), the shorter keys first. `key(row)` gives a
// row's key; `reversed` compares keys from their ends.
template <class KeyOf>
class Walk {
 public:
  Walk(std::size_t rows, KeyOf key, bool reversed) : hi_(rows), key_(key), reversed_(reversed) {}

  bool empty() const { return lo_ >= hi_; }
  std::size_t depth() const { return depth_; }

  // Calls f(row) for the rows whose key is exactly the bytes seen.
  template <class F>
  void ForExact(F f) {
    for (std::size_t r = lo_; r < hi_ && key_(r).size() == depth_; ++r) f(r);
  }

  // Narrows to the rows whose next byte is c.
  void Step(unsigned char c) {
    std::size_t lo = lo_;
    std::size_t hi = hi_;
    auto byte = [&](std::size_t r) {
      const std::string_view k = key_(r);
      if (k.size() <= depth_) return -1;
      return static_cast<int>(static_cast<unsigned char>(reversed_ ? k[k.size() - 1 - depth_] : k[depth_]));
    };
    while (lo < hi) {  // first row whose byte is >= c
      const std::size_t mid = lo + (hi - lo) / 2;
      if (byte(mid) < c)
        lo = mid + 1;
      else
        hi = mid;
    }
    std::size_t end = lo;
    hi = hi_;
    while (end < hi) {  // first row whose byte is > c
      const std::size_t mid = end + (hi - end) / 2;
      if (byte(mid) <= c)
        end = mid + 1;
      else
        hi = mid;
    }
    lo_ = lo;
    hi_ = end;
    ++depth_;
  }
  void Step(std::string_view s) {
    for (std::size_t i = 0; i < s.size() && !empty(); ++i) Step(static_cast<unsigned char>(s[i]));
  }

 private:
  std::size_t lo_ = 0;
  std::size_t hi_;
  std::size_t depth_ = 0;
  KeyOf key_;
  bool reversed_;
};

template <class KeyOf>
Walk<KeyOf> MakeWalk(std::size_t rows, KeyOf key, bool reversed = false) {
  return Walk<KeyOf>(rows, key, reversed);
}

// Calls f(row) for each row of the conversion table `t` whose pattern
// occurs in `s` at `at` (the longest last).
template <class F>
void PatternsAt(Reader& rd, Table t, std::string_view s, std::size_t at, F f) {
  auto walk = MakeWalk(rd.ix().Rows(t), [&](std::size_t r) { return rd.Pattern(t, r); });
  for (std::size_t i = at; i < s.size() && rd.ok(); ++i) {
    walk.Step(static_cast<unsigned char>(s[i]));
    if (walk.empty()) break;
    walk.ForExact(f);
  }
}

// `text` through the conversion table `t` (of lines `key` pattern
// replacement) as libhunspell converts: at each place the longest pattern
// that matches there replaced. Calls met(row) for every row whose pattern
// occurs.
template <class F>
std::string Convert(Reader& rd, Table t, std::string_view key, std::string_view text, F met) {
  std::string out;
  for (std::size_t i = 0; i < text.size() && rd.ok();) {
    std::size_t longest = 0;
    std::string_view replacement;
    PatternsAt(rd, t, text, i, [&](std::size_t r) {
      met(r);
      std::array<std::string_view, 3> f;
      if (Fields(rd.AffLine(rd.ix().At(t, r, 0)), f) == 3 && f[0] == key && f[1].size() > longest) {
        longest = f[1].size();
        replacement = f[2];
      }
    });
    if (longest > 0) {
      out.append(replacement);
      i += longest;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// Calls f(entry) for each affix entry whose added text is a suffix of `s`
// (or a prefix, for the prefix order).
template <class F>
void AffixesMatching(Reader& rd, Table order, std::string_view s, F f) {
  const bool reversed = order == kSuffixOrder;
  auto entry = [&](std::size_t r) { return rd.ix().At(order, r, 0); };
  auto walk = MakeWalk(
      rd.ix().Rows(order), [&](std::size_t r) { return rd.AffixAdd(entry(r)); }, reversed);
  walk.ForExact([&](std::size_t r) { f(entry(r)); });
  for (std::size_t i = 0; i < s.size() && rd.ok(); ++i) {
    walk.Step(static_cast<unsigned char>(reversed ? s[s.size() - 1 - i] : s[i]));
    if (walk.empty()) break;
    walk.ForExact([&](std::size_t r) { f(entry(r)); });
  }
}

// What may follow a part of the word to make a root (the text a suffix
// strips, or that and what an outer suffix strips), or come before it (the
// text a prefix strips), with the affix entries that lead there.
struct Edge {
  std::string text;
  std::vector<std::uint32_t> entries;
};
void AddEdge(std::vector<Edge>& edges, std::string text, std::initializer_list<std::uint32_t> entries) {
  auto it = std::ranges::find(edges, text, &Edge::text);
  if (it == edges.end()) it = edges.insert(edges.end(), Edge{std::move(text), {}});
  it->entries.insert(it->entries.end(), entries);
}

// Marks the affix entries that can bear on `w` (the word after the input
// conversion) and adds the offsets of the dictionary lines that can be its
// roots or parts to `roots`. An entry bears on the word only where it
// leads to a root the dictionary has: elsewhere libhunspell's search
// through it ends at a failed lookup.
void CollectSlice(Reader& rd, const std::string& w, std::vector<std::uint32_t>& affixes,
                  std::vector<std::uint32_t>& roots) {
  const HunspellIndex::Impl& ix = rd.ix();
  const std::size_t n = w.size();

  // By the place where the part ends (tails) or begins (heads).
  std::vector<std::vector<Edge>> tails(n + 1);
  std::vector<std::vector<Edge>> heads(n + 1);
  std::vector<std::tuple<std::size_t, std::string, std::uint32_t>> outer;
  for (std::size_t j = 1; j <= n && rd.ok(); ++j) {
    if (!IsCharStart(w, j)) continue;
    AffixesMatching(rd, kSuffixOrder, std::string_view(w).substr(0, j), [&](std::uint32_t e) {
      const std::size_t cut = j - rd.AffixAdd(e).size();
      std::string strip(rd.AffixStrip(e));
      AddEdge(tails[cut], strip, {e});
      outer.emplace_back(cut, std::move(strip), e);
    });
  }
  // A second suffix inside the first (two-fold suffixes).
  std::ranges::sort(outer);
  for (std::size_t o = 0; o < outer.size() && rd.ok();) {
    const auto& [cut, strip, first] = outer[o];
    std::size_t end = o;
    while (end < outer.size() && std::get<0>(outer[end]) == cut && std::get<1>(outer[end]) == strip) ++end;
    const std::string inner = w.substr(0, cut) + strip;
    AffixesMatching(rd, kSuffixOrder, inner, [&](std::uint32_t e) {
      const std::size_t add = rd.AffixAdd(e).size();
      std::string tail = add <= strip.size() ? strip.substr(0, strip.size() - add) : std::string();
      tail.append(rd.AffixStrip(e));
      const std::size_t at = add <= strip.size() ? cut : cut - (add - strip.size());
      for (std::size_t k = o; k < end; ++k) AddEdge(tails[at], tail, {e, std::get<2>(outer[k])});
    });
    o = end;
  }
  for (std::size_t i = 0; i < n && rd.ok(); ++i) {
    if (!IsCharStart(w, i)) continue;
    AffixesMatching(rd, kPrefixOrder, std::string_view(w).substr(i), [&](std::uint32_t e) {
      AddEdge(heads[i + rd.AffixAdd(e).size()], std::string(rd.AffixStrip(e)), {e});
    });
  }

  // The roots: a head, a part of the word, a tail, where the dictionary
  // has such a word.
  auto mark = [&](const Edge* edge) {
    if (edge) affixes.insert(affixes.end(), edge->entries.begin(), edge->entries.end());
  };
  auto add_roots = [&](auto& walk, const Edge* head, const Edge* tail) {
    bool found = false;
    walk.ForExact([&](std::size_t r) {
      roots.push_back(ix.At(kDic, r, 0));
      found = true;
    });
    if (found) {
      mark(head);
      mark(tail);
    }
  };
  for (std::size_t a = 0; a < n && rd.ok(); ++a) {
    if (!IsCharStart(w, a)) continue;
    std::vector<const Edge*> starts = {nullptr};
    for (const Edge& head : heads[a]) starts.push_back(&head);
    for (const Edge* head : starts) {
      auto walk = MakeWalk(ix.Rows(kDic), [&](std::size_t r) { return rd.DicKeyAt(r); });
      if (head) walk.Step(head->text);
      for (std::size_t p = a; !walk.empty() && rd.ok(); ++p) {
        if (IsCharStart(w, p)) {
          if (walk.depth() > 0) add_roots(walk, head, nullptr);
          for (const Edge& tail : tails[p]) {
            if (tail.text.empty()) {
              if (walk.depth() > 0) add_roots(walk, head, &tail);
              continue;
            }
            auto more = walk;
            more.Step(tail.text);
            if (!more.empty()) add_roots(more, head, &tail);
          }
        }
        if (p == n) break;
        walk.Step(static_cast<unsigned char>(w[p]));
      }
    }
  }
}

}  // namespace

HunspellIndex::HunspellIndex(std::unique_ptr<Impl> impl, bool from_cache)
    : impl_(std::move(impl)), from_cache_(from_cache) {}

HunspellIndex::~HunspellIndex() = default;

Result<HunspellIndex::Slice> HunspellIndex::SliceFor(std::string_view word) const {
  Reader rd(*impl_);
  const Impl& ix = *impl_;
  std::vector<std::uint32_t> affixes;
  std::vector<std::uint32_t> iconv_lines;

  // The word as libhunspell sees it after its input conversion: the
  // longest pattern at each place replaced.
  const std::string w =
      Convert(rd, kIconv, "ICONV", word, [&](std::size_t r) { iconv_lines.push_back(ix.At(kIconv, r, 0)); });
  // libhunspell tries a word with a capital in lower case and with an
  // initial capital too.
  std::vector<std::string> variants = {w};
  if (std::string lower = utf8::ToLower(w); lower != w) {
    const utf8::Decoded first = utf8::DecodeAt(lower, 0);
    std::string initial;
    utf8::Append(initial, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(first.cp))));
    initial.append(lower.substr(first.size));
    variants.push_back(std::move(lower));
    variants.push_back(std::move(initial));
  }
  std::vector<std::uint32_t> roots;
  for (const std::string& variant : variants) CollectSlice(rd, variant, affixes, roots);
  std::ranges::sort(roots);
  roots.erase(std::ranges::unique(roots).begin(), roots.end());

  std::vector<std::string_view> root_lines;
  for (const std::uint32_t offset : roots) root_lines.push_back(rd.DicLine(offset));
  if (!rd.ok()) return std::unexpected(Error("corrupt dictionary index"));

  Slice slice;
  // The flag aliases (AF) are written out where they are used: the table
  // of a dictionary such as hunspell-ko is most of what libhunspell would
  // otherwise parse for a slice.
  std::vector<std::string_view> aliases;  // aliases[i - 1] is alias i
  bool in_aliases = false;
  for (std::size_t r = 0; r < ix.Rows(kPreamble); ++r) {
    const std::string_view line = rd.AffLine(ix.At(kPreamble, r, 0));
    std::array<std::string_view, 2> f;
    if (Fields(line, f) >= 1 && f[0] == "AF") {
      if (in_aliases) aliases.push_back(f[1]);
      in_aliases = true;
      continue;
    }
    slice.aff.append(line).push_back('\n');
  }
  // `flags` as libhunspell reads them where there are aliases: the alias
  // of that number, or none.
  auto flags = [&](std::string_view flags) -> std::string_view {
    if (!in_aliases) return flags;
    std::size_t i = 0;
    const auto [end, ec] = std::from_chars(flags.data(), flags.data() + flags.size(), i);
    (void)end;
    return ec == std::errc() && i >= 1 && i <= aliases.size() ? aliases[i - 1] : std::string_view();
  };
  // `line` with the flags from `at` (after a '/') to the next blank
  // written out.
  auto expand = [&](std::string_view line, std::size_t at, std::string& out) {
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string_view f = flags(line.substr(at, end - at));
    out.append(line.substr(0, f.empty() ? at - 1 : at)).append(f).append(line.substr(end));
    out.push_back('\n');
  };
  auto conversions = [&](std::string_view key, std::vector<std::uint32_t>& lines) {
    std::ranges::sort(lines);
    lines.erase(std::ranges::unique(lines).begin(), lines.end());
    if (lines.empty()) return;
    slice.aff.append(key).append(" ").append(std::to_string(lines.size())).push_back('\n');
    for (const std::uint32_t line : lines) {
      const std::string_view text = rd.AffLine(line);
      if (!text.starts_with(key)) rd.Fail();
      slice.aff.append(text).push_back('\n');
    }
  };
  conversions("ICONV", iconv_lines);
  std::ranges::sort(affixes);
  affixes.erase(std::ranges::unique(affixes).begin(), affixes.end());
  if (!affixes.empty() && affixes.back() >= ix.Rows(kAffixes))
    return std::unexpected(Error("corrupt dictionary index"));
  for (std::size_t i = 0; i < affixes.size() && rd.ok();) {
    // The entries of one group, under a header with their number.
    const std::uint32_t header = ix.At(kAffixes, affixes[i], kHeader);
    std::size_t end = i;
    while (end < affixes.size() && ix.At(kAffixes, affixes[end], kHeader) == header) ++end;
    const std::size_t count = end - i;
    std::array<std::string_view, 3> h;
    if (Fields(rd.AffLine(header), h) != 3 || (h[0] != "SFX" && h[0] != "PFX")) rd.Fail();
    slice.aff.append(h[0]).append(" ").append(h[1]).append(" ").append(h[2]).append(" ");
    slice.aff.append(std::to_string(count)).push_back('\n');
    for (; i < end; ++i) {
      const std::string_view line = rd.AffLine(ix.At(kAffixes, affixes[i], kLine));
      std::array<std::string_view, 4> f;
      if (!line.starts_with(h[0]) || Fields(line, f) != 4) {
        rd.Fail();
        break;
      }
      const std::size_t slash = f[3].find('/');
      if (slash == std::string_view::npos)
        slice.aff.append(line).push_back('\n');
      else
        expand(line, static_cast<std::size_t>(f[3].data() - line.data()) + slash + 1, slice.aff);
    }
  }
  slice.dic = std::to_string(root_lines.size()) + "\n";
  for (const std::string_view line : root_lines) {
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos)
      slice.dic.append(line).push_back('\n');
    else
      expand(line, slash + 1, slice.dic);
  }
  if (!rd.ok()) return std::unexpected(Error("corrupt dictionary index"));
  return slice;
}

Result<std::string> HunspellIndex::Output(std::string_view text) const {
  Reader rd(*impl_);
  std::string out = Convert(rd, kOconv, "OCONV", text, [](std::size_t) {});
  if (!rd.ok()) return std::unexpected(Error("corrupt dictionary index"));
  return out;
}

Result<std::unique_ptr<HunspellIndex>> HunspellIndex::Build(const std::string& aff_path,
                                                            const std::string& dic_path) {
  auto impl = std::make_unique<Impl>();
  auto aff = MappedFile::Open(aff_path, kMaxSourceBytes);
  if (!aff) return std::unexpected(aff.error());
  auto dic = MappedFile::Open(dic_path, kMaxSourceBytes);
  if (!dic) return std::unexpected(dic.error());
  impl->aff = std::move(*aff);
  impl->dic = std::move(*dic);
  const std::string_view text = impl->aff.text();

  std::vector<std::uint32_t> tables[kTableCount];
  struct Affix {
    std::uint32_t line, header;
    std::string_view add, strip;
    bool suffix;
  };
  std::vector<Affix> affixes;
  struct Conversion {
    std::uint32_t line;
    std::string_view pattern;
  };
  std::vector<Conversion> conversions[2];  // ICONV, OCONV
  const bool keep_rep = text.find("CHECKCOMPOUNDREP") != std::string_view::npos;
  bool utf8 = false;
  std::size_t pending_affixes = 0;
  std::uint32_t header = 0;
  std::size_t pending_conversions = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const auto offset = static_cast<std::uint32_t>(at);
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    std::array<std::string_view, 4> f;
    const std::size_t nf = Fields(line, f);
    if (nf == 0 || f[0].starts_with('#')) continue;
    if (f[0] == "SFX" || f[0] == "PFX") {
      if (pending_affixes == 0) {
        std::size_t count = 0;
        if (nf == 4) std::from_chars(f[3].data(), f[3].data() + f[3].size(), count);
        pending_affixes = count;
        header = offset;
      } else {
        --pending_affixes;
        if (nf == 4) affixes.push_back({offset, header, AffixText(f[3]), AffixText(f[2]), f[0] == "SFX"});
      }
      continue;
    }
    if (f[0] == "ICONV" || f[0] == "OCONV") {
      if (nf == 2) {
        pending_conversions = 0;
        std::from_chars(f[1].data(), f[1].data() + f[1].size(), pending_conversions);
      } else if (nf >= 3 && pending_conversions > 0) {
        --pending_conversions;
        if (f[1].find('_') != std::string_view::npos)
          return std::unexpected(Error(aff_path + ": anchored conversions are not supported by the index"));
        conversions[f[0] == "OCONV"].push_back({offset, f[1]});
      }
      continue;
    }
    if (f[0] == "COMPLEXPREFIXES" || f[0] == "IGNORE")
      return std::unexpected(Error(aff_path + ": " + std::string(f[0]) + " is not supported by the index"));
    if (f[0] == "SET") utf8 = nf >= 2 && (f[1] == "UTF-8" || f[1] == "utf-8");
    if (std::ranges::find(kSuggestionKeys, f[0]) != std::end(kSuggestionKeys) && !(keep_rep && f[0] == "REP"))
      continue;
    tables[kPreamble].push_back(offset);
  }
  if (!utf8) return std::unexpected(Error(aff_path + ": not a UTF-8 dictionary"));

  for (int c = 0; c < 2; ++c) {
    std::ranges::stable_sort(conversions[c], {}, &Conversion::pattern);
    for (const Conversion& conv : conversions[c]) {
      const auto pat = static_cast<std::uint32_t>(conv.pattern.data() - text.data());
      tables[c == 0 ? kIconv : kOconv].insert(
          tables[c == 0 ? kIconv : kOconv].end(),
          {conv.line, pat, static_cast<std::uint32_t>(conv.pattern.size())});
    }
  }
  std::vector<std::uint32_t> suffixes;
  std::vector<std::uint32_t> prefixes;
  for (std::size_t i = 0; i < affixes.size(); ++i) {
    const Affix& a = affixes[i];
    const auto off = [&](std::string_view s) {
      return static_cast<std::uint32_t>(s.empty() ? 0 : s.data() - text.data());
    };
    tables[kAffixes].insert(tables[kAffixes].end(),
                            {a.line, a.header, off(a.add), static_cast<std::uint32_t>(a.add.size()),
                             off(a.strip), static_cast<std::uint32_t>(a.strip.size())});
    (a.suffix ? suffixes : prefixes).push_back(static_cast<std::uint32_t>(i));
  }
  std::ranges::stable_sort(prefixes, {}, [&](std::uint32_t i) { return affixes[i].add; });
  {
    std::vector<std::string> reversed(affixes.size());
    for (const std::uint32_t i : suffixes) reversed[i].assign(affixes[i].add.rbegin(), affixes[i].add.rend());
    std::ranges::stable_sort(suffixes, {},
                             [&](std::uint32_t i) -> const std::string& { return reversed[i]; });
  }
  tables[kSuffixOrder] = std::move(suffixes);
  tables[kPrefixOrder] = std::move(prefixes);

  // The .dic: a count, then one word a line.
  const std::string_view words = impl->dic.text();
  std::vector<std::pair<std::string_view, std::uint32_t>> keys;
  for (std::size_t at = std::min(words.find('\n'), words.size()) + 1; at < words.size();) {
    const std::size_t end = std::min(words.find('\n', at), words.size());
    const std::string_view key = DicKey(words.substr(at, end - at));
    if (!key.empty()) keys.emplace_back(key, static_cast<std::uint32_t>(at));
    at = end + 1;
  }
  std::ranges::sort(keys);
  for (const auto& [key, offset] : keys)
    tables[kDic].insert(tables[kDic].end(), {offset, static_cast<std::uint32_t>(key.size())});

  std::uint64_t words_total = 0;
  for (int t = 0; t < kTableCount; ++t) {
    impl->sections[t] = {words_total, tables[t].size() / kStride[t]};
    words_total += tables[t].size();
  }
  impl->owned.reserve(words_total);
  for (auto& t : tables) impl->owned.insert(impl->owned.end(), t.begin(), t.end());
  impl->body = impl->owned.data();
  impl->body_words = words_total;
  return std::unique_ptr<HunspellIndex>(new HunspellIndex(std::move(impl), false));
}

namespace {

std::string Paths(const std::string& aff, const std::string& dic) {
  std::string paths = aff;
  paths.push_back('\0');
  paths.append(dic);
  return paths;
}

// Writes the index next to its final name and renames it into place, so
// that a reader sees a whole file or none.
bool WriteCache(const HunspellIndex::Impl& ix, const std::string& aff, const std::string& dic,
                const std::string& dir, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kFormatVersion;
  const std::string paths = Paths(aff, dic);
  h.paths_size = static_cast<std::uint32_t>(paths.size());
  h.aff_size = ix.aff.text().size();
  h.aff_mtime_ns = ix.aff.mtime_ns();
  h.dic_size = ix.dic.text().size();
  h.dic_mtime_ns = ix.dic.mtime_ns();
  std::memcpy(h.sections, ix.sections, sizeof h.sections);
  h.body_words = ix.body_words;
  h.checksum = HeaderChecksum(h, paths);
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out.append(paths);
  out.resize(PadTo8(out.size()), '\0');
  out.append(reinterpret_cast<const char*>(ix.body), ix.body_words * sizeof(std::uint32_t));

  const std::string final_path = dir + "/" + name;
  std::string tmp = final_path + ".tmp.XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < out.size();) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::chmod(tmp.c_str(), 0644) == 0 && ::rename(tmp.c_str(), final_path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// The index in `path` when it is whole and matches the sources as mapped.
std::unique_ptr<HunspellIndex::Impl> ReadCache(const std::string& path, const std::string& aff,
                                               const std::string& dic, MappedFile& aff_file,
                                               MappedFile& dic_file) {
  auto cache = MappedFile::Open(path, kMaxSourceBytes);
  if (!cache) return nullptr;
  const std::string_view bytes = cache->text();
  if (bytes.size() < sizeof(Header)) return nullptr;
  Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  const std::string paths = Paths(aff, dic);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kFormatVersion ||
      h.paths_size != paths.size() || bytes.size() < sizeof h + paths.size() ||
      bytes.substr(sizeof h, paths.size()) != paths || h.checksum != HeaderChecksum(h, paths))
    return nullptr;
  if (h.aff_size != aff_file.text().size() || h.aff_mtime_ns != aff_file.mtime_ns() ||
      h.dic_size != dic_file.text().size() || h.dic_mtime_ns != dic_file.mtime_ns())
    return nullptr;
  const std::size_t body_at = PadTo8(sizeof h + paths.size());
  if (bytes.size() < body_at || (bytes.size() - body_at) / sizeof(std::uint32_t) != h.body_words ||
      (bytes.size() - body_at) % sizeof(std::uint32_t) != 0)
    return nullptr;
  auto impl = std::make_unique<HunspellIndex::Impl>();
  impl->aff = std::move(aff_file);
  impl->dic = std::move(dic_file);
  impl->body = reinterpret_cast<const std::uint32_t*>(bytes.data() + body_at);
  impl->body_words = h.body_words;
  std::memcpy(impl->sections, h.sections, sizeof h.sections);
  impl->cache = std::move(*cache);
  if (!impl->SectionsFit()) {
    aff_file = std::move(impl->aff);
    dic_file = std::move(impl->dic);
    return nullptr;
  }
  return impl;
}

}  // namespace

std::string HunspellIndex::CacheName(const std::string& aff) {
  const std::string base = std::filesystem::path(aff).stem().string();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(aff)));
  return "hunspell-" + base + "-" + hex + ".idx";
}

Result<std::unique_ptr<HunspellIndex>> HunspellIndex::Open(const std::string& aff, const std::string& dic,
                                                           const std::string& cache_dir, bool rebuild) {
  if (!cache_dir.empty() && !rebuild) {
    auto aff_file = MappedFile::Open(aff, kMaxSourceBytes);
    auto dic_file = MappedFile::Open(dic, kMaxSourceBytes);
    if (!aff_file) return std::unexpected(aff_file.error());
    if (!dic_file) return std::unexpected(dic_file.error());
    if (auto impl = ReadCache(cache_dir + "/" + CacheName(aff), aff, dic, *aff_file, *dic_file))
      return std::unique_ptr<HunspellIndex>(new HunspellIndex(std::move(impl), true));
  }
  auto built = Build(aff, dic);
  if (built && !cache_dir.empty()) WriteCache(*(*built)->impl_, aff, dic, cache_dir, CacheName(aff));
  return built;
}

std::string DefaultFormsCacheDir() {
  if (const char* systemd = std::getenv("CACHE_DIRECTORY"); systemd && *systemd) {
    // A unit may name several directories, separated by ':'.
    const std::string_view dirs(systemd);
    return std::string(dirs.substr(0, dirs.find(':'))) + "/forms";
  }
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
    return std::string(xdg) + "/quillix/forms";
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::string(home) + "/.cache/quillix/forms";
  return {};
}

}  // namespace quillix::forms
