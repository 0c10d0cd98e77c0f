#include "forms/wordnet.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <span>

#include "forms/sorted_table.h"

namespace quillix::forms {

namespace {

// The data files of wordnet-base are a few megabytes; a file far larger than
// that is not one of them and is left unread.
constexpr std::size_t kMaxFileBytes = 64 << 20;

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<std::size_t>(size) > kMaxFileBytes) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(text.data(), size)) return std::nullopt;
  return text;
}

// Calls f(line) for each line of text, without its end of line.
template <class F>
void ForEachLine(std::string_view text, F f) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    f(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// The first space-separated field of line, and the rest after the space.
std::string_view FirstField(std::string_view line, std::string_view* rest = nullptr) {
  const std::size_t end = std::min(line.find(' '), line.size());
  if (rest) *rest = line.substr(std::min(end + 1, line.size()));
  return line.substr(0, end);
}

struct Rule {
  std::string_view suffix;
  std::string_view ending;
};

// Morphy's detachment rules, in its order, for each part of speech (adverbs
// have their exception list only).
constexpr Rule kNounRules[] = {{"s", ""},      {"ses", "s"},   {"xes", "x"},   {"zes", "z"},
                               {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}};
constexpr Rule kVerbRules[] = {{"s", ""},   {"ies", "y"}, {"es", "e"},  {"es", ""},
                               {"ed", "e"}, {"ed", ""},   {"ing", "e"}, {"ing", ""}};
constexpr Rule kAdjRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

std::span<const Rule> RulesOf(WordNet::Pos pos) {
  switch (pos) {
    case WordNet::kNoun:
      return kNounRules;
    case WordNet::kVerb:
      return kVerbRules;
    case WordNet::kAdj:
      return kAdjRules;
    default:
      return {};
  }
}

// "runn" -> "run": a rule that takes off -ed, -ing, -er or -est leaves the
// consonant the inflection doubled.
bool EndsInDoubledConsonant(std::string_view s) {
  if (s.size() < 3 || s[s.size() - 1] != s[s.size() - 2]) return false;
  const char c = s.back();
  return c >= 'a' && c <= 'z' && std::string_view("aeiouwxy").find(c) == std::string_view::npos;
}

bool Undoubles(const Rule& rule) {
  return rule.ending.empty() &&
         (rule.suffix == "ed" || rule.suffix == "ing" || rule.suffix == "er" || rule.suffix == "est");
}

// WordNet joins the words of a lemma with '_'.
std::string ToLemma(std::string_view word) {
  std::string s(word);
  std::ranges::replace(s, ' ', '_');
  return s;
}
std::string FromLemma(std::string_view lemma) {
  std::string s(lemma);
  std::ranges::replace(s, '_', ' ');
  return s;
}

}  // namespace

namespace {

constexpr std::string_view kPosNames[WordNet::kPosCount] = {"noun", "verb", "adj", "adv"};
constexpr char kMagic[8] = {'Q', 'X', 'W', 'N', 'I', 'D', 'X', '\n'};
// Raised whenever the layout of the index changes.
constexpr std::uint32_t kFormatVersion = 1;
// Tables: the lemmas of each part of speech (value: their uses, 32-bit),
// then its exceptions (value: the bases, apart by spaces).
constexpr int kTables = 2 * WordNet::kPosCount;

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t signature_size;  // right after the header
  std::uint64_t sections[kTables][2];
  std::uint64_t file_size;
  std::uint64_t checksum;  // of the header before this field and of the signature
};

std::uint64_t HeaderChecksum(const Header& h, std::string_view signature) {
  return Fnv1a(signature,
               Fnv1a(std::string_view(reinterpret_cast<const char*>(&h), offsetof(Header, checksum))));
}

std::vector<std::string> DataFiles() {
  std::vector<std::string> names;
  for (const std::string_view p : kPosNames) {
    names.push_back("index." + std::string(p));
    names.push_back(std::string(p) + ".exc");
  }
  names.emplace_back("cntlist.rev");
  return names;
}

// What the index is matched to: the directory and each file's size and
// time (or its absence). Empty when none of the files exists.
std::string Signature(const std::string& dir) {
  std::string signature = dir;
  bool any = false;
  for (const std::string& name : DataFiles()) {
    struct stat st {};
    const bool there = ::stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    any = any || there;
    signature += "\n" + name + " " +
                 (there ? std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                              std::to_string(st.st_mtim.tv_nsec)
                        : "-");
  }
  return any ? signature : std::string();
}

std::uint32_t U32(std::string_view s) {
  std::uint32_t v = 0;
  if (s.size() >= sizeof v) std::memcpy(&v, s.data(), sizeof v);
  return v;
}

