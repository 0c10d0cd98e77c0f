// Reading a StarDict dictionary: each .idx entry's data from the .dict,
// turned into the layout's markup, and the .syn synonyms.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"
#include "import/inputs.h"
#include "import/sink.h"
#include "import/stardict_index.h"

namespace quillix::import {

// Reads and parses the .ifo file of `input`.
Result<IfoInfo> ReadIfo(const Input& input);

// The text of one entry's data, whose fields have the types `types` (the
// sametypesequence; when empty, each field starts with its type). Plain
// text (m), phonetics (t, in square brackets), Pango markup (g), XDXF (x)
// and HTML (h) are converted and joined by line breaks; fields of other
// types are left out. False when no field could be used. A field that runs
// past the data fails. Plain text wrapped to `width` (the source's, 0 for
// none) has its paragraphs joined.
Result<bool> StarDictEntryText(std::string_view data, std::string_view types, std::string& out,
                               std::size_t width = 0);

// Every entry and synonym of the dictionary into `sink`. The index must
// hold the ifo's wordcount entries and idxfilesize bytes (else it was cut
// short); offsets beyond the data fail. `scratch_dir` holds the unpacked
// data of a .dict.dz.
Status ReadStarDict(const Input& input, const IfoInfo& ifo, const std::string& scratch_dir, EntrySink& sink,
                    ProgressBar* progress);

}  // namespace quillix::import
