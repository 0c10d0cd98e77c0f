#include "base/controls.h"

#include <gtest/gtest.h>

#include <string>

namespace quillix::controls {
namespace {

const std::string kR = "\uFFFD";

// A control such as U+0084 takes two bytes but yields one mark, unlike a broken sequence. U+00A0,
// just past the controls, stays.
TEST(TerminalSafe, EveryControlButLineFeedAndEveryInvalidByte) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"사전 dictionary ~!", "사전 dictionary ~!"},
      {"a\tb\nc\rd\x0B", "a" + kR + "b\nc" + kR + "d" + kR},
      {"\x1b]52;c;aGk=\x07\x1b[2J", kR + "]52;c;aGk=" + kR + kR + "[2J"},
      {"\x7f\u0084\u0085\u009f\u00a0", kR + kR + kR + kR + "\u00a0"},
      // One U+FFFD per byte that is not part of a valid sequence.
      {"\xff\xc3(\xe2\x82", kR + kR + "(" + kR + kR},
      {"x\xC2", "x" + kR},
      {"\xED\xA0\x80", kR + kR + kR},  // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.want) << c.in;
}

// The one-line form that download prints names and answers in, and the form
// with tabs that its errors keep.
TEST(TerminalSafe, OneLineAndWithTabs) {
  EXPECT_EQ(TerminalSafe("plain 사전 text", Keep::kNothing), "plain 사전 text");
  EXPECT_EQ(TerminalSafe("a\x1b[2Jb\rc\x7f"
                         "d\xc2\x9b"
                         "e\xff",
                         Keep::kNothing),
            "a\uFFFD[2Jb\uFFFDc\uFFFDd\uFFFDe\uFFFD");
  EXPECT_EQ(TerminalSafe("line\nnext\tcol", Keep::kNothing), "line\uFFFDnext\uFFFDcol");
  EXPECT_EQ(TerminalSafe("line\nnext\tcol\x1b", Keep::kLineFeedAndTab), "line\nnext\tcol\uFFFD");
}

// U+0085 counts as white space and is kept between its replaced neighbours. With kC1 the escape
// byte 0x1B stays. The input that starts with a NUL needs its explicit length of 10.
TEST(ReplaceNonSpaceControls, ControlsThatAreNotWhiteSpaceOnly) {
  const struct {
    std::string in;
    ControlSet set;
    std::string want;
  } cases[] = {
      {"\x08\t\n\v\f\r\x0e\x1f \x7f", ControlSet::kAll, kR + "\t\n\v\f\r" + kR + kR + " " + kR},
      {std::string("\x00x\xC2\x85\xC2\x84\xC2\x9f\xC2\xA0", 10), ControlSet::kAll,
       kR + "x\u0085" + kR + kR + "\u00A0"},
      {"\xff\xC2 \xC2", ControlSet::kAll, "\xff\xC2 \xC2"},  // invalid bytes are kept
      {"\x1b\xC2\x9b", ControlSet::kC1, "\x1b" + kR},
      {"nothing to do", ControlSet::kAll, "nothing to do"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    std::string spare;
    ReplaceNonSpaceControls(text, c.set, spare);
    EXPECT_EQ(text, c.want) << c.in;
  }
}

}  // namespace
}  // namespace quillix::controls
