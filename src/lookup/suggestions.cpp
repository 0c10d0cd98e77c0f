/*
 * Gathers suggestions for a term in stages, from the surest reading to the loosest: what the
 * typing stood for and its dictionary forms, headwords by initial consonants, held readings,
 * keyboard slips, and last the near misses. The stages share one output list, whose order is the
 * order of the answer, so moving a stage changes the ranking. A normalised headword already listed
 * is skipped when a later stage finds it again. The first failing lookup ends the whole call with
 * its error.
 */
#include <algorithm>

#include "base/utf8.h"
#include "db/headword.h"
#include "lookup/dictionary_forms.h"
#include "lookup/hangul.h"
#include "lookup/keyboard_slips.h"
#include "lookup/near_misses.h"
#include "lookup/normalize.h"
#include "lookup/suggest.h"
#include "lookup/typed_prefix.h"
#include "lookup/typed_terms.h"

namespace quillix::lookup {

Result<std::vector<Suggestion>> Suggest(const Context& ctx, const db::Store& store,
                                        const SuggestRequest& request) {
  std::vector<Suggestion> out;
  if (request.limit <= 0) return out;
  const auto limit = static_cast<std::size_t>(request.limit);
  // A word copied with the punctuation around it is suggested for as the word.
  const std::optional<std::string> bare = WithoutPunctuation(utf8::TrimSpace(request.term));
  // The view points into `bare` when punctuation was cut, so `bare` has to live as long as
  // `trimmed`.
  const std::string_view trimmed = bare ? std::string_view(*bare) : utf8::TrimSpace(request.term);
  const std::optional<std::string> term = db::NormalizedHeadword(trimmed);
  // A term that cannot be normalised gives an empty list, not an error.
  if (trimmed.empty() || !term) return out;
  // Adds the headword `h` when it has an entry and is not there yet; true
  // once the list is full.
  // (A reading of how the term was typed is no edit of it: distance 0.)
  const auto add = [&](const std::string& h, bool form, bool typed = false) -> Result<bool> {
    for (const Suggestion& s : out)
      if (s.normalized_headword == h) return false;
    // One entry is enough, as it supplies the shown headword and the overlap count. The source
    // prefix applies here, so a candidate without an entry under it is left out.
    auto best = store.Exact(ctx, request.group, h, 1, request.source_prefix);
    if (!best) return Fail(std::move(best.error()));
    if (best->empty()) return false;
    db::Entry& e = best->front();
    out.push_back({.headword = std::move(e.headword),
                   .normalized_headword = std::move(e.normalized_headword),
                   .distance = typed ? 0 : EditDistance(*term, h),
                   .overlap_count = e.overlap_count,
                   .form = form});
    return out.size() == limit;
  };
  if (request.forms != nullptr) {
    // What the term was typed for (typed_terms.h) first, then its forms;
    // without forms, those of its keyboard slips.
    for (const TypedTerm& typed : TypedTerms(request.group, trimmed)) {
      std::vector<std::string> tries = {typed.term};
      if (typed.whole_lookup) {
        const std::string normal = db::NormalizedHeadword(typed.term).value_or(typed.term);
        tries = DictionaryForms(*request.forms, request.group, normal, request.wait);
        tries.insert(tries.begin(), normal);
      }
      for (const std::string& t : tries) {
        // The first try is the typed term itself, which gets distance 0; the ones after it are its
        // forms and carry their real edit distance.
        const bool form = typed.whole_lookup && t != tries.front();
        auto full = add(t, form, !form);
        if (!full) return Fail(std::move(full.error()));
        if (*full) return out;
      }
    }
    // A term of lone consonants stands for the headwords of those initial
    // consonants.
    if (LoneConsonants(*term)) {
      // The list is not full here, so the limit passed is at least 1; TypedPrefixEntries would
      // take 0 as a request for nothing.
      auto matches =
          TypedPrefixEntries(ctx, store, request.group, *term, static_cast<std::int64_t>(limit - out.size()),
                             request.source_prefix, {});
      if (!matches) return Fail(std::move(matches.error()));
      for (db::Entry& e : *matches) {
        if (out.size() == limit) return out;
        const auto same = [&](const Suggestion& s) { return s.normalized_headword == e.normalized_headword; };
        if (std::any_of(out.begin(), out.end(), same)) continue;
        out.push_back({.headword = std::move(e.headword),
                       .normalized_headword = std::move(e.normalized_headword),
                       .distance = 0,
                       .overlap_count = e.overlap_count,
                       .form = false});
      }
    }
    const std::size_t before = out.size();
    auto readings =
        HeldReadings(ctx, store, *request.forms, request.group, *term, request.wait, request.source_prefix);
    if (!readings) return Fail(std::move(readings.error()));
    for (const HeldReading& reading : *readings) {
      for (const std::string& form : reading) {
        auto full = add(form, true);
        if (!full) return Fail(std::move(full.error()));
        if (*full) return out;
      }
    }
    // Slips are tried only when the held readings added nothing. Hits from the earlier stages do
    // not count, since `before` was taken after them.
    for (const std::string& slip : out.size() == before ? KeyboardSlips(*term) : std::vector<std::string>{}) {
      std::vector<std::string> tries = DictionaryForms(*request.forms, request.group, slip, request.wait);
      tries.insert(tries.begin(), slip);
      const std::size_t had = out.size();
      for (const std::string& t : tries) {
        auto full = add(t, t != slip);
        if (!full) return Fail(std::move(full.error()));
        if (*full) return out;
      }
      // The first slip that adds a headword settles it. A slip whose headwords were all listed
      // already adds none, and the next one is tried.
      if (out.size() > had) break;
    }
  }
  const std::size_t forms = out.size();
  // The full limit is asked for, as some near misses may repeat what is listed: with a limit of 5
  // and 2 listed, at most 2 of 5 repeat, which leaves the 3 needed.
  auto near = NearMisses(ctx, store, request.group, *term, static_cast<std::int64_t>(limit),
                         request.source_prefix, request.headwords, nullptr);
  if (!near) return Fail(std::move(near.error()));
  for (Suggestion& s : *near) {
    if (out.size() == limit) break;
    const auto same = [&](const Suggestion& f) { return f.normalized_headword == s.normalized_headword; };
    // Comparing with the first `forms` suggestions is enough, because near misses are distinct
    // among themselves.
    if (std::any_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(forms), same)) continue;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace quillix::lookup
