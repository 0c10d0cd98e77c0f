/*
 * Writes a glossed text as an interlinear listing, a Markdown table, JSON or XML. Head opens the
 * document, Line adds the words of one text line, and Tail closes what Head opened, so they must
 * be called in that order, with Head and Tail once each. JSON and XML put out the full record of
 * each word, repeats included. The other modes first reduce the words to rows of surface, headword
 * and first sense, which FirstSense cuts out of the formatted definition.
 */
#include "render/gloss.h"

#include <algorithm>
#include <vector>

#include "base/controls.h"
#include "base/utf8.h"
#include "layout/layout.h"
#include "render/json.h"
#include "render/records.h"
#include "render/xml.h"

namespace quillix::render {

namespace {

// ANSI sequences: 0 resets all attributes, 1 is bold, 1;36 bold cyan and 90 grey.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kSurfaceColour = "\x1b[1m";
constexpr std::string_view kHeadwordColour = "\x1b[1;36m";
constexpr std::string_view kMissColour = "\x1b[90m";
// Stands in the headword cell of a word without entries, and is measured like a headword when
// columns are aligned.
constexpr std::string_view kNoEntry = "—";

// The marks are looked for at the very start, so the line must be trimmed first, as FirstSense
// does.
bool IsExample(std::string_view line) {
  for (std::string_view mark : {"▶", "▷", "•", "※", "="})
    if (line.starts_with(mark)) return true;
  return false;
}

// Equality that ignores the case of ASCII letters: setting bit 0x20 turns R (0x52) into r (0x72).
// Bytes from 0x80 up must match exactly, so Korean text is compared byte for byte.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !(static_cast<unsigned char>(a[i]) < 0x80 && (a[i] | 0x20) == (b[i] | 0x20)))
      return false;
  return true;
}

// False for an empty text, so a lone "." or ")" does not pass as a sense number in IsLabel.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A word of the labels around senses: the headword (with its homograph
// number), a sense number (1. 1) ①), a part of speech (n. adj. vt.) or a
// bracketed note ([díkʃənèri], [동사]).
bool IsLabel(std::string_view token, std::string_view headword) {
  if (SameWord(token, headword)) return true;
  // For the headword bank this accepts bank2. The size test comes first because substr throws when
  // its start lies past the end.
  if (token.size() > headword.size() && SameWord(token.substr(0, headword.size()), headword) &&
      AllDigits(token.substr(headword.size())))
    return true;
  if ((token.ends_with('.') || token.ends_with(')')) && AllDigits(token.substr(0, token.size() - 1)))
    return true;
  const utf8::Decoded d = utf8::DecodeAt(token, 0);
  // U+2460 to U+2473 are the circled numbers 1 to 20; the size test demands that the token is
  // nothing else.
  if (d.cp >= 0x2460 && d.cp <= 0x2473 && d.size == token.size()) return true;
  // Two to six bytes with the dot, so one to five ASCII letters, as in adj. or vt.
  if (token.size() >= 2 && token.size() <= 6 && token.ends_with('.') &&
      std::all_of(token.begin(), token.end() - 1,
                  [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }))
    return true;
  return token.size() >= 2 && token.starts_with('[') && token.ends_with(']');
}

// The line without the labels at its ends; empty when it is labels only.
std::string_view WithoutLabels(std::string_view line, std::string_view headword) {
  for (;;) {
    // Trimming on each pass removes the space left by the label before; otherwise the next token
    // would be empty and the loop would stop early. For the headword run, "run 1. [rʌn] 달리다" loses
    // three labels and leaves "달리다".
    line = utf8::TrimSpace(line);
    const std::size_t sp = line.find(' ');
    const std::string_view first = line.substr(0, sp);
    if (first.empty() || !IsLabel(first, headword)) break;
    line.remove_prefix(first.size());
  }
  // The same from the right end, for labels that follow the sense. A line of labels only is
  // already empty here and leaves at once.
  for (;;) {
    line = utf8::TrimSpace(line);
    const std::size_t sp = line.rfind(' ');
    const std::string_view last = sp == std::string_view::npos ? line : line.substr(sp + 1);
    if (last.empty() || !IsLabel(last, headword)) break;
    line.remove_suffix(last.size());
  }
  // A grammatical note alone, "(ran, run)", is a label too.
  if (line.starts_with('(') && line.ends_with(')') && line.find(')') == line.size() - 1) return {};
  return line;
}

// Where the second sense begins on the line (" 2. ", "②"), or its size.
std::size_t SecondSense(std::string_view s) {
  // The earliest mark wins, and one at position 0 does not count, since cutting there would leave
  // nothing. "달리다 2. 뛰다" is cut at byte 9, after the first word.
  std::size_t cut = s.size();
  for (std::string_view mark : {" 2. ", " 2) ", "②"})
    if (const std::size_t at = s.find(mark); at != std::string_view::npos && at > 0) cut = std::min(cut, at);
  return cut;
}

// An empty text writes no sequences either, so a piece cut away entirely leaves no stray escapes.
void Coloured(std::string& out, bool colour, std::string_view sequence, std::string_view text) {
  if (text.empty()) return;
  if (colour) out.append(sequence);
  out.append(text);
  if (colour) out.append(kReset);
}

// One row of a line's gloss, as terminal-safe cells.
struct Row {
  std::string surface;
  std::string headword;  // empty: nothing found
  std::string sense;
};

// Makes one row per distinct surface, in order of first appearance: the, cat, the gives two rows.
// Surfaces are compared byte for byte, and seen holds views, so the words must stay unchanged
// during the call. Each word needs a non-null gloss, even when it has no hits.
std::vector<Row> Rows(std::span<const lookup::GlossWord> words) {
  std::vector<Row> rows;
  std::vector<std::string_view> seen;
  for (const lookup::GlossWord& w : words) {
    if (std::find(seen.begin(), seen.end(), w.surface) != seen.end()) continue;  // once a line
    seen.push_back(w.surface);
    Row r{controls::TerminalSafe(w.surface, controls::Keep::kNothing), {}, {}};
    if (!w.gloss->hits.empty()) {
      const db::Entry& e = w.gloss->hits.front().entry;
      r.headword = controls::TerminalSafe(e.headword, controls::Keep::kNothing);
      // FirstSense works line by line, so it runs on the formatted definition before its result is
      // made terminal-safe.
      const std::string plain = layout::FormatDefinition(e.definition, {.replace_controls = true});
      r.sense = controls::TerminalSafe(FirstSense(plain, e.headword), controls::Keep::kNothing);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// A bare | would end the table cell, and the other characters could start markup. All are ASCII,
// so the bytes of multi-byte UTF-8 characters pass unchanged.
void AppendMarkdownCell(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '|' || c == '\\' || c == '`' || c == '*' || c == '_' || c == '<') out.push_back('\\');
    out.push_back(c);
  }
}

// End names no element, so the calls must mirror the Starts: forms and results are closed in turn,
// the last End closes word.
void AppendGlossWordXml(XmlWriter& w, const lookup::GlossWord& word) {
  w.Start("word");
  w.TextElement("surface", word.surface);
  w.Start("forms");
  for (const std::string& f : word.gloss->forms) w.TextElement("form", f);
  w.End();
  w.Start("results");
  for (const EntryOut& e : BuildEntryOutput(word.gloss->hits)) AppendEntryXml(w, e);
  w.End();
  w.End();
}

}  // namespace

// Returns the first line that still has text once examples are skipped and labels removed, cut
// before its second sense. For the headword run, the lines "run" and "1. 달리다 2. 뛰다" give "달리다".
// The result is empty when no line qualifies.
std::string FirstSense(std::string_view plain_definition, std::string_view headword) {
  for (std::size_t pos = 0; pos < plain_definition.size();) {
    std::size_t nl = plain_definition.find('\n', pos);
    if (nl == std::string_view::npos) nl = plain_definition.size();
    const std::string_view line = utf8::TrimSpace(plain_definition.substr(pos, nl - pos));
    // Moved on before the continue below, which would otherwise loop on the same line.
    pos = nl + 1;
    if (IsExample(line)) continue;
    if (const std::string_view sense = WithoutLabels(line, headword); !sense.empty())
      return std::string(utf8::TrimSpace(sense.substr(0, SecondSense(sense))));
  }
  return {};
}

// Both writers share out, and the mode decides which of them is used. out is held by reference and
// must outlive this object.
GlossWriter::GlossWriter(std::string& out, GlossStyle style)
    : out_(out), style_(style), json_(out, {.indent = "  "}), xml_(out) {}

void GlossWriter::Head() {
  switch (style_.mode) {
    case OutputMode::kMd:
      out_.append("| Word | Headword | Meaning |\n|---|---|---|\n");
      return;
    case OutputMode::kJson:
      // The object and array stay open across the Line calls until Tail ends them.
      json_.BeginObject();
      json_.Key("words");
      json_.BeginArray();
      return;
    case OutputMode::kXml:
      xml_.Start("words");
      return;
    default:
      return;
  }
}

// The text of the line itself matters only to rich and plain; the other modes write just the
// words.
void GlossWriter::Line(std::string_view line, std::span<const lookup::GlossWord> words) {
  switch (style_.mode) {
    case OutputMode::kJson:
      for (const lookup::GlossWord& w : words) AppendGlossWordJson(json_, w);
      return;
    case OutputMode::kXml:
      for (const lookup::GlossWord& w : words) AppendGlossWordXml(xml_, w);
      return;
    case OutputMode::kMd:
      for (const Row& r : Rows(words)) {
        out_.append("| ");
        AppendMarkdownCell(out_, r.surface);
        out_.append(" | ");
        AppendMarkdownCell(out_, r.headword.empty() ? kNoEntry : std::string_view(r.headword));
        out_.append(" | ");
        AppendMarkdownCell(out_, r.sense);
        out_.append(" |\n");
      }
      return;
    default:
      break;
  }
  if (utf8::TrimSpace(line).empty()) return;
  // style_.colour is true by default, so the mode is tested too and plain stays without sequences.
  const bool colour = style_.mode == OutputMode::kRich && style_.colour;
  controls::AppendTerminalSafe(out_, line, controls::Keep::kNothing);
  out_.push_back('\n');
  const std::vector<Row> rows = Rows(words);
  // Widths are counted in terminal columns, not bytes: a Hangul syllable takes three bytes but two
  // columns.
  std::size_t surface_width = 0, headword_width = 0;
  for (const Row& r : rows) {
    surface_width = std::max(surface_width, utf8::Columns(r.surface));
    headword_width = std::max(headword_width, utf8::Columns(r.headword.empty() ? kNoEntry : r.headword));
  }
  for (const Row& r : rows) {
    const std::string_view headword = r.headword.empty() ? kNoEntry : std::string_view(r.headword);
    // The width is the maximum over these same rows, so the subtraction cannot go below zero. With
    // the surfaces a and ran, a gets 3 - 1 + 2 = 4 spaces.
    const std::string pad1(surface_width - utf8::Columns(r.surface) + 2, ' ');
    std::string rest;
    // Without a sense no padding is added, so the row has no trailing spaces.
    if (!r.sense.empty()) rest.append(headword_width - utf8::Columns(headword) + 2, ' ').append(r.sense);
    const struct {
      std::string_view text, colour;
    } pieces[] = {{"  ", {}},
                  {r.surface, kSurfaceColour},
                  {pad1, {}},
                  {headword, r.headword.empty() ? kMissColour : kHeadwordColour},
                  {rest, {}}};
    // With a total of 50 and 40 columns, left is 39, and the mark of the cut fills the last
    // column.
    std::size_t total = 0;
    for (const auto& p : pieces) total += utf8::Columns(p.text);
    // Cut to the width, with room for the mark of the cut.
    std::size_t left = style_.columns > 0 && total > style_.columns ? style_.columns - 1 : total;
    // Pieces are cut before colouring, so escape sequences neither count towards the width nor get
    // split.
    for (const auto& p : pieces) {
      const std::string_view shown = utf8::PrefixOfColumns(p.text, left);
      left -= utf8::Columns(shown);
      if (p.colour.empty()) {
        out_.append(shown);
      } else {
        Coloured(out_, colour, p.colour, shown);
      }
    }
    if (style_.columns > 0 && total > style_.columns) out_.append("…");
    out_.push_back('\n');
  }
  out_.push_back('\n');
}

void GlossWriter::Tail() {
  switch (style_.mode) {
    case OutputMode::kJson:
      json_.EndArray();
      json_.EndObject();
      out_.push_back('\n');
      return;
    case OutputMode::kXml:
      xml_.End();
      out_.push_back('\n');
      return;
    default:
      return;
  }
}

}  // namespace quillix::render
