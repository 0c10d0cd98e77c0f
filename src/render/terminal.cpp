/*
 * Renders lookup results, groups, suggestions and notes for the console. AppendEntries passes
 * Markdown, JSON and XML on to the structured renderer, answers an empty result itself and leaves
 * the rest to AppendPlain or AppendRich. Both walk the hits in order and stop with the error at
 * the hit where the lookup stopped, leaving in `out` what was written so far. Dictionary text has
 * its control characters replaced on the way, while the program's own colour sequences are
 * appended directly.
 */
#include "render/terminal.h"

#include <algorithm>
#include <string>

#include "base/controls.h"
#include "base/strconv.h"
#include "layout/layout.h"
#include "lookup/suggest.h"
#include "render/structured.h"

namespace quillix::render {

namespace {

// ANSI escape sequences; a colour lasts until kReset, which Rich::Coloured appends after each
// coloured text.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kCountColour = "\x1b[1;36m";
constexpr std::string_view kWarnColour = "\x1b[1;33m";
constexpr std::string_view kFrameColour = "\x1b[90m";
constexpr std::string_view kTitleColour = "\x1b[1;35m";
constexpr std::string_view kLabelColour = "\x1b[1;34m";
constexpr std::string_view kDupHeadColour = "\x1b[1;33m";
constexpr std::string_view kBulletColour = "\x1b[33m";
constexpr std::string_view kDupLabelColour = "\x1b[34m";

constexpr std::string_view kNoteColour = "\x1b[90m";

// Counts characters: the plain separator has 60 dashes, a rich frame line has its corner and then
// 60 strokes.
constexpr int kRuleWidth = 60;

// Text of the dictionary: shown with its control characters replaced (see
// base/controls.h).
void AppendData(std::string& out, std::string_view text) { controls::AppendTerminalSafe(out, text); }

std::string PlainDefinition(std::string_view text) {
  return layout::FormatDefinition(text, {.colour = false, .replace_controls = true});
}
// The layout's `colour` option is on whatever the caller asks, unlike in PlainDefinition; the
// parameter only decides about `colour_sequences`.
std::string RichDefinition(std::string_view text, bool colour) {
  return layout::FormatDefinition(text,
                                  {.colour = true, .colour_sequences = colour, .replace_controls = true});
}

// The rich style's writer: colours are left out for NO_COLOR.
struct Rich {
  // A reference to the caller's string, so writes through `out` and through the Rich object land
  // in the same text in call order.
  std::string& out;
  bool colour;

