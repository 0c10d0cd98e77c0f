#include "render/records.h"

#include "render/layout.h"
#include "render/xml_writer.h"

namespace quillix::render {

namespace {

std::vector<duplicateOut> toDuplicateOut(const std::vector<db::DuplicateEntry>& dups) {
  std::vector<duplicateOut> out;
  out.reserve(dups.size());
  for (const db::DuplicateEntry& d : dups)
    out.push_back({d.SourceDict, formatDefinitionForOutput(d.Definition, false)});
  return out;
}

}  // namespace

Result<std::vector<entryOut>> buildEntryOutput(const Context& ctx, const db::Store& store,
                                               const std::vector<db::Entry>& entries,
                                               std::string_view source_prefix) {
  std::vector<entryOut> records;
  records.reserve(entries.size());
  for (const db::Entry& e : entries) {
    entryOut r{
        e.Group, e.Headword, e.SourceDict, e.OverlapCount, formatDefinitionForOutput(e.Definition, false),
        {}};
    if (e.OverlapCount > 1) {
      auto dups = store.DuplicatesForEntry(ctx, source_prefix, e);
      if (!dups) return Fail(std::move(dups.error()));
      r.Duplicates = toDuplicateOut(*dups);
    }
    records.push_back(std::move(r));
  }
  return records;
}

void WriteEntryJson(JsonWriter& w, const entryOut& e) {
  w.BeginObject();
  w.Key("group");
  w.String(e.Group);
  w.Key("headword");
  w.String(e.Headword);
  w.Key("source_dict");
  w.String(e.SourceDict);
  w.Key("overlap_count");
  w.Int(e.Overlap);
  w.Key("definition");
  w.String(e.Definition);
  if (!e.Duplicates.empty()) {
    w.Key("duplicates");
    w.BeginArray();
    for (const duplicateOut& d : e.Duplicates) {
      w.BeginObject();
      w.Key("source_dict");
      w.String(d.SourceDict);
      w.Key("definition");
      w.String(d.Definition);
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
}

void AppendPayloadJson(std::string& out, const std::vector<entryOut>& records, const JsonOptions& opts) {
  JsonWriter w(out, opts);
  w.BeginObject();
  w.Key("results");
  w.BeginArray();
  for (const entryOut& e : records) WriteEntryJson(w, e);
  w.EndArray();
  w.EndObject();
}

void AppendPayloadXml(std::string& out, const std::vector<entryOut>& records) {
  XmlWriter w(out);
  w.Start("results");
  for (const entryOut& e : records) {
    w.Start("result");
    w.TextElement("group", e.Group);
    w.TextElement("headword", e.Headword);
    w.TextElement("source_dict", e.SourceDict);
    w.TextElement("overlap_count", std::to_string(e.Overlap));
    w.TextElement("definition", e.Definition);
    if (!e.Duplicates.empty()) {
      w.Start("duplicates");
      for (const duplicateOut& d : e.Duplicates) {
        w.Start("duplicate");
        w.TextElement("source_dict", d.SourceDict);
        w.TextElement("definition", d.Definition);
        w.End();
      }
      w.End();
    }
    w.End();
  }
  w.End();
}

}  // namespace quillix::render
