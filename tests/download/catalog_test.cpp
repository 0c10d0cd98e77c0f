/*
 * Checks how a release's assets, together with metadata keyed by asset name, become a text or JSON
 * listing, and how a selector picks one asset from them. The shared kAssets and kMeta are
 * constant, so the tests do not depend on each other's order. The spelling and position of their
 * entries decide the expected results, so a change to one entry can alter the listings, the
 * resolver table and the list of offered names in its errors.
 */
#include "download/catalog.h"

#include <gtest/gtest.h>

namespace quillix::download {
namespace {

// Only name and size vary. The second field is derived from the name and the last stays empty.
std::vector<ReleaseAsset> Assets(std::initializer_list<std::pair<const char*, std::int64_t>> items) {
  std::vector<ReleaseAsset> out;
  for (const auto& [name, size] : items) out.push_back({name, std::string("u/") + name, size, ""});
  return out;
}

// Names stand in byte order, uppercase first, and the listings keep that order. Four of the eight
// are listed: .zip counts in either case, while the FTS5 archive and the three names with other
// endings drop out.
const std::vector<ReleaseAsset> kAssets = Assets({{"ABC.ZIP", 0},
                                                  {"DICTIONARY_FTS5.ZIP", 9},
                                                  {"Xyz.zip", 0},
                                                  {"abc.zip", 2048},
                                                  {"metadata.json", 5},
                                                  {"notes.txt", 1},
                                                  {"other.zip", 7},
                                                  {"weird.bin", 0}});

// Listing lookups use the exact name: "Other.zip" gives nothing to other.zip, and abc.zip's entry
// does not reach ABC.ZIP.
const MetadataMap kMeta = {
    {"abc.zip", {"Lingoes <&>", "ko-en", 3, "never shown"}},
    {"Other.zip", {"case-mismatch", "", 0, ""}},
    {"weird.bin", {"Weird-Source", "", 0, ""}},
    {"dictionary_fts5.zip", {"fts", "", 0, ""}},
};

TEST(CatalogListing, TextForm) {
  // The heading counts the listed archives, not all eight assets. Sizes do not appear in this
  // form, though abc.zip has one.
  const std::string want =
      "Downloadable dictionaries (4)\n"
      "- ABC.ZIP\n"
      "- Xyz.zip\n"
      "- abc.zip | source_dict=Lingoes <&> | ko-en | word_count=3\n"
      "- other.zip\n";
  EXPECT_EQ(CatalogListing(kAssets, kMeta, ListingFormat::kText), want);
  EXPECT_EQ(CatalogListing({}, {}, ListingFormat::kText), "Downloadable dictionaries (0)\n");
}

TEST(CatalogListing, JsonLeavesOutEmptyFields) {
  // A zero size or count leaves its key out, and "<&>" is written without escapes.
  EXPECT_EQ(CatalogListing(kAssets, kMeta, ListingFormat::kJson), R"({
  "dictionaries": [
    {
      "asset": "ABC.ZIP"
    },
    {
      "asset": "Xyz.zip"
    },
    {
      "asset": "abc.zip",
      "source_dict": "Lingoes <&>",
      "direction": "ko-en",
      "word_count": 3,
      "size_bytes": 2048
    },
    {
      "asset": "other.zip",
      "size_bytes": 7
    }
  ]
}
)");
  EXPECT_EQ(CatalogListing({}, {}, ListingFormat::kJson), "{\n  \"dictionaries\": []\n}\n");
}

TEST(CatalogListing, ControlCharactersFromTheServerAreNeutralised) {
  // The escape and bell characters each become one U+FFFD; the printable "]0;owned" between them
  // stays.
  const auto assets = Assets({{"evil\x1b]0;owned\x07.zip", 0}});
  EXPECT_EQ(CatalogListing(assets, {}, ListingFormat::kText),
            "Downloadable dictionaries (1)\n- evil\uFFFD]0;owned\uFFFD.zip\n");
}

TEST(ResolveReleaseAsset, ArchiveNamesThenSourceDicts) {
  struct Case {
    std::vector<ReleaseAsset> assets;
    std::string selector;
    std::string want;  // asset name, or the error
    std::string want_source = "";
  };
  // With a single asset, case folding alone decides the match.
  const auto lower_only = Assets({{"abc.zip", 0}});
  // A selector that names nothing: what the release offers follows.
  const std::string offered =
      "; the release offers \"ABC\", \"Xyz\", \"abc\" (source_dict \"Lingoes <&>\"), \"other\"";
  const auto upper_only = Assets({{"ABC.ZIP", 0}});
  // Archive names are tried first, ignoring case and with or without .zip, then source_dict
  // values, also ignoring case. So "abc" in kAssets takes ABC.ZIP, while "lingoes <&>" falls
  // through to abc.zip.
  const std::vector<Case> cases = {
      {lower_only, "abc.ZIP", "abc.zip", "Lingoes <&>"},
      {lower_only, "abc", "abc.zip", "Lingoes <&>"},
      {lower_only, "ABC", "abc.zip", "Lingoes <&>"},
      {upper_only, "abc.zip", "ABC.ZIP"},
      {kAssets, "abc", "ABC.ZIP"},  // first in list order
      {kAssets, "lingoes <&>", "abc.zip", "Lingoes <&>"},
      {kAssets, "WEIRD-source", "weird.bin", "Weird-Source"},  // the second pass offers any asset
      {kAssets, "case-mismatch", "no downloadable asset matches \"case-mismatch\"" + offered},
      {kAssets, "dictionary_fts5", "no downloadable asset matches \"dictionary_fts5\"" + offered},
      {kAssets, "fts",
       "no downloadable asset matches \"fts\"" + offered},  // no asset carries that exact name
      {kAssets, "notes", "no downloadable asset matches \"notes\"" + offered},
      {{}, "x\"y", "no downloadable asset matches \"x\\\"y\"; the release offers no dictionary"},
      {kAssets, "", "empty selector"},
  };
  for (const auto& c : cases) {
    auto r = ResolveReleaseAsset(c.assets, kMeta, c.selector);
    // Name and error message share one string, so a single column of the table covers both
    // outcomes.
    const std::string got = r ? r->first.name : r.error().message();
    EXPECT_EQ(got, c.want) << c.selector;
    if (r) {
      EXPECT_EQ(r->second.source_dict, c.want_source) << c.selector;
    }
  }
}

}  // namespace
}  // namespace quillix::download
