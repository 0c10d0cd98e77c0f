/*
 * Reads a word list line by line into a sink. ReadTsv splits each line at its first tab, passes
 * both halves through Unescape and converts the definition to markup; the first malformed line
 * ends the reading with its number.
 */
#include "import/tsv.h"

#include "base/strconv.h"
#include "base/utf8.h"
#include "import/input_stream.h"
#include "import/limits.h"
#include "import/markup.h"

namespace quillix::import {

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 == text.size()) {
      out.push_back(c);
      continue;
    }
    switch (text[i + 1]) {
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        out.push_back(c);
        // Continues the outer loop without the extra step below, so the character after the
        // backslash is handled on its own.
        continue;
    }
    ++i;
  }
  return out;
}

Status ReadTsv(const Input& input, EntrySink& sink, ProgressBar* progress) {
  auto in = InputStream::Open(input.index, progress);
  if (!in) return Fail(std::move(in.error()));
  std::string line_text;
  std::string text;
  std::uint64_t number = 0;
  for (;;) {
    line_text.clear();
    auto until = in->ReadUntil('\n', kMaxLineBytes, line_text);
    if (!until) return Fail(std::move(until.error()));
    // A last line without a line feed is still read as an entry.
    if (*until == InputStream::Until::kEnd && line_text.empty()) return {};
    ++number;
    const auto where = [&] { return input.index + ":" + std::to_string(number); };
    if (*until == InputStream::Until::kTooLong)
      return Fail(where() + ": line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    std::string_view line = line_text;
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (utf8::TrimSpace(line).empty()) continue;
    // Searched before unescaping, so an escaped tab in the headword does not split the line;
    // further raw tabs belong to the definition.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
      return Fail(where() + ": no tab between the headword and the definition");
    const std::string headword = Unescape(line.substr(0, tab));
    const std::string definition = Unescape(line.substr(tab + 1));
    if (utf8::TrimSpace(definition).empty()) {
      sink.Skip();
      continue;
    }
    text.clear();
    AppendPlain(text, definition);
    // Numbers follow lines, so blank and skipped lines leave gaps.
    if (auto st = sink.Add(number - 1, headword, text); !st)
      return Fail(Error::Wrap(where() + ": " + QuoteCut(headword), std::move(st.error())));
  }
}

}  // namespace quillix::import
