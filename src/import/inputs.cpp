/*
 * Tells from a path's suffix which kind of dictionary it names and collects the paths of the files
 * that belong to it. FindInput first checks that the path is a regular file, then tries .ifo,
 * .index and the word list suffixes in turn, while Companion probes the disk for the files beside
 * it. Nothing is opened here, so a wrong content shows up only when the files are read.
 */
#include "import/inputs.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <initializer_list>

#include "base/strconv.h"

namespace quillix::import {

namespace {

constexpr std::string_view kKinds = "a StarDict .ifo, a dictd .index or a .tsv word list";

// Only `s` is lowered, so `suffix` has to be given in lower case: "A.IFO" matches ".ifo".
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s = s.substr(s.size() - suffix.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != suffix[i]) return false;
  return true;
}

// Cuts by length alone. Call it only after EndsWithNoCase has matched, since with a path shorter
// than the suffix the subtraction would wrap around.
std::string WithoutSuffix(const std::string& path, std::string_view suffix) {
  return path.substr(0, path.size() - suffix.size());
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first of base + suffix that exists, or a missing-file error.
Result<std::string> Companion(const std::string& given, const std::string& base,
                              std::initializer_list<std::string_view> suffixes) {
  // Becomes the end of the error text, with the base spelled out once: "a.idx or .idx.gz or
  // .idx.dz".
  std::string tried;
  for (const std::string_view suffix : suffixes) {
    std::string path = base + std::string(suffix);
    if (IsFile(path)) return path;
    tried += tried.empty() ? path : " or " + std::string(suffix);
  }
  return Fail(given + ": missing companion file " + tried);
}

constexpr std::string_view kWordListSuffixes[] = {".tsv", ".tab", ".tsv.gz", ".tab.gz"};

}  // namespace

std::vector<std::string> Input::Files() const {
  std::vector<std::string> files;
  // Only here do `path` and `index` differ; for the other formats both hold the same file, which
  // would be listed twice.
  if (format == Format::kStarDict) files.push_back(path);
  files.push_back(index);
  if (!data.empty()) files.push_back(data);
  if (!synonyms.empty()) files.push_back(synonyms);
  return files;
}

Result<Input> FindInput(const std::string& path) {
  Input in;
  in.path = path;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return Fail(path + ": " + ErrnoText(errno));
  if (!S_ISREG(st.st_mode)) return Fail(path + ": not a file (expected " + std::string(kKinds) + ")");
  if (EndsWithNoCase(path, ".ifo")) {
    in.format = Format::kStarDict;
    const std::string base = WithoutSuffix(path, ".ifo");
    auto idx = Companion(path, base, {".idx", ".idx.gz", ".idx.dz"});
    if (!idx) return Fail(std::move(idx.error()));
    auto dict = Companion(path, base, {".dict", ".dict.dz"});
    if (!dict) return Fail(std::move(dict.error()));
    in.index = std::move(*idx);
    in.data = std::move(*dict);
    // Synonyms are optional, so finding none leaves the field empty instead of failing. The first
    // match wins.
    for (const std::string_view suffix : {".syn", ".syn.gz", ".syn.dz"})
      if (IsFile(base + std::string(suffix))) {
        in.synonyms = base + std::string(suffix);
        break;
      }
    return in;
  }
  if (EndsWithNoCase(path, ".index")) {
    in.format = Format::kDictd;
    in.index = path;
    auto dict = Companion(path, WithoutSuffix(path, ".index"), {".dict", ".dict.dz"});
    if (!dict) return Fail(std::move(dict.error()));
    in.data = std::move(*dict);
    return in;
  }
  for (const std::string_view suffix : kWordListSuffixes) {
    if (EndsWithNoCase(path, suffix)) {
      in.format = Format::kTsv;
      in.index = path;
      return in;
    }
  }
  return Fail(path + ": not a dictionary input (expected " + std::string(kKinds) + ")");
}

std::string InputStem(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The compression suffix has to go first, to bring the other one to the end: "words.tsv.gz",
  // "words.tsv", "words".
  for (const std::string_view suffix : {".gz", ".dz"})
    if (EndsWithNoCase(name, suffix)) name = WithoutSuffix(name, suffix);
  for (const std::string_view suffix : {".tsv", ".tab", ".ifo", ".index"})
    if (EndsWithNoCase(name, suffix)) return WithoutSuffix(name, suffix);
  return name;
}

}  // namespace quillix::import
