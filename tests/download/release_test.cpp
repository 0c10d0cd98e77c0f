/*
 * Pins down how JSON about a release becomes asset listings and dictionary records, in two layers.
 * The first tests fix how one member is read as text or as a whole number, where an absent or
 * unsuitable value gives an empty string or 0 instead of an error. The later tests give whole
 * documents to the two parsers: unusable elements of a list are dropped one by one, while a
 * document without the expected list fails with an exact message.
 */
#include "download/release.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quillix::download {
namespace {

TEST(JsonText, ValuesBecomeTrimmedText) {
  const auto doc = nlohmann::json::parse(R"({
    "s": "  lingoes \u3000", "t": true, "f": false, "n": null, "a": [1], "o": {},
    "million": 1000000, "big": 123456, "tiny": 0.00001, "small": 0.0001, "frac": 1.5,
    "neg": -2.25e-7, "huge": 12345678901234567890, "int": 42, "e21": 1e21})");
  // Integers take the same shortest form as fractions: 1000000 turns into 1e+06 and the 20-digit
  // number is rounded to 17 significant digits, while 123456 stays plain. On the small side 0.0001
  // is still plain and 0.00001 is not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"s", "lingoes"},
      {"t", "true"},
      {"f", "false"},
      {"n", ""},
      {"a", ""},
      {"o", ""},
      {"missing", ""},
      {"million", "1e+06"},
      {"big", "123456"},
      {"tiny", "1e-05"},
      {"small", "0.0001"},
      {"frac", "1.5"},
      {"neg", "-2.25e-07"},
      {"huge", "1.2345678901234567e+19"},
      {"int", "42"},
      {"e21", "1e+21"},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(MemberText(doc, key), want) << key;
}

TEST(JsonText, WholeNumbersTruncateTowardZeroAndSaturate) {
  const auto doc = nlohmann::json::parse(
      R"({"a": 12.9, "b": -3.7, "c": "12", "d": true, "e": 1e300, "f": -1e300, "g": 7})");
  EXPECT_EQ(MemberWhole(doc, "a"), 12);
  // Rounding down would give -4 here.
  EXPECT_EQ(MemberWhole(doc, "b"), -3);
  EXPECT_EQ(MemberWhole(doc, "c"), 0);
  EXPECT_EQ(MemberWhole(doc, "d"), 0);
  // Converting 1e300 directly to a 64-bit integer is undefined behaviour in C++, so the nearest
  // limit is expected instead.
  EXPECT_EQ(MemberWhole(doc, "e"), INT64_MAX);
  EXPECT_EQ(MemberWhole(doc, "f"), INT64_MIN);
  EXPECT_EQ(MemberWhole(doc, "g"), 7);
  EXPECT_EQ(MemberWhole(doc, "none"), 0);
}

TEST(ReleaseResponse, KeepsUsableAssetsSortedAndFindsMetadata) {
  auto listing = ParseReleaseResponse(R"({"tag_name": "v1", "assets": [
    {"name": "zeta.zip", "browser_download_url": "u/zeta", "size": 10.9, "digest": "sha256:AB"},
    "not an object",
    {"name": "", "browser_download_url": "u/empty"},
    {"name": "nourl.zip", "browser_download_url": "  "},
    {"browser_download_url": "u/noname"},
    {"name": "Metadata.JSON", "browser_download_url": "u/meta1", "size": "12"},
    {"name": " alpha.zip ", "browser_download_url": "u/alpha"},
    {"name": "docs/metadata.json", "browser_download_url": "u/meta2"},
    {"name": "Beta.zip", "browser_download_url": "u/beta", "size": 3}]})");
  ASSERT_TRUE(listing) << listing.error().message();
  std::vector<std::tuple<std::string, std::string, std::int64_t>> got;
  for (const auto& a : listing->assets) got.emplace_back(a.name, a.download_url, a.size_bytes);
  // Five of the nine elements remain; the bare string, the empty name, the blank URL and the
  // missing name are dropped. Names sort by byte value, so capitals come before "alpha.zip". The
  // size "12" is a string and counts as 0.
  EXPECT_EQ(got, (decltype(got){{"Beta.zip", "u/beta", 3},
                                {"Metadata.JSON", "u/meta1", 0},
                                {"alpha.zip", "u/alpha", 0},
                                {"docs/metadata.json", "u/meta2", 0},
                                {"zeta.zip", "u/zeta", 10}}));
  EXPECT_EQ(listing->assets.back().digest, "sha256:AB");
  // This asset follows "Metadata.JSON" both in the response and in sorted order, so the result is
  // the same whichever order the search takes.
  EXPECT_EQ(listing->metadata_url, "u/meta2");  // the later one
}

TEST(ReleaseResponse, Failures) {
  // A null body is treated like an object without assets, whereas an array already fails to
  // decode.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", "release response has no assets list"},
      {R"({"assets": {}})", "release response has no assets list"},
      {R"({"message": "Not Found"})", "release response has no assets list"},
      {"[]", "decode latest release response: cannot decode a JSON array as an object"},
      {"<html>",
       "decode latest release response: parse error at line 1, column 1: syntax error while parsing value "
       "- invalid literal; last read: '<'"},
  };
  for (const auto& [body, want] : cases) {
    auto r = ParseReleaseResponse(body);
    ASSERT_FALSE(r) << body;
    EXPECT_EQ(r.error().message(), want);
  }
  // An empty list is a valid answer, unlike a missing one.
  EXPECT_TRUE(ParseReleaseResponse(R"({"assets": []})"));
}

TEST(ReleaseMetadata, RecordsByAssetNameLaterWins) {
  auto m = ParseReleaseMetadata(R"({"version": 2, "dictionaries": [
    {"source_dict": "Lingoes-Naver", "direction": "ko-en", "word_count": 1234.9, "description": "d"},
    {"source_dict": "", "asset_name": "ignored.zip"},
    {"asset_name": "nosource.zip"},
    7,
    {"source_dict": "dup", "asset_name": "same.zip", "word_count": 1},
    {"source_dict": "dup2", "asset_name": "same.zip", "direction": 5, "word_count": "9"}]})");
  ASSERT_TRUE(m) << m.error().message();
  // Two records come from six elements: those without a source_dict and the bare 7 are dropped,
  // and the second "same.zip" replaces the first.
  ASSERT_EQ(m->size(), 2u);
  // This record has no asset_name, so its key is the source_dict with ".zip" added.
  const auto& a = m->at("Lingoes-Naver.zip");
  EXPECT_EQ(a.source_dict, "Lingoes-Naver");
  EXPECT_EQ(a.direction, "ko-en");
  EXPECT_EQ(a.word_count, 1234);
  EXPECT_EQ(a.description, "d");
  const auto& b = m->at("same.zip");
  EXPECT_EQ(b.source_dict, "dup2");
  EXPECT_EQ(b.direction, "5");
  EXPECT_EQ(b.word_count, 0);

  auto bad = ParseReleaseMetadata(R"({"dictionaries": null})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "metadata.json has no dictionaries array");
}

}  // namespace
}  // namespace quillix::download