  // Can be const because it changes the string referred to, not the object. The reset follows
  // directly, so no colour runs into the next text.
  void Coloured(std::string_view sequence, std::string_view text) const {
    if (colour) {
      out.append(sequence).append(text).append(kReset);
    } else {
      out.append(text);
    }
  }
};

// Appends text with every "\n" followed by `continuation`.
void AppendIndented(std::string& out, std::string_view text, std::string_view continuation) {
  // The first line gets no prefix, since the caller has already written one: "a\nb" with "│ "
  // becomes "a\n│ b". Text that ends in a line feed ends in a bare continuation. In that case
  // `pos` equals the size, which substr accepts and answers with an empty view.
  for (std::size_t pos = 0;;) {
    const std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      out.append(text.substr(pos));
      return;
    }
    out.append(text.substr(pos, nl + 1 - pos)).append(continuation);
    pos = nl + 1;
  }
}

void AppendFrame(const Rich& r, std::string_view corner) {
  std::string line(corner);
  // The stroke takes several bytes in UTF-8, so it is appended as a string; the fill constructor
  // of std::string repeats a single char only.
  for (int i = 0; i < kRuleWidth; ++i) line.append("─");
  r.Coloured(kFrameColour, line);
  r.out.push_back('\n');
}

// "│ <label> <value>\n" with the label in the field colour.
void AppendRichField(const Rich& r, std::string_view label, std::string_view value) {
  r.out.append("│ ");
  r.Coloured(kLabelColour, label);
  r.out.append(" ");
  AppendData(r.out, value);
  r.out.append("\n");
}

Status AppendPlain(const lookup::Outcome& outcome, std::string& out) {
  const std::size_t n = outcome.hits.size();
  out.append("검색 결과: ").append(std::to_string(n)).append("건\n\n");
  for (std::size_t i = 0; i < n; ++i) {
    const db::Entry& e = outcome.hits[i].entry;
    // A single hit gets no number; with several they count from "[1]".
    if (n > 1) out.append("[").append(std::to_string(i + 1)).append("]\n");
    out.append("그룹: ");
    AppendData(out, e.group);
    out.append("\n표제어: ");
    AppendData(out, e.headword);
    out.append("\n출처: ");
    AppendData(out, e.source_dict);
    out.append("\n중복수: ").append(std::to_string(e.overlap_count)).append("\n");
    out.append("정의:\n").append(PlainDefinition(e.definition)).append("\n");
    // Comes after the entry and before its duplicates, which are what the failed query should have
    // delivered. With three hits and `stopped_at` 1, the first is complete, the second has its
    // entry only and the third is not written.
    if (outcome.error && i == outcome.stopped_at) return Fail(*outcome.error);
    AppendPlainDuplicates(outcome.hits[i].duplicates, out);
    // The rule stands between hits, so none follows the last one.
    if (i + 1 < n) out.append(std::string(kRuleWidth, '-')).append("\n");
  }
  return {};
}

Status AppendRich(const lookup::Outcome& outcome, bool colour, std::string& out) {
  // `r.out` and `out` are the same string here, so the two can be mixed freely.
  const Rich r{out, colour};
  const std::size_t n = outcome.hits.size();
  r.Coloured(kCountColour, "🔎 검색 결과: " + std::to_string(n) + "건");
  out.append("\n\n");
  for (std::size_t i = 0; i < n; ++i) {
    const db::Entry& e = outcome.hits[i].entry;
    AppendFrame(r, "┌");
    out.append("│ ");
    // As in the plain style, the number appears only when there are several hits.
    r.Coloured(kTitleColour, n == 1 ? std::string("📘 결과") : "📘 결과 " + std::to_string(i + 1));
    out.append("\n");
    AppendRichField(r, "🧭 그룹:", e.group);
    AppendRichField(r, "🔤 표제어:", e.headword);
    AppendRichField(r, "📚 출처:", e.source_dict);
    AppendRichField(r, "🔁 중복수:", std::to_string(e.overlap_count));
    out.append("│ ");
    r.Coloured(kLabelColour, "📖 정의:");
    // Writes the frame stroke for the definition's first line; AppendIndented adds it to the later
    // ones only.
    out.append("\n│ ");
    AppendIndented(out, RichDefinition(e.definition, colour), "│ ");
    out.append("\n");
    // Stops at the same point as AppendPlain, before the duplicates and the lower frame line.
    if (outcome.error && i == outcome.stopped_at) return Fail(*outcome.error);
    AppendRichDuplicates(outcome.hits[i].duplicates, colour, out);
    AppendFrame(r, "└");
    if (i + 1 < n) out.append("\n");
  }
  return {};
}

// "(기본형)" for a dictionary form, else "(거리 N)": the edits from the term.
std::string Why(const lookup::Suggestion& s) {
  // A dictionary form never shows its distance.
  return s.form ? "(기본형)" : "(거리 " + std::to_string(s.distance) + ")";
}

// "a, b, c", each terminal-safe.
std::string SafeList(const std::vector<std::string_view>& words) {
  // Starts empty and puts the separator before every word but the first, so the commas stand only
  // between words.
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out.append(", ");
    controls::AppendTerminalSafe(out, words[i]);
  }
  return out;
}

// Shared start of the notes, with the term's control characters replaced; the caller adds the rest
// and the line feed.
std::string NoEntry(std::string_view term) { return "no entry for " + controls::TerminalSafe(term) + ": "; }

}  // namespace

void AppendPlainDuplicates(const std::vector<db::DuplicateEntry>& dups, std::string& out) {
  // A list of one is left out, as in the Markdown document.
  if (dups.size() < 2) return;
  out.append("중복 원본: ").append(std::to_string(dups.size())).append("건\n");
  for (std::size_t j = 0; j < dups.size(); ++j) {
    out.append("  (").append(std::to_string(j + 1)).append(") 출처: ");
    AppendData(out, dups[j].source_dict);
    // Only the first line of the definition is indented; later lines start at the left edge,
    // unlike in the rich style.
    out.append("\n      정의: ").append(PlainDefinition(dups[j].definition)).append("\n");
  }
}

void AppendRichDuplicates(const std::vector<db::DuplicateEntry>& dups, bool colour, std::string& out) {
  if (dups.size() < 2) return;
  const Rich r{out, colour};
  out.append("│ ");
  r.Coloured(kDupHeadColour, "🧩 중복 원본:");
  out.append(" ").append(std::to_string(dups.size())).append("\n");
  for (std::size_t j = 0; j < dups.size(); ++j) {
    out.append("│   ");
    r.Coloured(kBulletColour, "•");
    out.append(" ").append(std::to_string(j + 1)).append(" ");
    r.Coloured(kDupLabelColour, "출처:");
    out.append(" ");
    AppendData(out, dups[j].source_dict);
    out.append("\n│      ");
    r.Coloured(kDupLabelColour, "정의:");
    out.append(" ");
    // The continuation repeats the frame stroke and the six spaces before the label, so later
    // lines begin below the label instead of breaking the frame.
    AppendIndented(out, RichDefinition(dups[j].definition, colour), "│      ");
    out.append("\n");
  }
}

