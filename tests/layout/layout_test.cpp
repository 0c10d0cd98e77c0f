/*
 * Checks how dictionary definitions are turned into plain and coloured text. Tables of inputs pin
 * the exact output of the whole formatter, with and without colour and with control characters
 * replaced, while direct calls pin single layout steps and the decoding of HTML references. Random
 * definitions then go through the formatter in both forms, and only the shape of the result is
 * judged, since no exact answer is known for them. The shape checker is in turn given broken
 * texts, because one that accepted everything would let the random test pass for nothing.
 */
#include "layout/layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "layout/html_entities.h"
#include "layout/steps.h"
#include "support/layout/shape.h"

namespace quillix::layout {
namespace {

// Spelled out here as bytes, so a change of the formatter's sequences shows up as a failure. Cyan
// marks sub-entry headings and magenta marks bold text; both end with the same reset.
const std::string kCyan = "\x1b[1;96m";
const std::string kMagenta = "\x1b[1;95m";
const std::string kReset = "\x1b[0m";

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.append(s);
  return out;
}

// One input with its result in both forms. An empty coloured text stands for the plain one, which
// also serves the cases where both results are empty.
struct FormatCase {
  std::string name;
  std::string input;
  std::string plain;
  std::string coloured;  // same as plain when empty
};

// "가나다라 " repeated: four Hangul syllables (12 bytes) count as 4.
const std::string kWords18 = repeat("가나다라 ", 17) + "가나다라";  // 89 code points

// The wrap cases sit on both sides of the limit of 92 code points. kWords18 has 89, so a blank and
// two syllables make 92 and stay on the line, while a third syllable makes 93 and moves the last
// word down. A word of 100 letters is not cut but gets a line to itself.
std::vector<FormatCase> FormatCases() {
  // Several results depend on the order of steps. Tags go before references are decoded, so
  // "&lt;b&gt;" survives as text. UTF-8 is judged after tags are gone, so E4 and B8 AD around
  // "<i>" join into one character. U+FFFD from the input is dropped before invalid bytes are
  // turned into it, so just the latter shows. Bold tags are not paired up: two openings and one
  // close give two magenta sequences and one reset.
  return {
      {"worked example 1", "Run fast. Now? Yes.2 more &amp; less", "Run fast.\nNow?\nYes.\n2 more & less",
       ""},
      {"worked example 2", "뜻 ▷ 보기 ▶ 예문 ♣ 참고", "뜻\n▷ 보기\n▶ 예문\n♣ 참고", ""},
      {"worked example 3", "ab. 가다1 [동사] 움직이다.▫가다2 [명사] 끝",
       "ab.\n\n가다1 [동사] 움직이다.\n\n가다2 [명사] 끝",
       "ab.\n\n" + kCyan + "가다1" + kReset + " [동사] 움직이다.\n\n" + kCyan + "가다2" + kReset +
           " [명사] 끝"},
      {"worked example 4", "<b>run</b> fast", "run fast", kMagenta + "run" + kReset + " fast"},
      {"empty", "", "", ""},
      {"blank only", " \r\n\t\n\u3000\u00A0 ", "", ""},
      {"markup only", "<br>", "", ""},
      {"line ends", "a\r\nb\rc\n\nd", "a\nb\nc\nd", ""},
      {"line-break tags", "a<br>b<BR/>c<br \t/>d", "a\nb\nc\nd", ""},
      {"tags starting with b open bold", "a<br class=x>b<BIG>c</B>d<i>e</i>", "abcde",
       "a" + kMagenta + "b" + kMagenta + "c" + kReset + "de"},
      {"encoded tag stays literal", "&lt;b&gt;x&lt;/b&gt;", "<b>x</b>", ""},
      {"CDATA end, also encoded", "x]]>y ]] &gt;z", "xy z", ""},
      {"U+FFFD dropped, invalid byte shown",
       "a\uFFFDb\xFF"
       "c",
       "ab\uFFFD"
       "c",
       ""},
      {"bytes joined by a removed tag", "\xE4<i>\xB8\xAD \xE4\uFFFD\xB8\xAD", "中 中", ""},
      {"invalid byte inside a bold tag", "<b\xFF>x</b>", "x", kMagenta + "x" + kReset},
      {"sentence ends", "3.5 Yes! No. Why?Now", "3.\n5 Yes! No.\nWhy?Now", ""},
      {"exclamation before heading", "끝! 가다1 [동사] 뜻", "끝!\n\n가다1 [동사] 뜻",
       "끝!\n\n" + kCyan + "가다1" + kReset + " [동사] 뜻"},
      {"92 code points fit", kWords18 + " 가나", kWords18 + " 가나", ""},
      {"93 code points wrap", kWords18 + " 가나다", kWords18 + "\n가나다", ""},
      {"over-long word alone", "a " + repeat("x", 100) + " b", "a\n" + repeat("x", 100) + "\nb", ""},
      {"blank runs", "a  \t b\u00A0\u00A0c", "a b\u00A0\u00A0c", ""},
      {"wrapped line loses other blanks", kWords18 + "\u00A0\u00A0가나", kWords18 + " 가나", ""},
      {"headings", "가1 [a]\n나2 [b]<br>다3 [c] 끝", "가1 [a]\n\n나2 [b]\n\n다3 [c] 끝",
       kCyan + "가1" + kReset + " [a]\n\n" + kCyan + "나2" + kReset + " [b]\n\n" + kCyan + "다3" + kReset +
           " [c] 끝"},
      {"bold heading is not a heading", "x\n<b>가1</b> [a] y", "x\n\n가1 [a] y",
       "x\n" + kMagenta + "가1" + kReset + " [a] y"},
      {"square before heading", "뜻.▫  run12 [noun]▫끝", "뜻.\n\nrun12 [noun]\n끝",
       "뜻.\n\n" + kCyan + "run12" + kReset + " [noun]\n끝"},
      {"square between a heading's number and label", "끝! 가5▫[명사] 뜻", "끝!\n\n가5\n[명사] 뜻",
       "끝!\n\n" + kCyan + "가5" + kReset + "\n[명사] 뜻"},
      {"marker at line start keeps its line", "▷a\n▶b♣", "▷a\n▶b\n♣", ""},
  };
}

TEST(FormatDefinitionForOutput, Cases) {
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatDefinitionForOutput(c.input, false), c.plain);
    EXPECT_EQ(FormatDefinitionForOutput(c.input, true), c.coloured.empty() ? c.plain : c.coloured);
  }
}

