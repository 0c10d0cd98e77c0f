// What every front end calls: the open dictionaries with the dictionary
// forms and the headwords in memory, set up by the policy of the command
// (one lookup, or lookups until stopped), and the requests of the lookup
// operations built from their values. A front end reads its parameters
// (ops/operations.h), asks here and renders the answer.
#pragma once

#include <memory>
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

  // For a server, from its start on: the dictionary forms load and the
  // headwords are read into memory in the background. Until they are there,
  // lookups find no forms and near misses are walked in the databases.
  void StartServing();

  const db::Store& store() const { return *store_; }
  // The dictionary forms (null: off) and how long a lookup waits for them.
  const forms::Forms* forms() const { return forms_ ? &*forms_ : nullptr; }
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

  // Stops the background work and closes the store; the first failure of
  // the close is returned. Idempotent.
  Status Close();

 private:
  Service(std::unique_ptr<db::Store> store, ops::Needs needs, bool forms);

  std::unique_ptr<db::Store> store_;
  ops::Needs needs_;
  std::optional<forms::Forms> forms_;
  std::optional<lookup::HeadwordIndex> headwords_;
};

// The request of exact, prefix or meaning from the operation's values.
lookup::Request LookupRequest(const ops::Operation& op, const ops::Args& args);
// The request of suggest.
lookup::SuggestRequest SuggestRequest(const ops::Args& args);
// The request of gloss (its text apart).
lookup::GlossRequest GlossRequest(const ops::Args& args);

}  // namespace quillix::service
