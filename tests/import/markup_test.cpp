/*
 * Checks the converters that turn dictionary markup into the few tags the layout understands, by
 * comparing exact output strings. One table runs the plain text, HTML, XDXF and Pango converters
 * through a common function type; the other covers plain text whose lines were wrapped to a width.
 * Converters append to a string that the caller owns, and the first test checks this too.
 */
#include "import/markup.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillix::import {
namespace {

// One conversion; `convert` appends the converted form of its second argument to the first.
struct Case {
  std::function<void(std::string&, std::string_view)> convert;
  std::string in;
  std::string want;
};

TEST(Markup, EachFormatInTheLayoutsTags) {
  // LF, CRLF and a lone CR each give one <br>. In markup, tags the layout does not know are
  // dropped but their text stays, except for script and style, whose content goes too. A "<" that
  // starts no complete tag is escaped, as in "cut <b", while an existing &amp; is not escaped a
  // second time.
  const std::vector<Case> cases = {
      {AppendPlain, "a < b && c > d", "a &lt; b &amp;&amp; c &gt; d"},
      {AppendPlain, "one\ntwo\r\nthree\rfour\n", "one<br>two<br>three<br>four<br>"},
      {AppendHtml, "<p>one</p><p>two</p>", "<br>one<br><br>two<br>"},
      {AppendHtml, "a<br class=\"x\">b<BR/>c", "a<br>b<br>c"},
      {AppendHtml, "<strong>s</strong> <em>e</em> <b class=k>b</b>", "<b>s</b> <i>e</i> <b class=k>b</b>"},
      // The layout would take <big>, <body> and <blockquote> for bold.
      {AppendHtml, "<body><big>B</big><blockquote>q</blockquote></body>", "B<br>q<br>"},
      {AppendHtml, "<script>x<b></script>ok<style>p{}</style>", "ok"},
      {AppendHtml, "a < b <font color=red>r</font><!-- note -->&amp;",
       "a &lt; b <font color=red>r</font>&amp;"},
      {AppendHtml, "cut <b", "cut &lt;b"},
      {AppendXdxf,
       "<k>word</k>\n<tr>wɜːd</tr> <abr>n.</abr> <dtrn>слово</dtrn>\n<ex>a "
       "<kref>word</kref></ex><rref>w.wav</rref>",
       "<b>word</b><br>[wɜːd] <i>n.</i> слово<br>▷ a word"},
      {AppendXdxf, "<def><co>x</co><def>y</def></def>", "<br>x<br>y"},
      {AppendXdxf, "<![CDATA[a<b]]> &amp;", "a&lt;b &amp;"},
      {AppendPango,
       "<span weight=\"bold\">B</span> <span style='italic' foreground=\"red\">I</span> "
       "<span foreground=\"blue\">plain</span>\nnext <big>big</big> <b>b</b>",
       "<b>B</b> <i>I</i> plain<br>next big <b>b</b>"},
      {AppendPango, "<span font_weight=\"700\" font_style=\"oblique\">x</span>y", "<b><i>x</i></b>y"},
  };
  for (const Case& c : cases) {
    // Starting from a non-empty string shows that a converter adds to what is there and does not
    // replace it.
    std::string out = "=";
    c.convert(out, c.in);
    EXPECT_EQ(out, "=" + c.want) << c.in;
  }
}

// dictd keeps text wrapped to a width; the layout wraps it again.
TEST(Markup, WrappedParagraphsAreJoined) {
  // Indentation is removed, a blank line adds no <br> of its own, and the final newline leaves
  // none at the end, unlike in AppendPlain. Spaces inside a line are kept, as the double space
  // before "- ein" shows, and < and > are escaped.
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Wrapped continuation lines join; an item or a short line ends a paragraph.
      {"Apple \\Ap\"ple\\, n. [OE. appel, eppel, AS. [ae]ppel,\n"
       "   [ae]pl; akin to Fries.\n"
       "   1. The fleshy pome or fruit of a rosaceous tree ({Pyrus\n"
       "      malus}) cultivated in numberless varieties.\n"
       "      [1913 Webster]\n"
       "\n"
       "   Note: The European crab apple is supposed to be the\n"
       "         original kind.\n",
       "Apple \\Ap\"ple\\, n. [OE. appel, eppel, AS. [ae]ppel, [ae]pl; akin to Fries.<br>"
       "1. The fleshy pome or fruit of a rosaceous tree ({Pyrus malus}) cultivated in numberless "
       "varieties.<br>"
       "[1913 Webster]<br>Note: The European crab apple is supposed to be the original kind."},
      // WordNet: senses as "n 1:" and "2:", continuations indented deeper.
      {"run\n    n 1: a score in baseball made by a runner touching all\n"
       "         four bases safely\n    2: the act of testing something\n",
       "run<br>n 1: a score in baseball made by a runner touching all four bases safely<br>"
       "2: the act of testing something"},
      // FreeDict: one field per line, long lines unwrapped: nothing joins.
      {"boost /bˈuːst/\nAuftrieb <masc>\n         Note: in Zusammensetzungen\n"
       "      \"be a boost in motivation\"  - ein Motivationsschub sein, and a longer line\n"
       " see: {boosting}\n",
       "boost /bˈuːst/<br>Auftrieb &lt;masc&gt;<br>Note: in Zusammensetzungen<br>"
       "\"be a boost in motivation\"  - ein Motivationsschub sein, and a longer line<br>see: {boosting}"},
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    // Unlike the table above, this starts from an empty string, so the result must have no leading
    // <br>.
    AppendWrappedPlain(out, in);
    EXPECT_EQ(out, want) << in;
  }
}

}  // namespace
}  // namespace quillix::import
