#include "render/json.h"

namespace quillix::render {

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

void AppendPayloadJson(std::string& out, const std::vector<EntryOut>& records, const JsonOptions& opts) {
  JsonWriter w(out, opts);
  w.BeginObject();
  w.Key("results");
  w.BeginArray();
  for (const EntryOut& e : records) AppendEntryJson(w, e);
  w.EndArray();
  w.EndObject();
}

void AppendGroupListJson(std::string& out, const std::vector<std::string>& groups, const JsonOptions& opts) {
  JsonWriter w(out, opts);
  w.BeginArray();
  for (const std::string& g : groups) w.String(g);
  w.EndArray();
}

void AppendGroupsPayloadJson(std::string& out, const std::vector<std::string>& groups,
                             const JsonOptions& opts) {
  JsonWriter w(out, opts);
  w.BeginObject();
  w.Key("groups");
  w.BeginArray();
  for (const std::string& g : groups) w.String(g);
  w.EndArray();
  w.EndObject();
}

void AppendSuggestionsJson(std::string& out, const std::vector<lookup::Suggestion>& suggestions,
                           const JsonOptions& opts) {
  JsonWriter w(out, opts);
  w.BeginObject();
  w.Key("results");
  w.BeginArray();
  for (const lookup::Suggestion& s : suggestions) {
    w.BeginObject();
    w.Key("headword");
    w.String(s.headword);
    w.Key("distance");
    w.Int(s.distance);
    w.Key("overlap_count");
    w.Int(s.overlap_count);
    w.Key("form");
    w.Bool(s.form);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

}  // namespace quillix::render
