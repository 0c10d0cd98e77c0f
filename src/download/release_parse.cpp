#include "download/release_parse.h"

#include <nlohmann/json.hpp>

namespace quillix::download {

namespace {

// Decodes a document that must be a JSON object; the literal null gives an
// empty object.
Result<nlohmann::json> DecodeObject(std::string_view body) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    std::string_view what = e.what();
    // "[json.exception.parse_error.101] parse error at ..." without the tag.
    if (const auto close = what.find("] "); !what.empty() && what[0] == '[' && close != what.npos) {
      what.remove_prefix(close + 2);
    }
    return Fail(std::string(what));
  }
  if (doc.is_null()) return nlohmann::json::object();
  if (!doc.is_object()) return Fail(std::string("cannot decode a JSON ") + doc.type_name() + " as an object");
  return doc;
}

}  // namespace

Result<ReleaseListing> ParseReleaseResponse(std::string_view body) {
  auto doc = DecodeObject(body);
  if (!doc) return Wrap("decode latest release response", doc.error());
  auto listing = ReadReleaseAssets(*doc);
  if (!listing) return Fail("release response has no assets list");
  return std::move(*listing);
}

Result<MetadataMap> ParseReleaseMetadata(std::string_view body) {
  auto doc = DecodeObject(body);
  if (!doc) return Fail(doc.error());
  auto records = ReadMetadataRecords(*doc);
  if (!records) return Fail("metadata.json has no dictionaries array");
  return std::move(*records);
}

}  // namespace quillix::download
