/*
 * Checks XML output by exact text: AppendXmlText escapes character data onto the end of a string,
 * and XmlWriter builds an indented tree from nested Start, TextElement and End calls, escaping
 * leaf text as well.
 */
#include "base/xml_writer.h"

#include <gtest/gtest.h>

namespace quillix {
namespace {

TEST(AppendXmlText, EscapesAndReplacesOutOfRangeCharacters) {
  // Broken UTF-8 gives one U+FFFD per byte, so the cut sequence e2 82 gives two. Control
  // characters other than tab, newline and carriage return are replaced too, as are U+FFFE and
  // U+FFFF, while 0x7f passes.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"사전 plain", "사전 plain"},
      {"\"'&<>", "&#34;&#39;&amp;&lt;&gt;"},
      {"a\tb\nc\rd", "a&#x9;b&#xA;c&#xD;d"},
      {std::string("\x00\x01\x1f\x7f", 4), "\uFFFD\uFFFD\uFFFD\x7f"},
      {"a\xff"
       "b",
       "a\uFFFDb"},
      {"\xe2\x82", "\uFFFD\uFFFD"},
      {"\uFFFD\uFFFE\uFFFF\U0001F4D8", "\uFFFD\uFFFD\uFFFD\U0001F4D8"},
      {"\u2028]]>", "\u2028]]&gt;"},
  };
  for (const auto& [in, want] : cases) {
    // The leading x proves that the text is appended and earlier output kept.
    std::string out = "x";
    AppendXmlText(out, in);
    EXPECT_EQ(out, "x" + want) << in;
  }
}

TEST(XmlWriter, IndentsChildrenAndKeepsLeavesOnOneLine) {
  std::string out;
  XmlWriter w(out);
  w.Start("results");
  w.Start("result");
  w.TextElement("group", "ko-en");
  w.TextElement("definition", "");
  w.Start("duplicates");
  w.Start("duplicate");
  w.TextElement("source_dict", "a&b");
  w.End();
  w.End();
  w.End();
  // With no children, the end tag follows the start tag on the same line, without the self-closing
  // form.
  w.Start("result");
  w.End();
  w.End();
  EXPECT_EQ(out,
            "<results>\n"
            "  <result>\n"
            "    <group>ko-en</group>\n"
            "    <definition></definition>\n"
            "    <duplicates>\n"
            "      <duplicate>\n"
            "        <source_dict>a&amp;b</source_dict>\n"
            "      </duplicate>\n"
            "    </duplicates>\n"
            "  </result>\n"
            "  <result></result>\n"
            "</results>");
}

TEST(XmlWriter, EmptyRootOnOneLine) {
  std::string out;
  XmlWriter w(out);
  w.Start("results");
  w.End();
  EXPECT_EQ(out, "<results></results>");
}

}  // namespace
}  // namespace quillix
