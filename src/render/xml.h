// The XML documents of the console: one element per line, indented by two
// spaces per level, without declaration or trailing newline.
#pragma once

#include <string>
#include <vector>

#include "base/xml_writer.h"
#include "lookup/suggest.h"
#include "render/records.h"

namespace quillix::render {

// <result> of one record.
void AppendEntryXml(XmlWriter& w, const EntryOut& e);

// <results> with one <result> per record.
void AppendPayloadXml(std::string& out, const std::vector<EntryOut>& records);

// <groups> with one <group> per group id.
void AppendGroupsXml(std::string& out, const std::vector<std::string>& groups);

// <suggestions> with one <suggestion> each.
void AppendSuggestionsXml(const std::vector<lookup::Suggestion>& suggestions, std::string& out);

}  // namespace quillix::render
