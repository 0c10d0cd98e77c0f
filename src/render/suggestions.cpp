/*
 * Renders suggestions for the terminal and as Markdown, JSON or XML, and builds the one-line notes
 * about dictionary forms and near misses. AppendSuggestions picks the renderer by mode and adds
 * the last newline for JSON and XML, whose renderers leave it out. The notes are returned as
 * strings, empty when there is nothing to tell, so a caller can write the result without a check.
 */
#include "render/suggestions.h"

#include "base/controls.h"
#include "render/xml_writer.h"

namespace quillix::render {

namespace {

// ANSI escape sequences: a colour stays on until kReset, so each coloured stretch has to end with
// it.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kCountColour = "\x1b[1;36m";
constexpr std::string_view kNoteColour = "\x1b[90m";

// "(기본형)" for a dictionary form, else "(거리 N)": the edits from the term.
std::string Why(const lookup::Suggestion& s) {
  return s.form ? "(기본형)" : "(거리 " + std::to_string(s.distance) + ")";
}

// Colour needs both flags: plain output stays without sequences even when `colour` is true, and
// rich output without colour keeps its emoji.
void AppendTerminal(const std::vector<lookup::Suggestion>& suggestions, bool rich, bool colour,
                    std::string& out) {
  const std::string count = "추천 표제어: " + std::to_string(suggestions.size()) + "건";
  if (rich && colour) {
    out.append(kCountColour).append("💡 ").append(count).append(kReset);
  } else {
    out.append(rich ? "💡 " : "").append(count);
  }
  // The empty line belongs between the count and the list, so an empty list ends right after the
  // count line.
  out.append(suggestions.empty() ? "\n" : "\n\n");
  for (const lookup::Suggestion& s : suggestions) {
    // Only the headword comes from the dictionary and needs its control characters replaced; the
    // colour sequences are appended directly.
    utf8::AppendTerminalSafe(out, s.headword);
    out.append(" ");
    if (rich && colour) out.append(kNoteColour);
    out.append(Why(s));
    if (rich && colour) out.append(kReset);
    out.append("\n");
  }
}

void AppendMarkdown(const std::vector<lookup::Suggestion>& suggestions, std::string& out) {
  if (suggestions.empty()) {
    out.append("# Suggestions\n\n_No suggestions._\n");
    return;
  }
  out.append("# Suggestions (").append(std::to_string(suggestions.size())).append(")\n\n");
  for (const lookup::Suggestion& s : suggestions) {
    out.append("- `");
    utf8::AppendTerminalSafe(out, s.headword);
    out.append(s.form ? "` (dictionary form)\n" : "` (distance " + std::to_string(s.distance) + ")\n");
  }
}

// Each Start is paired with an End: the one in the loop closes a suggestion, the last one the
// root. Without suggestions the root is still written, with nothing in it.
void AppendXml(const std::vector<lookup::Suggestion>& suggestions, std::string& out) {
  XmlWriter w(out);
  w.Start("suggestions");
  for (const lookup::Suggestion& s : suggestions) {
    w.Start("suggestion");
    w.TextElement("headword", s.headword);
    // Numbers and the flag are turned into text here, while the JSON form keeps them as numbers
    // and a boolean.
    w.TextElement("distance", std::to_string(s.distance));
    w.TextElement("overlap_count", std::to_string(s.overlap_count));
    w.TextElement("form", s.form ? "true" : "false");
    w.End();
  }
  w.End();
}

// "a, b, c", each terminal-safe.
std::string SafeList(const std::vector<std::string_view>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The separator goes before every word but the first, so one word has no comma and an empty
    // list gives an empty string.
    if (i > 0) out.append(", ");
    utf8::AppendTerminalSafe(out, words[i]);
  }
  return out;
}

// The common start of both notes; it ends in a colon and a space, ready for the rest of the
// sentence.
std::string NoEntry(std::string_view term) { return "no entry for " + utf8::TerminalSafe(term) + ": "; }

}  // namespace

void AppendSuggestionsJson(std::string& out, const std::vector<lookup::Suggestion>& suggestions,
                           const JsonOptions& opts) {
  JsonWriter w(out, opts);
  // Each Key is followed by its value, and each Begin is closed in reverse order. Without
  // suggestions "results" is an empty array, not a missing key.
  w.BeginObject();
  w.Key("results");
  w.BeginArray();
  for (const lookup::Suggestion& s : suggestions) {
    w.BeginObject();
    w.Key("headword");
    w.String(s.headword);
    w.Key("distance");
    w.Int(s.distance);
    w.Key("overlap_count");
    w.Int(s.overlap_count);
    w.Key("form");
    w.Bool(s.form);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

void AppendSuggestions(const std::vector<lookup::Suggestion>& suggestions, OutputMode mode, bool colour,
                       std::string& out) {
  switch (mode) {
    case OutputMode::kRich:
    case OutputMode::kPlain:
      AppendTerminal(suggestions, mode == OutputMode::kRich, colour, out);
      return;
    case OutputMode::kMd:
      AppendMarkdown(suggestions, out);
      return;
    case OutputMode::kJson:
      AppendSuggestionsJson(out, suggestions, {.indent = "  ", .escape_html = false});
      break;
    case OutputMode::kXml:
      AppendXml(suggestions, out);
      break;
  }
  // Only JSON and XML arrive here; the terminal and Markdown lists have ended their last line
  // themselves.
  out.push_back('\n');
}

std::string FormsNote(const lookup::Outcome& outcome) {
  if (outcome.forms.empty()) return {};
  // Views into the outcome's own strings, used only within this call; the returned note holds
  // copies.
  const std::vector<std::string_view> forms(outcome.forms.begin(), outcome.forms.end());
  return NoEntry(outcome.term) +
         (forms.size() == 1 ? "showing its dictionary form " : "showing its dictionary forms ") +
         SafeList(forms) + "\n";
}

std::string DidYouMeanNote(std::string_view term, const std::vector<lookup::Suggestion>& suggestions) {
  if (suggestions.empty()) return {};
  std::vector<std::string_view> words;
  // The order of the suggestions is kept, so two headwords A and B read "did you mean A, B?".
  for (const lookup::Suggestion& s : suggestions) words.push_back(s.headword);
  return NoEntry(term) + "did you mean " + SafeList(words) + "?\n";
}

}  // namespace quillix::render
