// What every front end calls: the open dictionaries with the dictionary
// forms and the headwords in memory, set up by the policy of the command
// (one lookup, or lookups until stopped), and the requests of the lookup
// operations built from their values. A front end reads its parameters
// (ops/operations.h), asks here and renders the answer.
//
// A server's dictionaries can be opened again while it serves (Reload):
// the store, its headwords and the language data form one generation, which
// each call takes as it stands when the call begins and keeps to its end, so
// a call in flight finishes on the dictionaries it began with, and they
// close when the last such call is done.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "db/store.h"
#include "forms/forms.h"
#include "lookup/gloss.h"
#include "lookup/headword_index.h"
#include "lookup/lookup.h"
#include "lookup/suggest.h"
#include "ops/args.h"
#include "ops/operations.h"

namespace quillix::service {

class Service {
 public:
  // Opens the store at `db_path` for `needs` (kOneShot or kServing). A
  // process that runs one lookup never reads a page twice, so each
  // database's pages are freed once read; a server reads each database with
  // a few handles, so that lookups side by side do not wait for each other.
  // `forms`: dictionary forms for missed exact lookups and suggestions.
  static Result<std::unique_ptr<Service>> Open(const std::string& db_path, ops::Needs needs, bool forms);
  ~Service();

  // For a server, before its first request: the dictionary forms load (a
  // few milliseconds with their index in the cache), and the headwords are
  // read into memory in the background; until they are there, near misses
  // are walked in the databases.
  void StartServing();

  // The store and the dictionary forms (null: off) of the generation open
  // now; for commands that never reload (a reload closes them once the calls
  // that use them are done).
  const db::Store& store() const;
  const forms::Forms* forms() const;
  forms::Wait forms_wait() const;

  Result<std::vector<std::string>> Groups(const Context& ctx) const;
  // An exact lookup gets the dictionary forms of the policy: loaded when
  // needed for one lookup, as far as loaded for a server; exact and prefix
  // lookups get the readings of typed Korean when the forms are on.
  Result<lookup::Outcome> Find(const Context& ctx, lookup::Request request) const;
  Result<std::vector<lookup::Suggestion>> Suggest(const Context& ctx, lookup::SuggestRequest request) const;

  // The words of a text held in memory (a request, a line typed) with
  // their glosses, the dictionary forms of the policy.
  Result<std::vector<lookup::GlossWord>> Gloss(const Context& ctx, lookup::GlossRequest request,
                                               std::string_view text) const;

  // The headwords nearest to `term` (already normalised) in the group.
  Result<std::vector<lookup::Suggestion>> NearMisses(const Context& ctx, const std::string& group,
                                                     std::string_view term, std::int64_t limit,
                                                     std::string_view source_prefix) const;

  // A server's reload: opens the dictionaries at the path of Open again
  // (new files in, removed ones out, replaced ones read anew), loads the
  // language data again and starts reading the headwords into memory; then
  // the new generation takes the calls that begin from here on. Returns the
  // number of database files now open. On failure the generation open
  // before stays, and the error says why. One reload at a time.
  Result<std::size_t> Reload();

  // Stops the background work and closes the store; the first failure of
  // the close is returned. Idempotent.
  Status Close();

 private:
  struct Generation;
  Service(std::string db_path, std::unique_ptr<db::Store> store, ops::Needs needs, bool forms);
  std::shared_ptr<const Generation> Current() const;

  const std::string db_path_;
  const ops::Needs needs_;
  const bool forms_on_;
  bool serving_ = false;  // StartServing was called; guarded by reload_mu_
  std::mutex reload_mu_;  // one reload (or start of serving) at a time
  mutable std::mutex mu_;
  std::shared_ptr<Generation> current_;  // guarded by mu_; null once closed
};

// The request of exact, prefix or meaning from the operation's values.
lookup::Request LookupRequest(const ops::Operation& op, const ops::Args& args);
// The request of suggest.
lookup::SuggestRequest SuggestRequest(const ops::Args& args);
// The request of gloss (its text apart).
lookup::GlossRequest GlossRequest(const ops::Args& args);

}  // namespace quillix::service