std::size_t PadTo8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// The index file's bytes, from the files of `dir`.
std::string Compile(const std::string& dir, const std::string& signature) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  std::map<std::string, std::uint32_t, std::less<>> lemmas[WordNet::kPosCount];
  Rows exceptions[WordNet::kPosCount];
  for (int p = 0; p < WordNet::kPosCount; ++p) {
    if (const auto index = ReadFile(dir + "/index." + std::string(kPosNames[p])))
      ForEachLine(*index, [&](std::string_view line) {
        // The licence at the top of the file is indented.
        if (!line.empty() && line[0] != ' ') lemmas[p].emplace(std::string(FirstField(line)), 0);
      });
    if (const auto exc = ReadFile(dir + "/" + std::string(kPosNames[p]) + ".exc")) {
      std::map<std::string, std::string> bases;  // in the list's order within a form
      std::vector<std::string> order;
      ForEachLine(*exc, [&](std::string_view line) {
        std::string_view rest;
        const std::string form(FirstField(line, &rest));
        if (form.empty() || rest.empty() || form.size() > 255) return;
        auto [it, fresh] = bases.try_emplace(form);
        while (!rest.empty()) {
          const std::string_view base = FirstField(rest, &rest);
          if (base.empty()) continue;
          if (!it->second.empty()) it->second.push_back(' ');
          it->second.append(base);
        }
      });
      for (auto& [form, list] : bases) exceptions[p].emplace_back(form, std::move(list));
    }
  }
  // "hope%2:37:00:: 1 120": a sense of the verb "hope", used 120 times. The
  // digit after '%' is the part of speech (5: a satellite adjective).
  if (const auto counts = ReadFile(dir + "/cntlist.rev")) {
    ForEachLine(*counts, [&](std::string_view line) {
      std::string_view rest;
      const std::string_view key = FirstField(line, &rest);
      const std::size_t percent = key.find('%');
      if (percent == std::string_view::npos || percent + 1 >= key.size()) return;
      static constexpr int kPosOfDigit[] = {
          -1, WordNet::kNoun, WordNet::kVerb, WordNet::kAdj, WordNet::kAdv, WordNet::kAdj};
      const int digit = key[percent + 1] - '0';
      if (digit < 1 || digit > 5) return;
      FirstField(rest, &rest);  // the sense number
      std::uint32_t uses = 0;
      for (const char c : FirstField(rest)) {
        if (c < '0' || c > '9' || uses > 100'000'000) return;
        uses = uses * 10 + static_cast<std::uint32_t>(c - '0');
      }
      auto& pos = lemmas[kPosOfDigit[digit]];
      if (const auto it = pos.find(key.substr(0, percent)); it != pos.end()) it->second += uses;
    });
  }
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kFormatVersion;
  h.signature_size = static_cast<std::uint32_t>(signature.size());
  const std::size_t body_at = PadTo8(sizeof h + signature.size());
  std::string body;
  auto section = [&](int t, const Rows& rows) {
    const std::string bytes = SortedTable::Write(rows);
    h.sections[t][0] = body_at + body.size();
    h.sections[t][1] = bytes.size();
    body.append(bytes);
    body.resize(PadTo8(body.size()), '\0');
  };
  for (int p = 0; p < WordNet::kPosCount; ++p) {
    Rows rows;
    for (const auto& [lemma, uses] : lemmas[p])
      if (lemma.size() <= 255)
        rows.emplace_back(lemma, std::string(reinterpret_cast<const char*>(&uses), sizeof uses));
    section(2 * p, rows);
    section(2 * p + 1, exceptions[p]);
  }
  h.file_size = body_at + body.size();
  h.checksum = HeaderChecksum(h, signature);
  std::string out(reinterpret_cast<const char*>(&h), sizeof h);
  out.append(signature);
  out.resize(body_at, '\0');
  out.append(body);
  return out;
}

std::string CacheName(const std::string& dir) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a(dir)));
  return "wordnet-" + std::string(hex) + ".idx";
}

}  // namespace

struct WordNet::Index {
  PagedFile file;
  SortedTable tables[kTables];

  bool ok() const {
    for (const SortedTable& t : tables)
      if (!t.ok()) return false;
    return true;
  }
  // The index in `file` when it is whole and matches `signature`.
  static std::unique_ptr<Index> Open(PagedFile file, const std::string& signature) {
    std::string head;
    if (!file.Read(0, sizeof(Header) + signature.size(), head)) return nullptr;
    Header h;
    std::memcpy(&h, head.data(), sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kFormatVersion ||
        h.signature_size != signature.size() || std::string_view(head).substr(sizeof h) != signature ||
        h.checksum != HeaderChecksum(h, signature) || h.file_size != file.size())
      return nullptr;
    auto index = std::make_unique<Index>();
    index->file = std::move(file);
    for (int t = 0; t < kTables; ++t) {
      auto table = SortedTable::Open(index->file, h.sections[t][0], h.sections[t][1]);
      if (!table) return nullptr;
      index->tables[t] = std::move(*table);
    }
    return index;
  }
};

WordNet::WordNet(std::unique_ptr<Index> index, std::string dir, std::string cache_dir)
    : dir_(std::move(dir)), cache_dir_(std::move(cache_dir)), index_(std::move(index)) {}

WordNet::~WordNet() = default;

