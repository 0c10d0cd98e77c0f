// The gloss documents: the first sense of a definition, the interlinear
// lines cut to a terminal's width, and hostile dictionary text.
#include "render/gloss.h"

#include <gtest/gtest.h>

#include <memory>

#include "render/hits.h"

namespace quillix::render {
namespace {

TEST(FirstSense, SkipsLabelsAndExamples) {
  struct Case {
    std::string definition, headword, sense;
  };
  const Case cases[] = {
      {"n.\n고양이\n▶ rain cats and dogs 비가 억수같이 쏟아지다", "cat", "고양이"},
      {"run [rʌn] v.\n(ran, run) 1.\n달리다, 뛰다\n▷ run fast 빨리 달리다 2.", "run", "달리다, 뛰다"},
      {"보다1 [동사] 1.\nto see; to look at\n▷ 영화를 보다 see a film 2.\nto read", "보다",
       "to see; to look at"},
      {"가게 a shop; a store\n▷ 가게를 내다 open a shop", "가게", "a shop; a store"},
      {"n.\n가게, 상점 v.\n물건을 사다", "shop", "가게, 상점"},
      {"1. first 2. second", "x", "first"},
      {"① 첫째 ② 둘째", "x", "첫째"},
      {"", "x", ""},
      {"n.\n▶ only an example", "x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstSense(c.definition, c.headword), c.sense) << c.definition;
}

lookup::GlossWord Word(std::string surface, std::vector<lookup::Hit> hits,
                       std::vector<std::string> forms = {}) {
  auto g = std::make_shared<lookup::WordGloss>();
  g->hits = std::move(hits);
  g->forms = std::move(forms);
  return {std::move(surface), std::move(g)};
}

std::string Gloss(GlossStyle style, std::string_view line, const std::vector<lookup::GlossWord>& words) {
  std::string out;
  GlossWriter w(out, style);
  w.Head();
  w.Line(line, words);
  w.Tail();
  return out;
}

TEST(GlossWriter, CutsLinesToTheTerminalAndKeepsTextHarmless) {
  const std::vector<lookup::GlossWord> words = {
      Word("사전을", {testing::MakeHit("사전", "d", 1, "a dictionary; a lexicon; a wordbook")}, {"사전"}),
      Word("xyz", {}),
      Word("사전을", {testing::MakeHit("사전", "d", 1, "again")}),
  };
  // Columns: Hangul takes two; a repeated word is shown once a line.
  EXPECT_EQ(Gloss({.mode = OutputMode::kPlain, .columns = 24}, "사전을 xyz 사전을", words),
            "사전을 xyz 사전을\n"
            "  사전을  사전  a dicti…\n"
            "  xyz     —\n\n");
  EXPECT_EQ(Gloss({.mode = OutputMode::kRich, .columns = 0}, "사전을", {words[0]}),
            "사전을\n  \x1b[1m사전을\x1b[0m  \x1b[1;36m사전\x1b[0m  a dictionary; a lexicon; a wordbook\n\n");

  // Escape sequences in a definition or a headword never reach the terminal;
  // Markdown cells keep their table.
  const std::vector<lookup::GlossWord> hostile = {
      Word("a|b", {testing::MakeHit("h\x1b[2J", "d", 1, "\x1b]8;;http://x\x07link | pipe")})};
  const std::string plain = Gloss({.mode = OutputMode::kPlain}, "a|b", hostile);
  EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;
  EXPECT_EQ(Gloss({.mode = OutputMode::kMd}, "", hostile),
            "| Word | Headword | Meaning |\n|---|---|---|\n| a\\|b | h\xEF\xBF\xBD[2J | "
            "\xEF\xBF\xBD]8;;http://x\xEF\xBF\xBDlink \\| pipe |\n");
}

}  // namespace
}  // namespace quillix::render
