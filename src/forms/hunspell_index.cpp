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
#include <deque>
#include <filesystem>
#include <mutex>
#include <span>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "forms/forms.h"
#include "forms/sorted_table.h"

namespace quillix::forms {

namespace {

// Raised whenever the layout of the index files changes.
constexpr std::uint32_t kFormatVersion = 3;
constexpr char kMagic[8] = {'Q', 'X', 'H', 'S', 'I', 'D', 'X', '\n'};

// Sources larger than this are no hunspell dictionary (hunspell-ko's .aff,
// the largest known, has 11 MB); offsets are 32-bit.
constexpr std::uint64_t kMaxSourceBytes = 1u << 30;
// An index file is a little larger than its sources (10 MB for
// hunspell-ko's 14 MB); one far larger is not read, and is replaced.
constexpr std::uint64_t kMaxIndexBytes = 64u << 20;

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

// The sections of an index file: two arrays of 32-bit words (the kept
// lines of the .aff; per affix entry its line and its group's header line)
// and the sorted tables (forms/sorted_table.h) the slices are cut with.
enum Table { kPreamble, kAffixes, kIconv, kOconv, kSuffixes, kPrefixes, kDic, kTableCount };
constexpr std::size_t kStride[2] = {1, 2};
constexpr Table kSorted[] = {kIconv, kOconv, kSuffixes, kPrefixes, kDic};
// Rows of the sorted tables: conversions by pattern (value: the line, then
// the replacement); suffixes by their added text reversed and prefixes by
// theirs (value: the entry, then the text it strips); the words of the
// .dic (value: the line). Numbers are 32-bit, little-endian.

struct Section {
  std::uint64_t offset;  // in bytes from the start of the file
  std::uint64_t size;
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
  std::uint64_t file_size;
  std::uint64_t checksum;  // of the header before this field and of the paths
};
static_assert(sizeof(Header) % 8 == 0);

std::uint64_t HeaderChecksum(const Header& h, std::string_view paths) {
  const std::string_view head(reinterpret_cast<const char*>(&h), offsetof(Header, checksum));
  return Fnv1a(paths, Fnv1a(head));
}

std::size_t PadTo8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

std::uint32_t U32(std::string_view s) {
  std::uint32_t v = 0;
  if (s.size() >= sizeof v) std::memcpy(&v, s.data(), sizeof v);
  return v;
}
std::string U32Bytes(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

std::string Paths(const std::string& aff, const std::string& dic) {
  std::string paths = aff;
  paths.push_back('\0');
  paths.append(dic);
  return paths;
}

}  // namespace

struct HunspellIndex::Impl {
  // Slices are cut one at a time: the files keep the pages read.
  mutable std::mutex mu;
  mutable PagedFile aff;
  mutable PagedFile dic;
  mutable PagedFile index;  // the index file, or its bytes in memory
  Section sections[kTableCount] = {};
  mutable SortedTable tables[kTableCount];
  // The kept lines of the .aff but the aliases, and the aliases; read at
  // the first slice.
  mutable bool preamble_read = false;
  mutable std::string preamble;
  mutable bool has_aliases = false;
  mutable std::vector<std::string> aliases;

  std::size_t Rows(Table t) const { return t < 2 ? sections[t].size / 4 / kStride[t] : tables[t].rows(); }
  std::uint32_t At(Table t, std::size_t row, std::size_t field) const {
    const std::uint64_t i = (row * kStride[t] + field) * 4;
    if (i + 4 > sections[t].size) return 0;
    // Sections start at multiples of 8: a word never straddles pages.
    return U32(index.From(sections[t].offset + i));
  }
  void Trim() const {
    for (PagedFile* f : {&aff, &dic, &index}) f->Trim();
    for (const Table t : kSorted) tables[t].Trim();
  }

