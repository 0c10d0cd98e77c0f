#include "lookup/lookup.h"

#include <utility>

#include "base/utf8.h"
#include "db/headword.h"
#include "lookup/dictionary_forms.h"
#include "lookup/normalize.h"
#include "lookup/query_bounds.h"

namespace quillix::lookup {

namespace {

Result<std::vector<db::Entry>> Entries(const Context& ctx, const db::Store& store, const Request& r) {
  switch (r.kind) {
    case Kind::kExact:
      return store.Exact(ctx, r.group, r.term, r.limit, r.source_prefix);
    case Kind::kPrefix:
      return store.Prefix(ctx, r.group, r.term, r.limit, r.source_prefix);
    case Kind::kMeaning:
      if (Status st = CheckFullTextQuery(utf8::TrimSpace(r.term)); !st) return Fail(std::move(st.error()));
      return store.Meaning(ctx, r.group, r.term, r.limit, !r.ranked, r.source_prefix);
  }
  return Fail("unknown lookup kind");
}

// The entries of the lookup; when it finds nothing, those of the lookup
// once more with the term in its normalised form, if that differs.
Result<std::vector<db::Entry>> EntriesForgiving(const Context& ctx, const db::Store& store,
                                                const Request& r) {
  auto entries = Entries(ctx, store, r);
  if (!entries || !entries->empty()) return entries;
  auto normal = NormalizedTerm(r.kind, utf8::TrimSpace(r.term));
  if (!normal) return entries;
  Request again = r;
  again.term = std::move(*normal);
  return Entries(ctx, store, again);
}

// The entries of the term's dictionary forms, form by form in the order the
// forms come, within the limit; `shown` gets each form that has entries.
Result<std::vector<db::Entry>> FormEntries(const Context& ctx, const db::Store& store, const Request& r,
                                           std::vector<std::string>& shown) {
  std::vector<db::Entry> found;
  const std::string_view trimmed = utf8::TrimSpace(r.term);
  const std::string term = db::NormalizedHeadword(trimmed).value_or(std::string(trimmed));
  for (const std::string& form : DictionaryForms(*r.forms, r.group, term, r.forms_wait)) {
    if (r.limit > 0 && found.size() >= static_cast<std::size_t>(r.limit)) break;
    const std::int64_t left = r.limit > 0 ? r.limit - static_cast<std::int64_t>(found.size()) : r.limit;
    auto entries = store.Exact(ctx, r.group, form, left, r.source_prefix);
    if (!entries) return Fail(std::move(entries.error()));
    if (entries->empty()) continue;
    shown.push_back(form);
    for (db::Entry& e : *entries) found.push_back(std::move(e));
  }
  return found;
}

}  // namespace

Result<Outcome> Find(const Context& ctx, const db::Store& store, const Request& request) {
  auto entries = EntriesForgiving(ctx, store, request);
  if (!entries) return Fail(std::move(entries.error()));
  Outcome outcome;
  if (entries->empty() && request.kind == Kind::kExact && request.forms != nullptr && request.limit != 0) {
    entries = FormEntries(ctx, store, request, outcome.forms);
    if (!entries) return Fail(std::move(entries.error()));
    if (!outcome.forms.empty()) outcome.term = std::string(utf8::TrimSpace(request.term));
  }
  outcome.hits.reserve(entries->size());
  for (db::Entry& e : *entries) outcome.hits.push_back({std::move(e), {}});
  // Shared entries stand for several sources: fetch each source's text.
  std::vector<const db::Entry*> shared;
  std::vector<std::size_t> hit_of;
  for (std::size_t i = 0; i < outcome.hits.size(); ++i) {
    if (outcome.hits[i].entry.overlap_count <= 1) continue;
    shared.push_back(&outcome.hits[i].entry);
    hit_of.push_back(i);
  }
  db::Store::DuplicateBatch batch = store.DuplicatesForEntries(ctx, request.source_prefix, shared);
  for (std::size_t k = 0; k < batch.failed_at; ++k)
    outcome.hits[hit_of[k]].duplicates = std::move(batch.found[k]);
  if (batch.error) {
    outcome.error = std::move(batch.error);
    outcome.stopped_at = hit_of[batch.failed_at];
    return outcome;
  }
  outcome.stopped_at = outcome.hits.size();
  return outcome;
}

Result<std::vector<std::string>> Groups(const Context& ctx, const db::Store& store) {
  return store.Groups(ctx);
}

}  // namespace quillix::lookup
