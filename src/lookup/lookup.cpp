#include "lookup/lookup.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "db/headword.h"
#include "lookup/dictionary_forms.h"
#include "lookup/keyboard_slips.h"
#include "lookup/normalize.h"
#include "lookup/query_bounds.h"
#include "lookup/typed_prefix.h"
#include "lookup/typed_terms.h"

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
  // An error also returns here, so only a successful but empty result leads to the second lookup.
  if (!entries || !entries->empty()) return entries;
  auto normal = NormalizedTerm(r.kind, utf8::TrimSpace(r.term));
  if (!normal) return entries;
  Request again = r;
  again.term = std::move(*normal);
  return Entries(ctx, store, again);
}

// The entries of the term's dictionary forms, reading by reading and word
// by word in the order they come, each word once, within the limit;
// `outcome` gets the readings and the words that have entries.
Status FormEntries(const Context& ctx, const db::Store& store, const Request& r, std::string_view trimmed,
                   std::vector<db::Entry>& found, Outcome& outcome) {
  const std::string term = db::NormalizedHeadword(trimmed).value_or(std::string(trimmed));
  auto readings = HeldReadings(ctx, store, *r.forms, r.group, term, r.forms_wait, r.source_prefix);
  if (!readings) return Fail(std::move(readings.error()));
  for (HeldReading& reading : *readings) {
    for (const std::string& form : reading) {
      if (r.limit > 0 && found.size() >= static_cast<std::size_t>(r.limit)) break;
      if (std::ranges::find(outcome.forms, form) != outcome.forms.end()) continue;
      const std::int64_t left = r.limit > 0 ? r.limit - static_cast<std::int64_t>(found.size()) : r.limit;
      auto entries = store.Exact(ctx, r.group, form, left, r.source_prefix);
      if (!entries) return Fail(std::move(entries.error()));
      if (entries->empty()) continue;
      outcome.forms.push_back(form);
      for (db::Entry& e : *entries) found.push_back(std::move(e));
    }
    // A reading is shown whole or not at all; the limit may cut its last.
    if (std::ranges::all_of(reading, [&](const std::string& w) {
          return std::ranges::find(outcome.forms, w) != outcome.forms.end();
        }))
      outcome.readings.push_back(std::move(reading));
  }
  return {};
}

// The entries of the lookup, and for an exact one that finds none those of
// the term's dictionary forms (named in `outcome`).
Result<std::vector<db::Entry>> TermEntries(const Context& ctx, const db::Store& store, const Request& request,
                                           Outcome& outcome) {
  auto entries = EntriesForgiving(ctx, store, request);
  if (!entries) return Fail(std::move(entries.error()));
  if (entries->empty() && request.kind == Kind::kExact && request.limit != 0) {
    const std::string_view trimmed = utf8::TrimSpace(request.term);
    // A word copied with the punctuation around it.
    const std::optional<std::string> bare = WithoutPunctuation(trimmed);
    if (bare) {
      Request again = request;
      again.term = *bare;
      entries = EntriesForgiving(ctx, store, again);
      if (!entries) return Fail(std::move(entries.error()));
      if (!entries->empty()) {
        const std::string form = db::NormalizedHeadword(*bare).value_or(*bare);
        outcome.forms = {form};
        outcome.readings = {{form}};
      }
    }
    if (entries->empty() && request.forms != nullptr)
      if (Status st = FormEntries(ctx, store, request, bare ? *bare : trimmed, *entries, outcome); !st)
        return Fail(std::move(st.error()));
    if (!outcome.forms.empty()) outcome.term = std::string(trimmed);
  }
  return entries;
}

// Adds to `entries` (those of the term as it is) what the term's typing
// stands for: an exact miss tries the terms of typed_terms.h as they are,
// then the one of the other layout through the whole lookup (its forms),
// then the keyboard slips; a prefix lookup short of its
// limit takes the matches of typed_prefix.h.
Status AddTypedEntries(const Context& ctx, const db::Store& store, const Request& r,
                       std::vector<db::Entry>& entries, Outcome& outcome) {
  const std::string_view trimmed = utf8::TrimSpace(r.term);
  const auto room = [&] { return r.limit < 0 || entries.size() < static_cast<std::size_t>(r.limit); };
  const auto left = [&] {
    return r.limit < 0 ? r.limit : r.limit - static_cast<std::int64_t>(entries.size());
  };
  if (r.limit == 0 || !room()) return {};
  if (r.kind == Kind::kPrefix) {
    const std::string term = db::NormalizedHeadword(trimmed).value_or(std::string(trimmed));
    auto more = TypedPrefixEntries(ctx, store, r.group, term, left(), r.source_prefix, entries);
    if (!more) return Fail(std::move(more.error()));
    for (db::Entry& e : *more) entries.push_back(std::move(e));
    return {};
  }
  if (r.kind != Kind::kExact || !entries.empty()) return {};
  // Each term as it is first, the readings in order; then the terms of the
  // other layout with their dictionary forms, which may load the language
  // data.
  const std::vector<TypedTerm> typed_terms = TypedTerms(r.group, trimmed);
  for (const bool with_forms : {false, true}) {
    if (with_forms && (r.forms == nullptr || !entries.empty())) break;
    for (const TypedTerm& typed : typed_terms) {
      if (!room()) break;
      if (with_forms && !typed.whole_lookup) continue;
      Request again = r;
      again.term = typed.term;
      again.limit = left();
      if (!with_forms) again.forms = nullptr;
      Outcome inner;
      auto found = TermEntries(ctx, store, again, inner);
      if (!found) return Fail(std::move(found.error()));
      if (found->empty()) continue;
      outcome.term = std::string(trimmed);
      outcome.typed = typed.how;
      if (inner.forms.empty()) {
        inner.forms.push_back(again.term);
        inner.readings.push_back({again.term});
      }
      for (std::string& f : inner.forms) outcome.forms.push_back(std::move(f));
      for (std::vector<std::string>& reading : inner.readings) outcome.readings.push_back(std::move(reading));
      for (db::Entry& e : *found) entries.push_back(std::move(e));
      if (typed.whole_lookup) break;  // the other layout explains every key
    }
  }
  // A slip of the keyboard inside an inflected word hides its forms.
  for (std::string& slip : entries.empty() && r.forms ? KeyboardSlips(trimmed) : std::vector<std::string>{}) {
    Request again = r;
    again.term = std::move(slip);
    Outcome inner;
    auto found = TermEntries(ctx, store, again, inner);
    if (!found) return Fail(std::move(found.error()));
    if (found->empty()) continue;
    outcome.term = std::string(trimmed);
    outcome.typed = "read as " + again.term;
    if (inner.forms.empty()) {
      inner.forms.push_back(again.term);
      inner.readings.push_back({again.term});
    }
    outcome.forms = std::move(inner.forms);
    outcome.readings = std::move(inner.readings);
    entries = std::move(*found);
    break;
  }
  return {};
}

}  // namespace

Result<Outcome> Find(const Context& ctx, const db::Store& store, const Request& request) {
  Outcome outcome;
  auto entries = TermEntries(ctx, store, request, outcome);
  if (!entries) return Fail(std::move(entries.error()));
  if (request.typing)
    if (Status st = AddTypedEntries(ctx, store, request, *entries, outcome); !st)
      return Fail(std::move(st.error()));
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