  // Opens the sections of `header` in `index`; false when they do not fit.
  bool OpenSections(const Header& h) {
    for (int t = 0; t < kTableCount; ++t) {
      const Section& s = h.sections[t];
      if (s.offset % 8 != 0 || s.offset > index.size() || s.size > index.size() - s.offset) return false;
      sections[t] = s;
    }
    for (const Table t : kSorted) {
      auto table = SortedTable::Open(index, sections[t].offset, sections[t].size);
      if (!table) return false;
      tables[t] = std::move(*table);
    }
    return true;
  }
};

namespace {

// What one slice needs of the index, with the checks that keep a damaged
// index from reading past its files or feeding libhunspell anything but
// the sources' own lines.
class Reader {
 public:
  explicit Reader(const HunspellIndex::Impl& ix) : ix_(ix) {}

  bool ok() const {
    if (!ok_) return false;
    for (const Table t : kSorted)
      if (!ix_.tables[t].ok()) return false;
    return true;
  }
  const HunspellIndex::Impl& ix() const { return ix_; }
  SortedTable& table(Table t) const { return ix_.tables[t]; }

  // The line of `file` that starts at `offset`, without its end of line.
  std::string_view LineAt(PagedFile& file, std::uint32_t offset) {
    if (offset >= file.size() || !AtLineStart(file, offset)) return Fail();
    std::string_view part = file.From(offset);
    std::size_t end = part.find('\n');
    std::string_view line;
    if (end != std::string_view::npos) {
      line = part.substr(0, end);
    } else {  // across pages
      std::string& whole = spill_.emplace_back();
      for (std::uint64_t at = offset;; at += part.size()) {
        part = file.From(at);
        end = part.find('\n');
        whole.append(part.substr(0, std::min(end, part.size())));
        if (end != std::string_view::npos || part.empty()) break;
        if (whole.size() > kMaxLine) return Fail();
      }
      line = whole;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  std::string_view AffLine(std::uint32_t offset) { return LineAt(ix_.aff, offset); }
  std::string_view DicLine(std::uint32_t offset) { return LineAt(ix_.dic, offset); }

  std::string_view Fail() {
    ok_ = false;
    return {};
  }

 private:
  // No line of a dictionary is near this long.
  static constexpr std::size_t kMaxLine = 1 << 16;

  static bool AtLineStart(PagedFile& file, std::uint32_t offset) {
    if (offset == 0) return true;
    const std::string_view before = file.From(offset - 1);
    return !before.empty() && before[0] == '\n';
  }

  const HunspellIndex::Impl& ix_;
  std::deque<std::string> spill_;  // text that crossed pages, kept while views of it live
  bool ok_ = true;
};

// `text` through the conversion table `t` as libhunspell converts: at each
// place the longest pattern that matches there replaced. Calls met(line)
// for the line of every pattern that occurs.
template <class F>
std::string Convert(Reader& rd, Table t, std::string_view text, F met) {
  SortedTable& table = rd.table(t);
  std::string out;
  for (std::size_t i = 0; i < text.size() && rd.ok();) {
    std::size_t longest = 0;
    std::string_view replacement;
    SortedTable::Range r = table.All();
    for (std::size_t j = i; j < text.size() && rd.ok(); ++j) {
      r = table.Step(r, static_cast<unsigned char>(text[j]));
      if (r.empty()) break;
      table.ForExact(r, [&](std::size_t row) {
        const std::string_view value = table.Value(row);
        if (value.size() < 4) return;
        met(U32(value));
        if (r.depth > longest) {
          longest = r.depth;
          replacement = value.substr(4);
        }
      });
    }
    if (longest > 0) {
      out.append(replacement);
      i += longest;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// Calls f(entry, added size, stripped text) for each affix entry whose
// added text is a suffix of `s` (suffix table, whose keys are reversed) or
// a prefix of it (prefix table).
template <class F>
void AffixesMatching(Reader& rd, Table t, std::string_view s, F f) {
  SortedTable& table = rd.table(t);
  const bool reversed = t == kSuffixes;
  auto each = [&](const SortedTable::Range& r) {
    table.ForExact(r, [&](std::size_t row) {
      const std::string_view value = table.Value(row);
      if (value.size() >= 4) f(U32(value), r.depth, value.substr(4));
    });
  };
  SortedTable::Range r = table.All();
  each(r);
  for (std::size_t i = 0; i < s.size() && rd.ok(); ++i) {
    r = table.Step(r, static_cast<unsigned char>(reversed ? s[s.size() - 1 - i] : s[i]));
    if (r.empty()) break;
    each(r);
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
  const std::size_t n = w.size();

  // By the place where the part ends (tails) or begins (heads).
  std::vector<std::vector<Edge>> tails(n + 1);
  std::vector<std::vector<Edge>> heads(n + 1);
  std::vector<std::tuple<std::size_t, std::string, std::uint32_t>> outer;
  for (std::size_t j = 1; j <= n && rd.ok(); ++j) {
    if (!IsCharStart(w, j)) continue;
    AffixesMatching(rd, kSuffixes, std::string_view(w).substr(0, j),
                    [&](std::uint32_t e, std::size_t add, std::string_view stripped) {
                      const std::size_t cut = j - add;
                      std::string strip(stripped);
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
    AffixesMatching(rd, kSuffixes, inner, [&](std::uint32_t e, std::size_t add, std::string_view stripped) {
      std::string tail = add <= strip.size() ? strip.substr(0, strip.size() - add) : std::string();
      tail.append(stripped);
      const std::size_t at = add <= strip.size() ? cut : cut - (add - strip.size());
      for (std::size_t k = o; k < end; ++k) AddEdge(tails[at], tail, {e, std::get<2>(outer[k])});
    });
    o = end;
  }
  for (std::size_t i = 0; i < n && rd.ok(); ++i) {
    if (!IsCharStart(w, i)) continue;
    AffixesMatching(rd, kPrefixes, std::string_view(w).substr(i),
                    [&](std::uint32_t e, std::size_t add, std::string_view stripped) {
                      AddEdge(heads[i + add], std::string(stripped), {e});
                    });
  }

  // The roots: a head, a part of the word, a tail, where the dictionary
  // has such a word.
  auto mark = [&](const Edge* edge) {
    if (edge) affixes.insert(affixes.end(), edge->entries.begin(), edge->entries.end());
  };
  SortedTable& dic = rd.table(kDic);
  auto add_roots = [&](const SortedTable::Range& range, const Edge* head, const Edge* tail) {
    bool found = false;
    dic.ForExact(range, [&](std::size_t r) {
      roots.push_back(U32(dic.Value(r)));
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
      SortedTable::Range walk = dic.All();
      if (head) walk = dic.Step(walk, head->text);
      for (std::size_t p = a; !walk.empty() && rd.ok(); ++p) {
        if (IsCharStart(w, p)) {
          if (walk.depth > 0) add_roots(walk, head, nullptr);
          for (const Edge& tail : tails[p]) {
            if (tail.text.empty()) {
              if (walk.depth > 0) add_roots(walk, head, &tail);
              continue;
            }
            const SortedTable::Range more = dic.Step(walk, tail.text);
            if (!more.empty()) add_roots(more, head, &tail);
          }
        }
        if (p == n) break;
        walk = dic.Step(walk, static_cast<unsigned char>(w[p]));
      }
    }
  }
}

}  // namespace

HunspellIndex::HunspellIndex(std::unique_ptr<Impl> impl, bool from_cache)
    : impl_(std::move(impl)), from_cache_(from_cache) {}

HunspellIndex::~HunspellIndex() = default;

Result<HunspellIndex::Slice> HunspellIndex::SliceFor(std::string_view word) const {
  const std::lock_guard lock(impl_->mu);
  impl_->Trim();
  Reader rd(*impl_);
  const Impl& ix = *impl_;
  std::vector<std::uint32_t> affixes;
  std::vector<std::uint32_t> iconv_lines;

  // The word as libhunspell sees it after its input conversion: the
  // longest pattern at each place replaced.
  const std::string w = Convert(rd, kIconv, word, [&](std::uint32_t line) { iconv_lines.push_back(line); });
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
  // The kept lines of the .aff but its flag aliases (AF), read once.
  if (!ix.preamble_read) {
    for (std::size_t r = 0; r < ix.Rows(kPreamble); ++r) {
      const std::string_view line = rd.AffLine(ix.At(kPreamble, r, 0));
      std::array<std::string_view, 2> f;
      if (Fields(line, f) >= 1 && f[0] == "AF") {
        if (ix.has_aliases) ix.aliases.emplace_back(f[1]);
        ix.has_aliases = true;
        continue;
      }
      ix.preamble.append(line).push_back('\n');
    }
    if (!rd.ok()) return std::unexpected(Error("corrupt dictionary index"));
    ix.preamble_read = true;
  }
  slice.aff = ix.preamble;
  // The aliases the slice uses, numbered anew in the order met: the table
  // of a dictionary such as hunspell-ko is most of what libhunspell would
  // otherwise parse for a slice.
  std::vector<std::size_t> used;  // used[k - 1]: the alias written as k
  auto flags = [&](std::string_view flags) -> std::string {
    if (!ix.has_aliases) return std::string(flags);
    std::size_t i = 0;
    const auto [end, ec] = std::from_chars(flags.data(), flags.data() + flags.size(), i);
    (void)end;
    if (ec != std::errc() || i < 1 || i > ix.aliases.size()) return {};
    auto it = std::ranges::find(used, i);
    if (it == used.end()) it = used.insert(used.end(), i);
    return std::to_string(it - used.begin() + 1);
  };
  // `line` with the flags from `at` (after a '/') to the next blank
  // renumbered.
  auto expand = [&](std::string_view line, std::size_t at, std::string& out) {
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string f = flags(line.substr(at, end - at));
    out.append(line.substr(0, f.empty() ? at - 1 : at)).append(f).append(line.substr(end));
    out.push_back('\n');
  };
  std::string affix_text;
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
    const std::uint32_t header = ix.At(kAffixes, affixes[i], 1);
    std::size_t end = i;
    while (end < affixes.size() && ix.At(kAffixes, affixes[end], 1) == header) ++end;
    const std::size_t count = end - i;
    std::array<std::string_view, 3> h;
    if (Fields(rd.AffLine(header), h) != 3 || (h[0] != "SFX" && h[0] != "PFX")) rd.Fail();
    affix_text.append(h[0]).append(" ").append(h[1]).append(" ").append(h[2]).append(" ");
    affix_text.append(std::to_string(count)).push_back('\n');
    for (; i < end; ++i) {
      const std::string_view line = rd.AffLine(ix.At(kAffixes, affixes[i], 0));
      std::array<std::string_view, 4> f;
      if (!line.starts_with(h[0]) || Fields(line, f) != 4) {
        rd.Fail();
        break;
      }
      const std::size_t slash = f[3].find('/');
      if (slash == std::string_view::npos)
        affix_text.append(line).push_back('\n');
      else
        expand(line, static_cast<std::size_t>(f[3].data() - line.data()) + slash + 1, affix_text);
    }
  }
  slice.roots = root_lines.size();
  slice.dic = std::to_string(root_lines.size()) + "\n";
  for (const std::string_view line : root_lines) {
    const std::size_t slash = line.find('/');
    if (slash == std::string_view::npos)
      slice.dic.append(line).push_back('\n');
    else
      expand(line, slash + 1, slice.dic);
  }
  if (!used.empty()) {
    slice.aff.append("AF ").append(std::to_string(used.size())).push_back('\n');
    for (const std::size_t i : used) slice.aff.append("AF ").append(ix.aliases[i - 1]).push_back('\n');
  }
  slice.aff.append(affix_text);
  if (!rd.ok()) return std::unexpected(Error("corrupt dictionary index"));
  return slice;
}

Result<std::string> HunspellIndex::Output(std::string_view text) const {
  const std::lock_guard lock(impl_->mu);
  Reader rd(*impl_);
  std::string out = Convert(rd, kOconv, text, [](std::uint32_t) {});
  if (!rd.ok()) return std::unexpected(Error("corrupt dictionary index"));
  return out;
}

namespace {

// The bytes of the index file of the sources, read whole through `aff`
// and `dic`.
Result<std::string> Compile(const std::string& aff_path, const std::string& dic_path, std::string_view text,
                            std::string_view words, const PagedFile& aff_file, const PagedFile& dic_file) {
  std::vector<std::uint32_t> preamble;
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
    preamble.push_back(offset);
  }
  if (!utf8) return std::unexpected(Error(aff_path + ": not a UTF-8 dictionary"));

  using Rows = std::vector<std::pair<std::string, std::string>>;
  Rows sorted[kTableCount];
  for (int c = 0; c < 2; ++c)
    for (const Conversion& conv : conversions[c]) {
      std::array<std::string_view, 3> f;
      Fields(text.substr(conv.line, std::min(text.find('\n', conv.line), text.size()) - conv.line), f);
      sorted[c == 0 ? kIconv : kOconv].emplace_back(std::string(conv.pattern),
                                                    U32Bytes(conv.line) + std::string(f[2]));
    }
  std::vector<std::uint32_t> entries;
  for (std::size_t i = 0; i < affixes.size(); ++i) {
    const Affix& a = affixes[i];
    if (a.add.size() > 255) return std::unexpected(Error(aff_path + ": an affix too long for the index"));
    entries.insert(entries.end(), {a.line, a.header});
    std::string key(a.add);
    if (a.suffix) std::ranges::reverse(key);
    sorted[a.suffix ? kSuffixes : kPrefixes].emplace_back(
        std::move(key), U32Bytes(static_cast<std::uint32_t>(i)) + std::string(a.strip));
  }
  // The .dic: a count, then one word a line. Words longer than a term can
  // be are left out.
  for (std::size_t at = std::min(words.find('\n'), words.size()) + 1; at < words.size();) {
    const std::size_t end = std::min(words.find('\n', at), words.size());
    const std::string_view key = DicKey(words.substr(at, end - at));
    if (!key.empty() && key.size() <= 255)
      sorted[kDic].emplace_back(std::string(key), U32Bytes(static_cast<std::uint32_t>(at)));
    at = end + 1;
  }
  for (const Table t : kSorted)
    std::ranges::stable_sort(sorted[t], {}, &std::pair<std::string, std::string>::first);
  std::ranges::sort(sorted[kDic]);  // homonyms in the order of their lines

  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kFormatVersion;
  const std::string paths = Paths(aff_path, dic_path);
  h.paths_size = static_cast<std::uint32_t>(paths.size());
  h.aff_size = aff_file.size();
  h.aff_mtime_ns = aff_file.mtime_ns();
  h.dic_size = dic_file.size();
  h.dic_mtime_ns = dic_file.mtime_ns();
  std::string body;
  const std::size_t body_at = PadTo8(sizeof h + paths.size());
  auto section = [&](Table t, std::string bytes) {
    h.sections[t] = {body_at + body.size(), bytes.size()};
    body.append(bytes);
    body.resize(PadTo8(body.size()), '\0');
  };
  auto words32 = [](const std::vector<std::uint32_t>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(std::uint32_t));
  };
  section(kPreamble, words32(preamble));
  section(kAffixes, words32(entries));
  for (const Table t : kSorted) section(t, SortedTable::Write(sorted[t]));
  h.file_size = body_at + body.size();
  h.checksum = HeaderChecksum(h, paths);
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out.append(paths);
  out.resize(body_at, '\0');
  out.append(body);
  return out;
}

// The sources opened for reading, and the header of an index of them.
struct Sources {
  PagedFile aff;
  PagedFile dic;
};
Result<Sources> OpenSources(const std::string& aff, const std::string& dic) {
  auto a = PagedFile::Open(aff, kMaxSourceBytes);
  if (!a) return std::unexpected(a.error());
  auto d = PagedFile::Open(dic, kMaxSourceBytes);
  if (!d) return std::unexpected(d.error());
  return Sources{std::move(*a), std::move(*d)};
}

// The index of `sources` from the index file `bytes` (a file or its bytes
// in memory) when it is whole and matches them.
std::unique_ptr<HunspellIndex::Impl> OpenIndex(PagedFile bytes, const std::string& aff,
                                               const std::string& dic, Sources& sources) {
  const std::string paths = Paths(aff, dic);
  std::string head;
  if (!bytes.Read(0, sizeof(Header) + paths.size(), head)) return nullptr;
  Header h;
  std::memcpy(&h, head.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kFormatVersion ||
      h.paths_size != paths.size() || std::string_view(head).substr(sizeof h) != paths ||
      h.checksum != HeaderChecksum(h, paths) || h.file_size != bytes.size())
    return nullptr;
  if (h.aff_size != sources.aff.size() || h.aff_mtime_ns != sources.aff.mtime_ns() ||
      h.dic_size != sources.dic.size() || h.dic_mtime_ns != sources.dic.mtime_ns())
    return nullptr;
  auto impl = std::make_unique<HunspellIndex::Impl>();
  impl->index = std::move(bytes);
  if (!impl->OpenSections(h)) return nullptr;
  impl->aff = std::move(sources.aff);
  impl->dic = std::move(sources.dic);
  return impl;
}

// The bytes of the index of the sources, read whole once.
Result<std::string> CompileSources(const std::string& aff, const std::string& dic, const Sources& sources) {
  auto aff_text = MappedFile::Open(aff, kMaxSourceBytes);
  if (!aff_text) return std::unexpected(aff_text.error());
  auto dic_text = MappedFile::Open(dic, kMaxSourceBytes);
  if (!dic_text) return std::unexpected(dic_text.error());
  if (aff_text->text().size() != sources.aff.size() || dic_text->text().size() != sources.dic.size())
    return std::unexpected(Error(aff + ": changed while read"));
  return Compile(aff, dic, aff_text->text(), dic_text->text(), sources.aff, sources.dic);
}

}  // namespace

Result<std::unique_ptr<HunspellIndex>> HunspellIndex::Build(const std::string& aff, const std::string& dic) {
  return Open(aff, dic, {}, true);
}

std::string HunspellIndex::CacheName(const std::string& aff) {
  const std::string base = std::filesystem::path(aff).stem().string();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(aff)));
  return "hunspell-" + base + "-" + hex + ".idx";
}

Result<std::unique_ptr<HunspellIndex>> HunspellIndex::Open(const std::string& aff, const std::string& dic,
                                                           const std::string& cache_dir, bool rebuild) {
  auto sources = OpenSources(aff, dic);
  if (!sources) return std::unexpected(sources.error());
  const std::string path = cache_dir.empty() ? std::string() : cache_dir + "/" + CacheName(aff);
  if (!path.empty() && !rebuild)
    if (auto file = PagedFile::Open(path, kMaxIndexBytes))
      if (auto impl = OpenIndex(std::move(*file), aff, dic, *sources))
        return std::unique_ptr<HunspellIndex>(new HunspellIndex(std::move(impl), true));
  auto bytes = CompileSources(aff, dic, *sources);
  if (!bytes) return std::unexpected(bytes.error());
  if (!path.empty()) WriteFileAtomically(*bytes, cache_dir, CacheName(aff));
  auto impl = OpenIndex(PagedFile::InMemory(std::move(*bytes)), aff, dic, *sources);
  if (!impl) return std::unexpected(Error(aff + ": the index does not read back"));
  return std::unique_ptr<HunspellIndex>(new HunspellIndex(std::move(impl), false));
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
