#include "download/release_parse.h"

#include <initializer_list>
#include <nlohmann/json.hpp>

namespace quillix::download {

namespace {

// The part of a document that is read: one list under a top-level key, and
// of each object in it, some members.
struct Wanted {
  std::string_view list;
  std::initializer_list<std::string_view> members;
};

// Keeps, while parsing, only what `wanted` names (depth 1: the top-level
// keys; 2: the list's elements; 3: their members), and of the members only
// scalars, which are all that is read as text or numbers. A GitHub release
// description carries far more than its assets' names and addresses, and a
// full tree of it costs some twenty-five times its size.
bool KeepWanted(const Wanted& wanted, int depth, nlohmann::json::parse_event_t event,
                const nlohmann::json& parsed) {
  using Event = nlohmann::json::parse_event_t;
  switch (depth) {
    case 0:
    case 1:
      return event != Event::key || parsed.get_ref<const std::string&>() == wanted.list;
    case 2:
      return event == Event::object_start || event == Event::object_end || event == Event::array_end;
    case 3:
      if (event == Event::key) {
        const auto& key = parsed.get_ref<const std::string&>();
        for (const std::string_view m : wanted.members)
          if (key == m) return true;
        return false;
      }
      return event == Event::value;
    default:
      return false;
  }
}

// Decodes a document that must be a JSON object, keeping what `wanted`
// names; the literal null gives an empty object.
Result<nlohmann::json> DecodeObject(std::string_view body, const Wanted& wanted) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(
        body, [&wanted](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
          return KeepWanted(wanted, depth, event, parsed);
        });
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
  auto doc = DecodeObject(body, {"assets", {"name", "browser_download_url", "size", "digest"}});
  if (!doc) return Wrap("decode latest release response", doc.error());
  auto listing = ReadReleaseAssets(*doc);
  if (!listing) return Fail("release response has no assets list");
  return std::move(*listing);
}

Result<MetadataMap> ParseReleaseMetadata(std::string_view body) {
  auto doc = DecodeObject(
      body, {"dictionaries", {"source_dict", "asset_name", "word_count", "direction", "description"}});
  if (!doc) return Fail(doc.error());
  auto records = ReadMetadataRecords(*doc);
  if (!records) return Fail("metadata.json has no dictionaries array");
  return std::move(*records);
}

}  // namespace quillix::download
