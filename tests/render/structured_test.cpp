/*
 * Checks the Markdown, JSON and XML documents that AppendStructuredEntries makes from a lookup
 * outcome. Found and FailedAt build the outcomes from the shared sample hits, so no database is
 * needed. A table of cases pins the complete text for each mode, and two further tests pin the
 * failures: an outcome that carries an error, or a mode this function does not support, gives an
 * error and leaves the output string as it was.
 */
#include "render/structured.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/hits.h"

namespace quillix::render {
namespace {

using testing::FailedAt;
using testing::Found;

// One expected document. The terms are keys of SampleHits, not headwords, and Found looks them up
// with at(), so an unknown key throws. Their order is the order of the results.
struct Case {
  std::vector<std::string_view> terms;
  OutputMode mode;
  std::string want;
};

const Case kCases[] = {
    {{}, OutputMode::kMd, "# Search Results\n\n_No results._\n"},
    {{}, OutputMode::kJson, "{\n  \"results\": []\n}\n"},
    {{}, OutputMode::kXml, "<results></results>\n"},

    {{"esc"},
     OutputMode::kMd,
     "# Search Results (1)\n\n"
     "## Result 1\n- Group: `ko-en`\n- Headword: `<a&b> \"q\" 's'\uFFFD\uFFFD"
     "`\n- Source: `src&<x>`\n- Overlap: `1`\n\n"
     "Definition:\n\n1 < 2 && 3 > 2\n\n"},
    {{"esc"},
     OutputMode::kJson,
     "{\n"
     "  \"results\": [\n"
     "    {\n"
     "      \"group\": \"ko-en\",\n"
     "      \"headword\": \"<a&b> \\\"q\\\" 's'\\t\\u0001\",\n"
     "      \"source_dict\": \"src&<x>\",\n"
     "      \"overlap_count\": 1,\n"
     "      \"definition\": \"1 < 2 && 3 > 2\"\n"
     "    }\n"
     "  ]\n"
     "}\n"},
    {{"esc"},
     OutputMode::kXml,
     "<results>\n"
     "  <result>\n"
     "    <group>ko-en</group>\n"
     "    <headword>&lt;a&amp;b&gt; &#34;q&#34; &#39;s&#39;&#x9;\uFFFD</headword>\n"
     "    <source_dict>src&amp;&lt;x&gt;</source_dict>\n"
     "    <overlap_count>1</overlap_count>\n"
     "    <definition>1 &lt; 2 &amp;&amp; 3 &gt; 2</definition>\n"
     "  </result>\n"
     "</results>\n"},

    // One duplicate: no Markdown section, but carried in JSON and XML.
    {{"dup2", "dup3", "multi", "empty"},
     OutputMode::kMd,
     "# Search Results (4)\n\n"
     "## Result 1\n- Group: `ko-en`\n- Headword: `Dup2`\n- Source: `dictA`\n- Overlap: `2`\n\n"
     "Definition:\n\nshared two\n\n"
     "## Result 2\n- Group: `ko-en`\n- Headword: `Dup3`\n- Source: `dictA`\n- Overlap: `3`\n\n"
     "Definition:\n\nshared three\n\n"
     "Duplicates (3):\n- 1. `dictA`: first def\n- 2. `dictB`: second\ndef\n- 3. `dictC`: third & bold\n\n"
     "## Result 3\n- Group: `ko-en`\n- Headword: `Multi`\n- Source: `dictB`\n- Overlap: `1`\n\n"
     "Definition:\n\nline one\nline two\n\n"
     "## Result 4\n- Group: `ko-en`\n- Headword: `Empty`\n- Source: `dictA`\n- Overlap: `0`\n\n"
     "Definition:\n\n\n\n"},
    {{"dup2", "dup3", "multi", "empty"},
     OutputMode::kJson,
     R"({
  "results": [
    {
      "group": "ko-en",
      "headword": "Dup2",
      "source_dict": "dictA",
      "overlap_count": 2,
      "definition": "shared two",
      "duplicates": [
        {
          "source_dict": "dictA",
          "definition": "only one"
        }
      ]
    },
    {
      "group": "ko-en",
      "headword": "Dup3",
      "source_dict": "dictA",
      "overlap_count": 3,
      "definition": "shared three",
      "duplicates": [
        {
          "source_dict": "dictA",
          "definition": "first def"
        },
        {
          "source_dict": "dictB",
          "definition": "second\ndef"
        },
        {
          "source_dict": "dictC",
          "definition": "third & bold"
        }
      ]
    },
    {
      "group": "ko-en",
      "headword": "Multi",
      "source_dict": "dictB",
      "overlap_count": 1,
      "definition": "line one\nline two"
    },
    {
      "group": "ko-en",
      "headword": "Empty",
      "source_dict": "dictA",
      "overlap_count": 0,
      "definition": ""
    }
  ]
}
)"},
    {{"dup2", "dup3", "multi", "empty"},
     OutputMode::kXml,
     R"(<results>
  <result>
    <group>ko-en</group>
    <headword>Dup2</headword>
    <source_dict>dictA</source_dict>
    <overlap_count>2</overlap_count>
    <definition>shared two</definition>
    <duplicates>
      <duplicate>
        <source_dict>dictA</source_dict>
        <definition>only one</definition>
      </duplicate>
    </duplicates>
  </result>
  <result>
    <group>ko-en</group>
    <headword>Dup3</headword>
    <source_dict>dictA</source_dict>
    <overlap_count>3</overlap_count>
    <definition>shared three</definition>
    <duplicates>
      <duplicate>
        <source_dict>dictA</source_dict>
        <definition>first def</definition>
      </duplicate>
      <duplicate>
        <source_dict>dictB</source_dict>
        <definition>second&#xA;def</definition>
      </duplicate>
      <duplicate>
        <source_dict>dictC</source_dict>
        <definition>third &amp; bold</definition>
      </duplicate>
    </duplicates>
  </result>
  <result>
    <group>ko-en</group>
    <headword>Multi</headword>
    <source_dict>dictB</source_dict>
    <overlap_count>1</overlap_count>
    <definition>line one&#xA;line two</definition>
  </result>
  <result>
    <group>ko-en</group>
    <headword>Empty</headword>
    <source_dict>dictA</source_dict>
    <overlap_count>0</overlap_count>
    <definition></definition>
  </result>
</results>
)"},
};

TEST(Structured, DocumentsByMode) {
  for (const Case& c : kCases) {
    std::string out;
    // Found leaves the error unset and sets stopped_at to the number of hits, which marks a lookup
    // that ran to its end.
    auto st = AppendStructuredEntries(Found(c.terms), c.mode, out);
    // An unexpected error ends the whole test, while a wrong document is reported below and the
    // loop goes on.
    ASSERT_TRUE(st.has_value()) << st.error().message();
    EXPECT_EQ(out, c.want) << ModeName(c.mode) << " with " << c.terms.size() << " entries";
  }
}

TEST(Structured, FailedDuplicatesQueryPrintsNothing) {
  // Index 1 is "dup2", so "apple" is complete when the error occurs. Even so, none of it may be
  // printed: a JSON or XML document cut off there would not parse.
  const lookup::Outcome outcome = FailedAt({"apple", "dup2"}, 1);
  for (OutputMode mode : {OutputMode::kMd, OutputMode::kJson, OutputMode::kXml}) {
    // The text already in the string shows that a failure neither appends to it nor clears it.
    std::string out = "before";
    auto st = AppendStructuredEntries(outcome, mode, out);
    ASSERT_FALSE(st.has_value()) << ModeName(mode);
    // Only the prefix is compared, as the rest is the database's own message.
    EXPECT_THAT(st.error().message(), ::testing::StartsWith("query duplicates: "));
    EXPECT_EQ(out, "before") << ModeName(mode);
  }
}

TEST(Structured, TerminalModesAreRejected) {
  std::string out;
  // The hits are good, so the mode alone causes the error. The message ends with the mode's name.
  auto st = AppendStructuredEntries(Found({"apple"}), OutputMode::kPlain, out);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "unsupported output mode: plain");
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace quillix::render
