/*
 * Streams records, group ids and suggestions as nested elements through an XmlWriter set up over
 * the caller's string. End takes no name, so each Start is paired with its own End, innermost
 * first.
 */
#include "render/xml.h"

#include "base/xml_writer.h"

namespace quillix::render {

void AppendEntryXml(XmlWriter& w, const EntryOut& e) {
  w.Start("result");
  w.TextElement("group", e.group);
  w.TextElement("headword", e.headword);
  w.TextElement("source_dict", e.source_dict);
  w.TextElement("overlap_count", std::to_string(e.overlap_count));
  w.TextElement("definition", e.definition);
  // A record without duplicates gets no duplicates element at all, rather than an empty one.
  if (!e.duplicates.empty()) {
    w.Start("duplicates");
    for (const DuplicateOut& d : e.duplicates) {
      w.Start("duplicate");
      w.TextElement("source_dict", d.source_dict);
      w.TextElement("definition", d.definition);
      w.End();
    }
    w.End();
  }
  w.End();
}

void AppendPayloadXml(std::string& out, const std::vector<EntryOut>& records) {
  XmlWriter w(out);
  w.Start("results");
  // Every record goes through the one writer, so its result element nests inside the results
  // element still open here.
  for (const EntryOut& e : records) AppendEntryXml(w, e);
  w.End();
}

void AppendGroupsXml(std::string& out, const std::vector<std::string>& groups) {
  XmlWriter w(out);
  w.Start("groups");
  for (const auto& g : groups) w.TextElement("group", g);
  w.End();
}

void AppendSuggestionsXml(const std::vector<lookup::Suggestion>& suggestions, std::string& out) {
  XmlWriter w(out);
  w.Start("suggestions");
  for (const lookup::Suggestion& s : suggestions) {
    w.Start("suggestion");
    w.TextElement("headword", s.headword);
    w.TextElement("distance", std::to_string(s.distance));
    w.TextElement("overlap_count", std::to_string(s.overlap_count));
    // Written as the word true or false, where std::to_string would give 1 or 0.
    w.TextElement("form", s.form ? "true" : "false");
    w.End();
  }
  w.End();
}

}  // namespace quillix::render