Status AppendEntries(const lookup::Outcome& outcome, OutputMode mode, std::string& out, bool colour) {
  // Has to come before the check for empty hits, so that these modes give a well-formed document
  // for an empty result and not the sentence for people.
  if (mode == OutputMode::kJson || mode == OutputMode::kXml || mode == OutputMode::kMd)
    return AppendStructuredEntries(outcome, mode, out);
  // Finding nothing counts as success: a message is appended and no error is returned.
  if (outcome.hits.empty()) {
    if (mode == OutputMode::kPlain) {
      out.append("결과가 없습니다.\n");
    } else {
      Rich{out, colour}.Coloured(kWarnColour, "⚠️  결과가 없습니다.");
      out.append("\n");
    }
    return {};
  }
  if (mode == OutputMode::kPlain) return AppendPlain(outcome, out);
  // Only the rich mode is left at this point.
  return AppendRich(outcome, colour, out);
}

void AppendSuggestionsTerminal(const std::vector<lookup::Suggestion>& suggestions, bool rich, bool colour,
                               std::string& out) {
  const std::string count = "추천 표제어: " + std::to_string(suggestions.size()) + "건";
  if (rich && colour) {
    out.append(kCountColour).append("💡 ").append(count).append(kReset);
  } else {
    out.append(rich ? "💡 " : "").append(count);
  }
  // With suggestions an empty line separates the count from the list; without them the count line
  // is all.
  out.append(suggestions.empty() ? "\n" : "\n\n");
  for (const lookup::Suggestion& s : suggestions) {
    controls::AppendTerminalSafe(out, s.headword);
    out.append(" ");
    // This colour and the reset below depend on the same condition; changing one alone would leave
    // the colour on or add a stray reset.
    if (rich && colour) out.append(kNoteColour);
    out.append(Why(s));
    if (rich && colour) out.append(kReset);
    out.append("\n");
  }
}

void AppendGroupsTerminal(const std::vector<std::string>& groups, bool rich, bool colour, std::string& out) {
  // Plain output has no heading, only one id per line, so an empty list appends nothing at all.
  if (rich) {
    Rich{out, colour}.Coloured(kCountColour, "📚 Dictionary Groups (" + std::to_string(groups.size()) + ")");
    out.append("\n");
  }
  for (const auto& g : groups) {
    AppendData(out, g);
    out.append("\n");
  }
}

// Chooses between three wordings: forms followed by the typed text, plain dictionary forms, or
// readings made of several words. Without forms the result is empty, whatever the other fields
// hold.
std::string FormsNote(const lookup::Outcome& outcome) {
  if (outcome.forms.empty()) return {};
  const std::vector<std::string_view> forms(outcome.forms.begin(), outcome.forms.end());
  // Checked first, so `typed` wins over the readings: form F and typed text X give "showing F
  // (X)".
  if (!outcome.typed.empty())
    return NoEntry(outcome.term) + "showing " + SafeList(forms) + " (" +
           controls::TerminalSafe(outcome.typed) + ")\n";
  // One reading of two or more words is enough to switch the whole note to readings; if each has
  // at most one word, the forms are listed.
  const bool several = std::ranges::any_of(outcome.readings, [](const auto& r) { return r.size() > 1; });
  if (!several)
    return NoEntry(outcome.term) +
           (forms.size() == 1 ? "showing its dictionary form " : "showing its dictionary forms ") +
           SafeList(forms) + "\n";
  // An eojeol that stands for several words: "showing 들다 + 있다".
  std::vector<std::string> readings;
  // Joins the words of one reading by " + "; the readings themselves are later separated by
  // commas, so {a, b} and {c} read "a + b, c".
  for (const std::vector<std::string>& reading : outcome.readings) {
    std::string joined;
    for (const std::string& word : reading) {
      if (!joined.empty()) joined.append(" + ");
      joined.append(word);
    }
    readings.push_back(std::move(joined));
  }
  // Taken only after the loop has filled `readings`: a vector that grows moves its strings, which
  // could leave earlier views dangling.
  const std::vector<std::string_view> shown(readings.begin(), readings.end());
  return NoEntry(outcome.term) + "showing " + SafeList(shown) + "\n";
}

// Lists the known groups in the given order after the unknown name; the views refer to `groups`
// and are used only in this call.
std::string UnknownGroupNote(std::string_view group, const std::vector<std::string>& groups) {
  const std::vector<std::string_view> names(groups.begin(), groups.end());
  return "no group " + QuoteCut(group) + " in these dictionaries (groups: " + SafeList(names) + ")\n";
}

std::string DidYouMeanNote(std::string_view term, const std::vector<lookup::Suggestion>& suggestions) {
  // An empty result means there is nothing to print, as in FormsNote.
  if (suggestions.empty()) return {};
  std::vector<std::string_view> words;
  for (const lookup::Suggestion& s : suggestions) words.push_back(s.headword);
  return NoEntry(term) + "did you mean " + SafeList(words) + "?\n";
}

}  // namespace quillix::render
