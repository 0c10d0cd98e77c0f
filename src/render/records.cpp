/*
 * Turns lookup hits into plain records and writes these as JSON or XML. Definitions are formatted
 * once, while the records are built, so both writers only copy finished strings. The two documents
 * carry the same members in the same order, and a change to one needs the matching change to the
 * other.
 */
#include "render/records.h"

#include "layout/layout.h"
#include "render/xml_writer.h"

namespace quillix::render {

namespace {

// Formats the duplicates with the options of their main entry, so that control characters are
// treated alike in both.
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
    // The values are matched to the fields of EntryOut by position, so reordering the two string
    // fields there would swap data without a compile error.
    records.push_back({e.group, e.headword, e.source_dict, e.overlap_count,
                       layout::FormatDefinition(e.definition, form), ToDuplicateOut(h.duplicates, form)});
  }
  return records;
}

void AppendEntryJson(JsonWriter& w, const EntryOut& e) {
  w.BeginObject();
  w.Key("group");
  w.String(e.group);
  w.Key("headword");
  w.String(e.headword);
  w.Key("source_dict");
  w.String(e.source_dict);
  w.Key("overlap_count");
  w.Int(e.overlap_count);
  w.Key("definition");
  w.String(e.definition);
  // An entry without duplicates has no such member at all, rather than an empty array; readers
  // must allow for its absence.
  if (!e.duplicates.empty()) {
    w.Key("duplicates");
    w.BeginArray();
    for (const DuplicateOut& d : e.duplicates) {
      w.BeginObject();
      w.Key("source_dict");
      w.String(d.source_dict);
      w.Key("definition");
      w.String(d.definition);
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
}

// With no records the loop writes nothing between BeginArray and EndArray, which leaves "results"
// as an empty array.
void AppendPayloadJson(std::string& out, const std::vector<EntryOut>& records, const JsonOptions& opts) {
  JsonWriter w(out, opts);
  w.BeginObject();
  w.Key("results");
  w.BeginArray();
  for (const EntryOut& e : records) AppendEntryJson(w, e);
  w.EndArray();
  w.EndObject();
}

void AppendPayloadXml(std::string& out, const std::vector<EntryOut>& records) {
  XmlWriter w(out);
  w.Start("results");
  for (const EntryOut& e : records) {
    w.Start("result");
    w.TextElement("group", e.group);
    w.TextElement("headword", e.headword);
    w.TextElement("source_dict", e.source_dict);
    // XML carries the count as text, where JSON has a number.
    w.TextElement("overlap_count", std::to_string(e.overlap_count));
    w.TextElement("definition", e.definition);
    if (!e.duplicates.empty()) {
      w.Start("duplicates");
      for (const DuplicateOut& d : e.duplicates) {
        w.Start("duplicate");
        w.TextElement("source_dict", d.source_dict);
        w.TextElement("definition", d.definition);
        // End takes no name, so every Start must be matched by one End in nesting order.
        w.End();
      }
      w.End();
    }
    w.End();
  }
  w.End();
}

}  // namespace quillix::render