// Text bound for a terminal: controls that are not white space become
// U+FFFD, one code point for one, so that the layout stays as it is.
TEST(FormatDefinition, ReplacedControlsKeepTheLayout) {
  // Stands for a replaced control in the expected texts below.
  const std::string r = "\uFFFD";
  // Replacement has to come after decoding and tag removal, since both can produce a control: C2
  // and 9B around "<i>" join into U+009B. Number 150 is not replaced because decoding turns it
  // into the dash U+2013 first, while 0x81 and 0x9D have no such mapping. In the one-for-one case,
  // 89 code points, a blank and two replacements make 92, so the line still fits.
  const std::vector<FormatCase> cases = {
      {"title and bell",
       "a\x1b]0;title\x07"
       "b",
       "a" + r + "]0;title" + r + "b", ""},
      {"references to controls", "&#27;[2J &#x1b;]8;;u&#x9d; &#x81;&#150;&#x7f;",
       r + "[2J " + r + "]8;;u" + r + " " + r + "\u2013" + r, ""},
      {"NUL cannot forge a bold marker", std::string("\0BOLD_OPEN\0x\0BOLD_CLOSE\0", 24),
       r + "BOLD_OPEN" + r + "x" + r + "BOLD_CLOSE" + r, ""},
      {"C1 control made by removing a tag", "a\xC2<i>\x9B</i>2J \xC2]]>\x9D", "a" + r + "2J " + r, ""},
      {"white-space controls stay", "a\tb\vc\fd\u0085e\u0084", "a b\vc\fd\u0085e" + r, ""},
      {"one code point for one", kWords18 + " \x1b\x1b", kWords18 + " " + r + r, ""},
      {"bold and headings still coloured", "<b>\x01</b> 가1 [a]\n나2 [b]", r + " 가1 [a]\n\n나2 [b]",
       kMagenta + r + kReset + " 가1 [a]\n\n" + kCyan + "나2" + kReset + " [b]"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both forms run with replacement on, so the formatter's own colour sequences must come
    // through while escapes from the input do not.
    EXPECT_EQ(FormatDefinition(c.input, {.colour = false, .replace_controls = true}), c.plain);
    EXPECT_EQ(FormatDefinition(c.input, {.colour = true, .replace_controls = true}),
              c.coloured.empty() ? c.plain : c.coloured);
  }
  // JSON and XML get the plain form as it was.
  EXPECT_EQ(FormatDefinitionForOutput("&#27;\x01", false), "\x1b\x01");
}

// NO_COLOR: the coloured form's layout without its colour sequences.
TEST(FormatDefinition, ColouredLayoutWithoutColours) {
  // The first field chooses the layout rules, the second only whether sequences are written. The
  // result can therefore differ from that of colour = false, as the last check here shows.
  const FormatOptions no_colour{.colour = true, .colour_sequences = false};
  EXPECT_EQ(FormatDefinition("<b>run</b> fast", no_colour), "run fast");
  EXPECT_EQ(FormatDefinition("ab. 가다1 [동사] 움직이다.▫가다2 [명사] 끝", no_colour),
            "ab.\n\n가다1 [동사] 움직이다.\n\n가다2 [명사] 끝");
  // A bold heading gets no blank line in the coloured form, unlike the plain one.
  EXPECT_EQ(FormatDefinition("x\n<b>가1</b> [a] y", no_colour), "x\n가1 [a] y");
}

TEST(LayoutHelpers, EdgeCases) {
  // The second argument is the set of markers. The break goes in even where just a blank stands
  // before the marker, and the invalid byte comes out as U+FFFD.
  EXPECT_EQ(AddLineBreakBeforeMarkers(" ▷a\xFF▶", "▷▶"), " \n▷a\uFFFD\n▶");
  // Below a width of 20 the text is returned untouched. At 20 the same text is split after the
  // sentence end, trimmed, and loses its empty line.
  EXPECT_EQ(WrapDefinitionText("a. b\n\n c ", 19), "a. b\n\n c ");
  EXPECT_EQ(WrapDefinitionText("a. b\n\n c ", 20), "a.\nb\nc");
  // Blanks alone give one empty line, not an empty list.
  EXPECT_EQ(WrapBySpaces(repeat(" ", 30), 20), std::vector<std::string>{""});
  EXPECT_EQ(WrapBySpaces("ab  cd", 20), std::vector<std::string>{"ab  cd"});
  // This step has no smallest width of its own. "aa bb" fills 5 code points exactly, and the wide
  // blank at the break is dropped; in a line that fits, as above, double blanks stay.
  EXPECT_EQ(WrapBySpaces("aa bb\u3000cc dd", 5), (std::vector<std::string>{"aa bb", "cc dd"}));
  // A heading at the start of the text gets no further blank line before it.
  EXPECT_EQ(AddSubEntrySpacing("\n가1 [a]\nb"), "\n가1 [a]\nb");
  // The square becomes a line break and the blanks around it go, but trailing line breaks are
  // kept.
  EXPECT_EQ(ApplyReadableLayout(" a▫ b \n\n"), "a\nb\n\n");
}

struct RefCase {
  std::string input;
  std::string decoded;
};

TEST(HtmlReferences, DecodeAsInTextContent) {
  // The longest known name wins: "&notin;" is one symbol, but "&notit;" falls back to "&not"
  // followed by "it;". Older names work without a semicolon; text that matches no name stays as
  // written. Numbers that are zero, surrogates or above 0x10FFFF give U+FFFD, and so does one with
  // too many digits, which must not wrap into a valid value. Bytes that are not UTF-8 pass
  // through.
  const std::vector<RefCase> cases = {
      {"&amp;&AMP&ampx&amp;x", "&&&x&x"},
      {"&notin; &notit; &noti &not", "\u2209 \u00ACit; \u00ACi \u00AC"},
      {"&NotEqualTilde;&fjlig;&CounterClockwiseContourIntegral;", "\u2242\u0338fj\u2233"},
      {"&bogus; & && &;amp; &am", "&bogus; & && &;amp; &am"},
      {"&#65;&#x41;&#X41&#065x", "AAAAx"},
      {"&#; &#x; &#xg &# &#", "&#; &#x; &#xg &# &#"},
      {"&#0;&#xD800;&#x110000;&#99999999999999999999;", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"&#x80;&#x81;&#x9F;&#13;&#x10FFFF;", "\u20AC\u0081\u0178\r\U0010FFFF"},
      {"\xFF&lt;\xFE", "\xFF<\xFE"},
  };
  for (const RefCase& c : cases) {
    std::string out;
    AppendHtmlDecoded(c.input, out);
    EXPECT_EQ(out, c.decoded) << c.input;
  }
  std::string safe;
  // The last argument turns on the replacement of controls. It is applied to the mapped value:
  // 0x9B and 0x85 become U+203A and U+2026 and stay, 0x9D has no mapping and is replaced, and the
  // tab is kept as white space.
  AppendHtmlDecoded("&#27;&#x9B;&#x9d;&#x85;&#9;&#0;&lt;", safe, true);
  EXPECT_EQ(safe, "\uFFFD\u203A\uFFFD\u2026\t\uFFFD<");
  EXPECT_EQ(NamedReference("amp"), "&");
  EXPECT_EQ(NamedReference("amp;"), "&");
  // This name exists only with its semicolon, so the lookup gives an empty text.
  EXPECT_EQ(NamedReference("notin"), "");
  // Both ends of the table are looked up, where an off-by-one in a search would show.
  EXPECT_EQ(NamedReference("zwnj;"), "\u200C");  // last name of the table
  EXPECT_EQ(NamedReference("AElig"), "\u00C6");  // first name of the table
}

// Random definitions built from the pieces real dictionary text is made of,
// plus blanks, invalid bytes and pieces that almost match.
std::string RandomDefinition(std::mt19937& rng) {
  // Pieces are meant to meet and form new things: "\xE4" and "\xB8\xAD" make one character, also
  // across a removed tag. "\xED\xA0\x80" encodes a surrogate and is invalid. The last two pieces
  // are longer than a line of 92 code points, and the repeated blank is drawn more often than
  // other pieces.
  static const std::vector<std::string> vocabulary = {"<b>",
                                                      "</b>",
                                                      "</B>",
                                                      "<br>",
                                                      "<br/>",
                                                      "<BR >",
                                                      "<br class=x>",
                                                      "<i>",
                                                      "<big>",
                                                      "<",
                                                      ">",
                                                      "&amp;",
                                                      "&lt;",
                                                      "&gt;",
                                                      "&nbsp;",
                                                      "&#9;",
                                                      "&#13;",
                                                      "&#xA0;",
                                                      "&#0;",
                                                      "&notit;",
                                                      "&",
                                                      "&#",
                                                      "▷",
                                                      "▶",
                                                      "♣",
                                                      "ᆞ",
                                                      "▫",
                                                      "가다",
                                                      "사전",
                                                      "움직이다",
                                                      "가다1 [동사]",
                                                      "run2 [noun]",
                                                      "나12[명사]",
                                                      "가1 [",
                                                      "]",
                                                      "[",
                                                      ".",
                                                      "?",
                                                      "!",
                                                      "]]>",
                                                      "]]",
                                                      "3",
                                                      "12",
                                                      " ",
                                                      " ",
                                                      " ",
                                                      "  ",
                                                      "\t",
                                                      "\n",
                                                      "\r\n",
                                                      "\r",
                                                      "\u00A0",
                                                      "\u3000",
                                                      "\v",
                                                      "\f",
                                                      "\uFFFD",
                                                      "\xFF",
                                                      "\xE4",
                                                      "\xB8\xAD",
                                                      "\xED\xA0\x80",
                                                      "run",
                                                      "fast",
                                                      "word",
                                                      "meaning",
                                                      "example",
                                                      std::string(100, 'x'),
                                                      repeat("가", 95)};
  // The distribution includes both bounds, hence the size less one.
  std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
  std::uniform_int_distribution<int> length(1, 160);
  std::string text;
  for (int n = length(rng); n > 0; --n) {
    text += vocabulary[pick(rng)];
    // About half of the pieces are followed by a blank; the others touch the next piece, which is
    // how partial tags and references get completed.
    if (rng() % 2) text += ' ';
  }
  return text;
}

TEST(FormatDefinitionForOutput, ResultsHaveTheDocumentedShape) {
  // The fixed seed repeats the same texts on each run with the same standard library. Another
  // library may draw different ones, as the standard does not fix how the distributions work.
  std::mt19937 rng(20240611);
  for (int i = 0; i < 3000; ++i) {
    const std::string input = RandomDefinition(rng);
    for (const bool colour : {false, true}) {
      const std::string out = FormatDefinitionForOutput(input, colour);
      // The checker returns a description of the first thing wrong, or an empty text.
      // PrintToString escapes control bytes, so a failing input can be read and copied into a
      // case.
      ASSERT_EQ(LayoutShapeViolation(out, colour), "")
          << "colour=" << colour << "\ninput: " << testing::PrintToString(input)
          << "\noutput: " << testing::PrintToString(out);
    }
  }
}

TEST(LayoutShape, RecognisesBrokenShapes) {
  // In turn: a tab, a double blank, a blank at a line end, a leading break, two empty lines, an
  // empty line before something that is no heading, the same after a heading, and a line well over
  // 92 code points.
  for (const char* bad : {"a\tb", "a  b", "a \nb", "\na", "a\n\n\nb", "a\n\nb", "가1 [a]\n\n나",
                          "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o "
                          "p q r s t u v w x y z a b c d e f g h i j k l m"}) {
    EXPECT_NE(LayoutShapeViolation(bad, false), "") << bad;
  }
  // An empty line is allowed before a heading, also when a colour sequence stands in front of it.
  EXPECT_EQ(LayoutShapeViolation("a\n\n가1 [a]\n\n" + kCyan + "b2" + kReset + " [b]", true), "");
}

}  // namespace
}  // namespace quillix::layout
