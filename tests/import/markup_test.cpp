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
      // Parts written side by side display apart; bold inside a word stays.
      {AppendXdxf, "<k>apple</k><b>n.</b>", "<b>apple</b><br><b>n.</b>"},
      {AppendXdxf, "<k>a</k> <tr>ˈæpl</tr><abr>n</abr><dtrn>яблоко</dtrn>, <b>W</b>ord(<abr>pl</abr>)",
       "<b>a</b><br>[ˈæpl] <i>n</i> яблоко, <b>W</b>ord(<i>pl</i>)"},
      {AppendXdxf, "word<abr>n.</abr><k>x</k>", "word <i>n.</i> <b>x</b>"},
      {AppendXdxf, "<![CDATA[a<b]]> &amp;", "a&lt;b &amp;"},
      {AppendPango,
       "<span weight=\"bold\">B</span> <span style='italic' foreground=\"red\">I</span> "
       "<span foreground=\"blue\">plain</span>\nnext <big>big</big> <b>b</b>",
       "<b>B</b> <i>I</i> plain<br>next big <b>b</b>"},
      {AppendPango, "<span font_weight=\"700\" font_style=\"oblique\">x</span>y", "<b><i>x</i></b>y"},
  };
  for (const Case& c : cases) {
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

// With the source's width known, lines of one indent that were wrapped join
// too (GCIDE), and what the source lays out stays laid out.
TEST(Markup, WrappedToTheSourcesWidth) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Accouter \\Ac*cou\"ter\\, v. t.\n"
       "   To furnish with dress, or equipments, esp. those for military\n"
       "   service; to equip; to attire; to array.\n"
       "   [1913 Webster]\n"
       "         Both accoutered like young men.          --Shak.\n"
       "         Where the bee sucks, there suck I;\n"
       "         In a cowslip's bell I lie.\n"
       "   2. To localize.\n",
       "Accouter \\Ac*cou\"ter\\, v. t.<br>"
       "To furnish with dress, or equipments, esp. those for military service; to equip; to attire; to "
       "array.<br>[1913 Webster]<br>Both accoutered like young men.          --Shak.<br>"
       "Where the bee sucks, there suck I;<br>In a cowslip's bell I lie.<br>2. To localize."},
      // A note in brackets after a full line keeps its own line.
      {"   an acid whose ethereal salts were supposed to occasion the\n   [1913 Webster]\n",
       "an acid whose ethereal salts were supposed to occasion the<br>[1913 Webster]"},
      // A line less indented than its paragraph starts a new one.
      {"      Ferments, as yeast, which work by some change of their own\n   kind.\n",
       "Ferments, as yeast, which work by some change of their own<br>kind."},
  };
  for (const auto& [in, want] : cases) {
    std::string out;
    AppendWrappedPlain(out, in, 64);
    EXPECT_EQ(out, want) << in;
  }
}

TEST(Markup, WrapWidthOfASource) {
  const auto guess = [](const std::vector<std::string>& texts) {
    WrapWidth w;
    for (const std::string& t : texts) w.Add(t);
    return w.Guess();
  };
  // Greedily wrapped to 40 columns: many lines end near 40, none beyond.
  const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ";
  std::vector<std::string> wrapped, unwrapped;
  for (int i = 0; i < 60; ++i) {
    std::string text, line = "  ";
    for (std::size_t at = static_cast<std::size_t>(i) % 7; text.size() < 300; at = (at + 6) % words.size()) {
      const std::size_t end = words.find(' ', at);
      const std::string word = words.substr(at, end - at);
      at = end;
      if (word.empty()) continue;
      if (line.size() + 1 + word.size() > 40) text += line + "\n", line = "  ";
      line += (line.size() > 2 ? " " : "") + word;
    }
    wrapped.push_back(text + line + "\n");
    unwrapped.push_back("head /h/\n" + words.substr(0, static_cast<std::size_t>(10 + i)) + "\n see: {x}\n");
  }
  EXPECT_EQ(guess(wrapped), 40u);
  EXPECT_EQ(guess(unwrapped), 0u);
  EXPECT_EQ(guess({wrapped[0]}), 0u);  // too few lines to tell
}

}  // namespace
}  // namespace quillix::import
