/*
 * Turns lookup hits into records that own their strings, so they stay usable after the hits are
 * gone. Definitions of entries and of their duplicates pass through the layout step with the same
 * options.
 */
#include "render/records.h"

#include "layout/layout.h"

namespace quillix::render {

namespace {

// Keeps the order and also a list of one; leaving short lists out is up to the renderers.
std::vector<DuplicateOut> ToDuplicateOut(const std::vector<db::DuplicateEntry>& dups,
                                         const layout::FormatOptions& form) {
  std::vector<DuplicateOut> out;
  out.reserve(dups.size());
  for (const db::DuplicateEntry& d : dups)
    out.push_back({d.source_dict, layout::FormatDefinition(d.definition, form)});
  return out;
}

}  // namespace

std::vector<EntryOut> BuildEntryOutput(std::span<const lookup::Hit> hits, bool replace_controls) {
  const layout::FormatOptions form{.colour = false, .replace_controls = replace_controls};
  std::vector<EntryOut> records;
  records.reserve(hits.size());
  for (const lookup::Hit& h : hits) {
    const db::Entry& e = h.entry;
    // The values follow the member order of EntryOut; most are strings, so a swapped pair would
    // still compile.
    records.push_back({e.group, e.headword, e.source_dict, e.overlap_count,
                       layout::FormatDefinition(e.definition, form), ToDuplicateOut(h.duplicates, form)});
  }
  return records;
}

}  // namespace quillix::render
