/*
 * Writes groups, lookup entries, suggestions and glosses as JSON, and the JSON Schemas that
 * describe those payloads. Functions taking a string write a whole document through a writer of
 * their own; those taking a JsonWriter add one value to a document the caller has open. The
 * schemas are built from the generic object and array helpers and repeat the member names of the
 * payload functions by hand, so a member added, renamed or made optional must be changed in both
 * places.
 */
#include "render/json.h"

#include <initializer_list>
#include <string_view>
#include <unordered_map>

namespace quillix::render {

// Adds one object where the writer expects a value, so lookup results and gloss entries share the
// same record. EntrySchema describes it.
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
  // The key is left out when there are no duplicates, which is why the schema does not list it as
  // required.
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

// Takes records already built for output; the gloss functions start from raw hits and call
// BuildEntryOutput themselves.
void AppendPayloadJson(std::string& out, const std::vector<EntryOut>& records, const JsonOptions& opts) {
  JsonWriter w(out, opts);
  w.BeginObject();
  w.Key("results");
  w.BeginArray();
  for (const EntryOut& e : records) AppendEntryJson(w, e);
  w.EndArray();
  w.EndObject();
}

// Writes a bare array such as ["en-ko","ko-en"], whereas AppendGroupsPayloadJson wraps the same
// list in an object under groups.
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

// Keeps the order of the suggestions as given. An empty list still gives an object with an empty
// results array.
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

// Builds the entries anew at each call, keeping nothing between words, which suits a text written
// piece by piece. AppendGlossPayloadJson writes the same members with the entries cached, so the
// two must be kept alike.
void AppendGlossWordJson(JsonWriter& w, const lookup::GlossWord& word) {
  w.BeginObject();
  w.Key("surface");
  w.String(word.surface);
  w.Key("forms");
  w.BeginArray();
  for (const std::string& f : word.gloss->forms) w.String(f);
  w.EndArray();
  w.Key("entries");
  w.BeginArray();
  for (const EntryOut& e : BuildEntryOutput(word.gloss->hits)) AppendEntryJson(w, e);
  w.EndArray();
  w.EndObject();
}

void AppendGlossPayloadJson(std::string& out, std::span<const lookup::GlossWord> words,
                            const JsonOptions& opts) {
  // A word that repeats shares its gloss: its entries are laid out and
  // written once, then copied.
  std::unordered_map<const lookup::WordGloss*, std::string> written;
  JsonWriter w(out, opts);
  w.BeginObject();
  w.Key("words");
  w.BeginArray();
  for (const lookup::GlossWord& word : words) {
    // The key is the address of the gloss, not the spelling, so words that point to the same gloss
    // share one text. For three words of which the first and third share a gloss, entries are
    // built twice and written three times.
    auto [it, fresh] = written.try_emplace(word.gloss.get());
    if (fresh) {
      // A second writer fills the cached text as an array of its own, with the options of the
      // outer one. It must be complete before Raw copies it below.
      JsonWriter entries(it->second, opts);
      entries.BeginArray();
      for (const EntryOut& e : BuildEntryOutput(word.gloss->hits)) AppendEntryJson(entries, e);
      entries.EndArray();
    }
    w.BeginObject();
    w.Key("surface");
    w.String(word.surface);
    w.Key("forms");
    w.BeginArray();
    for (const std::string& f : word.gloss->forms) w.String(f);
    w.EndArray();
    w.Key("entries");
    w.Raw(it->second);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

namespace {

struct Member {
  std::string_view name;
  std::string_view type;  // "string", "integer", "boolean"; "" for the members written by `nested`
  // False keeps the member in properties but out of the required list; duplicates is the one
  // member that uses it.
  bool required = true;
};

// {"type": <type>}.
void TypeSchema(JsonWriter& w, std::string_view type) {
  w.BeginObject();
  w.Key("type");
  w.String(type);
  w.EndObject();
}

// {"properties":{...},"required":[...],"type":"object"}; `nested` writes
// the schema of a member whose type is "".
template <typename Nested>
void ObjectSchema(JsonWriter& w, std::initializer_list<Member> members, Nested nested) {
  w.BeginObject();
  w.Key("properties");
  w.BeginObject();
  for (const Member& m : members) {
    w.Key(m.name);
    if (m.type.empty()) {
      // The key is already written, so nested must add exactly one value for it. It receives the
      // name to tell several such members apart.
      nested(w, m.name);
      continue;
    }
    TypeSchema(w, m.type);
  }
  w.EndObject();
  w.Key("required");
  w.BeginArray();
  for (const Member& m : members)
    if (m.required) w.String(m.name);
  w.EndArray();
  w.Key("type");
  w.String("object");
  w.EndObject();
}

// For objects whose members all have a named type. The empty callback writes nothing, so a member
// with type "" would leave its key without a value here.
void ObjectSchema(JsonWriter& w, std::initializer_list<Member> members) {
  ObjectSchema(w, members, [](JsonWriter&, std::string_view) {});
}

// {"items": <item>, "type": "array"}.
template <typename Item>
void ArraySchema(JsonWriter& w, Item item) {
  // item is called once, right after the items key, and must write one complete schema.
  w.BeginObject();
  w.Key("items");
  item(w);
  w.Key("type");
  w.String("array");
  w.EndObject();
}

// The callback can ignore the name because duplicates is the only member with an empty type. Its
// items hold source_dict and definition, as the objects written by AppendEntryJson do.
void EntrySchema(JsonWriter& w) {
  ObjectSchema(w,
               {{"group", "string"},
                {"headword", "string"},
                {"source_dict", "string"},
                {"overlap_count", "integer"},
                {"definition", "string"},
                {"duplicates", "", false}},
               [](JsonWriter& w, std::string_view) {
                 ArraySchema(w, [](JsonWriter& w) {
                   ObjectSchema(w, {{"source_dict", "string"}, {"definition", "string"}});
                 });
               });
}

}  // namespace

void AppendPayloadSchema(JsonWriter& w) {
  ObjectSchema(w, {{"results", ""}}, [](JsonWriter& w, std::string_view) { ArraySchema(w, EntrySchema); });
}

// Describes the object form of AppendGroupsPayloadJson, not the bare array of AppendGroupListJson.
void AppendGroupsPayloadSchema(JsonWriter& w) {
  ObjectSchema(w, {{"groups", ""}}, [](JsonWriter& w, std::string_view) {
    ArraySchema(w, [](JsonWriter& w) { TypeSchema(w, "string"); });
  });
}

void AppendGlossPayloadSchema(JsonWriter& w) {
  ObjectSchema(w, {{"words", ""}}, [](JsonWriter& w, std::string_view) {
    ArraySchema(w, [](JsonWriter& w) {
      ObjectSchema(w, {{"surface", "string"}, {"forms", ""}, {"entries", ""}},
                   [](JsonWriter& w, std::string_view key) {
                     // Two members share this callback: entries holds entry objects, and forms
                     // falls through to an array of strings. A further member of type "" would be
                     // described as strings too unless it gets a branch here.
                     if (key == "entries") return ArraySchema(w, EntrySchema);
                     ArraySchema(w, [](JsonWriter& w) { TypeSchema(w, "string"); });
                   });
    });
  });
}

// The members of a suggestion are all plain values, so the overload without a callback is enough
// for the items.
void AppendSuggestionsSchema(JsonWriter& w) {
  ObjectSchema(w, {{"results", ""}}, [](JsonWriter& w, std::string_view) {
    ArraySchema(w, [](JsonWriter& w) {
      ObjectSchema(w, {{"headword", "string"},
                       {"distance", "integer"},
                       {"overlap_count", "integer"},
                       {"form", "boolean"}});
    });
  });
}

}  // namespace quillix::render