std::unique_ptr<WordNet> WordNet::Load(const std::string& dir, const std::string& cache_dir) {
  const std::string signature = Signature(dir);
  if (signature.empty()) return nullptr;
  if (!cache_dir.empty())
    // The index of wordnet-base has 3 MB: one far larger is not read.
    if (auto file = PagedFile::Open(cache_dir + "/" + CacheName(dir), std::uint64_t{64} << 20))
      if (auto index = Index::Open(std::move(*file), signature))
        return std::unique_ptr<WordNet>(new WordNet(std::move(index), dir, cache_dir));
  std::string bytes = Compile(dir, signature);
  if (!cache_dir.empty()) WriteFileAtomically(bytes, cache_dir, CacheName(dir));
  auto index = Index::Open(PagedFile::InMemory(std::move(bytes)), signature);
  if (!index) return nullptr;
  return std::unique_ptr<WordNet>(new WordNet(std::move(index), dir, cache_dir));
}

void WordNet::Recover() const {
  if (index_->ok()) {
    for (SortedTable& t : index_->tables) t.Trim();
    index_->file.Trim();
    return;
  }
  // Built anew from the files, and written again.
  std::string bytes = Compile(dir_, Signature(dir_));
  if (!cache_dir_.empty()) WriteFileAtomically(bytes, cache_dir_, CacheName(dir_));
  if (auto index = Index::Open(PagedFile::InMemory(std::move(bytes)), Signature(dir_)))
    index_ = std::move(index);
}

std::optional<std::uint64_t> WordNet::Uses(int pos, std::string_view lemma) const {
  SortedTable& t = index_->tables[2 * pos];
  const SortedTable::Range r = t.Find(lemma);
  if (r.empty()) return std::nullopt;
  return U32(t.Value(r.lo));
}

std::vector<std::string> WordNet::Exceptions(int pos, std::string_view form) const {
  SortedTable& t = index_->tables[2 * pos + 1];
  const SortedTable::Range r = t.Find(form);
  std::vector<std::string> bases;
  if (r.empty()) return bases;
  std::string_view rest = t.Value(r.lo);
  while (!rest.empty()) {
    const std::string_view base = FirstField(rest, &rest);
    if (!base.empty()) bases.emplace_back(base);
  }
  return bases;
}

std::vector<std::string> WordNet::BaseForms(std::string_view word) const {
  const std::lock_guard lock(mu_);
  std::vector<std::string> out = BaseFormsOf(word);
  if (!index_->ok()) {
    Recover();
    out = BaseFormsOf(word);
  }
  Recover();
  return out;
}

std::vector<std::string> WordNet::BaseFormsOf(std::string_view word) const {
  const std::string lemma = ToLemma(word);
  std::vector<std::string> out;
  auto add = [&](std::string_view base) {
    std::string form = FromLemma(base);
    if (form != word && std::ranges::find(out, form) == out.end()) out.push_back(std::move(form));
  };
  bool excepted[kPosCount] = {};
  for (int p = 0; p < kPosCount; ++p) {
    const std::vector<std::string> bases = Exceptions(p, lemma);
    excepted[p] = !bases.empty();
    for (const std::string& base : bases) add(base);
  }

  // The rules' bases with their uses, summed over the parts of speech.
  std::vector<std::pair<std::string, std::uint64_t>> found;
  auto found_base = [&](int pos, std::string_view base) {
    if (base.size() < kMinRuleBase) return false;
    const std::optional<std::uint64_t> used = Uses(pos, base);
    if (!used) return false;
    const std::uint64_t uses = *used;
    const auto it = std::ranges::find(found, base, &std::pair<std::string, std::uint64_t>::first);
    if (it == found.end())
      found.emplace_back(base, uses);
    else
      it->second += uses;
    return true;
  };
  for (int p = 0; p < kPosCount; ++p) {
    // A form on the exception list of a part of speech has its bases there.
    if (excepted[p]) continue;
    if (p == kNoun && (lemma.size() <= 2 || lemma.ends_with("ss"))) continue;
    for (const Rule& rule : RulesOf(static_cast<Pos>(p))) {
      if (lemma.size() <= rule.suffix.size() || !lemma.ends_with(rule.suffix)) continue;
      std::string base = lemma.substr(0, lemma.size() - rule.suffix.size());
      base.append(rule.ending);
      if (!found_base(p, base) && Undoubles(rule) && EndsInDoubledConsonant(base)) {
        base.pop_back();
        found_base(p, base);
      }
    }
  }
  std::ranges::stable_sort(found, std::ranges::greater{}, &std::pair<std::string, std::uint64_t>::second);
  for (const auto& [base, uses] : found) add(base);
  return out;
}

bool WordNet::IsLemma(std::string_view word) const {
  const std::lock_guard lock(mu_);
  const std::string lemma = ToLemma(word);
  auto any = [&] {
    for (int p = 0; p < kPosCount; ++p)
      if (Uses(p, lemma)) return true;
    return false;
  };
  bool found = any();
  if (!index_->ok()) {
    Recover();
    found = any();
  }
  Recover();
  return found;
}

}  // namespace quillix::forms
