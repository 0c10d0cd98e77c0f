// Dictionary forms of words as they stand in running text: 사전을 -> 사전,
// 먹었다 -> 먹다, dictionaries -> dictionary, ran -> run. Korean through
// hunspell-ko's stems; English through WordNet's detachment rules and
// exception lists, plus hunspell-en-us's stems. The language data are
// optional: where a package is missing, a language has no forms.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::forms {

// The cache directory of the language data's indexes: "forms" within
// $CACHE_DIRECTORY (a systemd unit's CacheDirectory=), else within
// $XDG_CACHE_HOME/quillix or $HOME/.cache/quillix; empty when none is set.
std::string DefaultFormsCacheDir();

// Where the language data are read from.
struct DataPaths {
  std::string hunspell_dir = "/usr/share/hunspell";  // ko.aff/ko.dic, en_US.aff/en_US.dic
  // noun.exc, verb.exc, adj.exc, adv.exc; index.noun, index.verb, index.adj,
  // index.adv (the lemmas a rule's base must be); cntlist.rev (how often
  // each is used, which orders the bases)
  std::string wordnet_dir = "/usr/share/wordnet";
  // Where the indexes of the data are kept between runs (empty: built in
  // memory for each process); see DefaultCacheDir.
  std::string cache_dir = DefaultFormsCacheDir();
};

// One way to read a term: the dictionary forms of the words it stands for,
// in the term's order. Most terms are one word (사전을 -> 사전); an eojeol
// may be several written together (들어있는 -> 들다 + 있다, 설치프로그램 ->
// 설치 + 프로그램; don't -> do + not).
//
// The analyses of one reading share `reading` and come in order of
// preference: the whole first where a dictionary may hold it (들어있다),
// then what stands in for it (들다 + 있다; 키보드용 -> 키보드용, then 키보드).
// The first of a reading whose every word a dictionary holds stands for
// it. Readings come most likely first, and each explains the whole term.
struct Analysis {
  std::vector<std::string> words;
  std::size_t reading = 0;
  friend bool operator==(const Analysis&, const Analysis&) = default;
};

enum class Wait {
  kLoad,     // load the language's data on first use and wait for it (console)
  kIfReady,  // nothing while the data are still loading (servers)
};

// Bounds of one term's analyses: whatever the term and the data, no more
// are made (each word is one key a dictionary is asked for).
inline constexpr std::size_t kMaxAnalyses = 48;

class LanguageForms;  // forms/languages.h

// The language data of every language, loaded once. Thread safe.
class Forms {
 public:
  explicit Forms(DataPaths paths = {});
  ~Forms();
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;

  // Starts loading every language's data on a thread of its own and returns
  // at once.
  void LoadInBackground();

  // Loads every language's data, each on a thread of its own, and returns
  // when all are loaded (servers, before their first request: with the
  // indexes in the cache, a few milliseconds).
  void Load();

  // The candidate dictionary forms of `term` (already normalised: NFC, lower
  // case) in `language` ("ko", "en"), most likely first, distinct, without
  // the term itself. They are not checked against any dictionary. An unknown
  // language or missing data give none.
  std::vector<std::string> Of(std::string_view language, std::string_view term, Wait wait) const;

  // The analyses of `term` (as for Of) in `language`, in the order above,
  // none of them the term itself alone; at most kMaxAnalyses of them.
  std::vector<Analysis> Analyses(std::string_view language, std::string_view term, Wait wait) const;

 private:
  struct Impl;
  // The language's loaded data for a term within bounds, else null.
  const LanguageForms* For(std::string_view language, std::string_view term, Wait wait) const;
  std::unique_ptr<Impl> impl_;
};

// The language of a group's source side: "ko-en" -> "ko" (the text before
// the first '-', lower-cased ASCII); the whole group when it has no '-'.
std::string SourceLanguage(std::string_view group);

}  // namespace quillix::forms
