/*
 * Joins the release's assets with their metadata records by asset name, renders the result as a
 * listing and turns a user's selector into one asset. FetchReleaseCatalog gets the assets from a
 * first request, which also tells where the metadata lies, and fetches that in a second. The
 * listing and the selector code work just on the vector and map they are given and share no state.
 * IsOfferedArchive decides which assets the listing, the match by archive name and the error text
 * take in.
 */
#include "download/catalog.h"

#include <cstdio>

#include "base/controls.h"
#include "base/json_writer.h"
#include "base/strconv.h"
#include "base/utf8.h"
#include "download/fetch.h"

namespace quillix::download {

Result<ReleaseCatalog> FetchReleaseCatalog(const QxDownloadModule& m, const Context& ctx,
                                           std::string_view release_api) {
  const std::string url(utf8::TrimSpace(release_api));
  if (url.empty()) return Fail("release API URL is empty");
  auto body = HttpGetString(m, ctx, url, "application/vnd.github+json");
  if (!body) return Wrap("fetch latest release", body.error());
  auto listing = ParseReleaseResponse(*body);
  if (!listing) return Fail(listing.error());

  ReleaseCatalog catalog{.assets = std::move(listing->assets)};
  // Listing and choosing by archive name need just the assets, so an error from this second
  // request is dropped instead of failing the catalog.
  if (!listing->metadata_url.empty()) {
    if (auto metadata = FetchReleaseMetadata(m, ctx, listing->metadata_url))
      catalog.metadata = std::move(*metadata);
  }
  return catalog;
}

Result<MetadataMap> FetchReleaseMetadata(const QxDownloadModule& m, const Context& ctx,
                                         const std::string& url) {
  auto body = HttpGetString(m, ctx, url, "application/json");
  if (!body) return Fail(body.error());
  return ParseReleaseMetadata(*body);
}

namespace {

struct Row {
  // Points into the caller's assets vector, which must stay alive and unchanged while the rows are
  // used.
  const ReleaseAsset* asset;
  ReleaseMetadata meta;
};

std::vector<Row> Rows(const std::vector<ReleaseAsset>& assets, const MetadataMap& metadata) {
  std::vector<Row> rows;
  for (const auto& a : assets) {
    if (!IsOfferedArchive(a.name)) continue;
    const auto it = metadata.find(a.name);
    rows.push_back({&a, it == metadata.end() ? ReleaseMetadata{} : it->second});
  }
  return rows;
}

// A key is left out when its value is empty or zero, so a row without metadata holds just "asset"
// and, when known, "size_bytes".
std::string JsonListing(const std::vector<Row>& rows) {
  std::string out;
  JsonWriter w(out, {.indent = "  ", .escape_html = false});
  w.BeginObject();
  w.Key("dictionaries");
  w.BeginArray();
  for (const auto& r : rows) {
    w.BeginObject();
    w.Key("asset");
    w.String(r.asset->name);
    if (!r.meta.source_dict.empty()) w.Key("source_dict"), w.String(r.meta.source_dict);
    if (!r.meta.direction.empty()) w.Key("direction"), w.String(r.meta.direction);
    if (r.meta.word_count != 0) w.Key("word_count"), w.Int(r.meta.word_count);
    if (r.asset->size_bytes != 0) w.Key("size_bytes"), w.Int(r.asset->size_bytes);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return out + "\n";
}

std::string TextListing(const std::vector<Row>& rows) {
  std::string out = "Downloadable dictionaries (" + std::to_string(rows.size()) + ")\n";
  for (const auto& r : rows) {
    std::string line = "- " + r.asset->name;
    if (!r.meta.source_dict.empty()) line += " | source_dict=" + r.meta.source_dict;
    if (!r.meta.direction.empty()) line += " | " + r.meta.direction;
    if (r.meta.word_count > 0) line += " | word_count=" + std::to_string(r.meta.word_count);
    // Names and descriptions come from the server, so each line is cleaned before its line feed is
    // added; cleaning afterwards would expose that line feed to the filter too.
    out += controls::TerminalSafe(line, controls::Keep::kNothing) + "\n";
  }
  return out;
}

}  // namespace

bool IsOfferedArchive(std::string_view name) {
  const std::string lower = utf8::ToLower(name);
  return lower.ends_with(".zip") && lower != "dictionary_fts5.zip";
}

std::string CatalogListing(const std::vector<ReleaseAsset>& assets, const MetadataMap& metadata,
                           ListingFormat format) {
  const auto rows = Rows(assets, metadata);
  return format == ListingFormat::kJson ? JsonListing(rows) : TextListing(rows);
}

Status PrintReleaseCatalog(const std::vector<ReleaseAsset>& assets, const MetadataMap& metadata,
                           ListingFormat format) {
  const std::string text = CatalogListing(assets, metadata, format);
  // Standard output is buffered, so a full fwrite count does not prove that the text got out; a
  // failure may show up just at the flush.
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!written && format == ListingFormat::kJson) return Fail("write /dev/stdout: " + ErrnoText(errno));
  return {};
}

namespace {

// Expects `key` in lower case already. With "En-De.ZIP" in the release, both "en-de.zip" and
// "en-de" match; the first match in vector order wins, and nullptr means none. The cut of 4 cannot
// underflow, because an offered name in lower case ends in ".zip".
const ReleaseAsset* ByArchiveName(const std::vector<ReleaseAsset>& assets, const std::string& key) {
  for (const auto& a : assets) {
    if (!IsOfferedArchive(a.name)) continue;
    const std::string lower = utf8::ToLower(a.name);
    if (lower == key || std::string_view(lower).substr(0, lower.size() - 4) == key) return &a;
  }
  return nullptr;
}

// What a selector may name, for the error of one that names nothing: each
// offered archive without ".zip", with its source_dict when that differs,
// the first kMaxOffered of them.
std::string OfferedNames(const std::vector<ReleaseAsset>& assets, const MetadataMap& metadata) {
  constexpr std::size_t kMaxOffered = 20;
  std::string names;
  std::size_t offered = 0;
  for (const auto& a : assets) {
    // The count goes on past the limit, which the "more" text below relies on: with 23 offered
    // archives, 20 are named and "and 3 more" follows. Other assets are not counted, as the first
    // test skips the increment.
    if (!IsOfferedArchive(a.name) || ++offered > kMaxOffered) continue;
    std::string name = QuoteCut(std::string_view(a.name).substr(0, a.name.size() - 4));
    const auto it = metadata.find(a.name);
    if (it != metadata.end() && utf8::ToLower(it->second.source_dict) + ".zip" != utf8::ToLower(a.name))
      name += " (source_dict " + QuoteCut(it->second.source_dict) + ")";
    names += (names.empty() ? "" : ", ") + name;
  }
  if (offered == 0) return "the release offers no dictionary";
  if (offered > kMaxOffered) names += ", and " + std::to_string(offered - kMaxOffered) + " more";
  return "the release offers " + names;
}

}  // namespace

// An empty selector is refused first because it would equal the empty source_dict of a record
// without one. Archive names are tried before source_dict, so an archive wins over a record of
// another asset that carries the same text. The pair holds copies and does not depend on the
// catalog afterwards.
Result<std::pair<ReleaseAsset, ReleaseMetadata>> ResolveReleaseAsset(const std::vector<ReleaseAsset>& assets,
                                                                     const MetadataMap& metadata,
                                                                     std::string_view selector) {
  if (selector.empty()) return Fail("empty selector");
  const std::string key = utf8::ToLower(utf8::TrimSpace(selector));
  if (const ReleaseAsset* a = ByArchiveName(assets, key)) {
    const auto it = metadata.find(a->name);
    return std::pair{*a, it == metadata.end() ? ReleaseMetadata{} : it->second};
  }
  const std::string folded = utf8::ToLower(selector);
  for (const auto& [asset_name, record] : metadata) {
    if (utf8::ToLower(record.source_dict) != folded) continue;
    // A record may describe an asset that the release does not list; the search then goes on with
    // the next record of the same source_dict.
    for (const auto& a : assets) {
      if (a.name == asset_name) return std::pair{a, record};
    }
  }
  return Fail("no downloadable asset matches " + Quote(selector) + "; " + OfferedNames(assets, metadata));
}

}  // namespace quillix::download
