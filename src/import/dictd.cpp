/*
 * Turns a dictd index and its data into entries for a sink. ReadDictd goes over the index twice:
 * the first pass samples entries to guess the width their lines were wrapped to, the second reads
 * each text, trims its end and unwraps or keeps its lines by that width. DictdShortName makes a
 * pass of its own for the dictionary's name. Each pass opens the index afresh, while the data file
 * is shared.
 */
#include "import/dictd.h"

#include "base/strconv.h"
#include "base/utf8.h"
#include "import/dictd_index.h"
#include "import/input_stream.h"
#include "import/markup.h"

namespace quillix::import {

namespace {

// The text of an index line, checked against the data.
Status ReadText(const Input& input, DataFile& data, const DictdIndexReader& index, const DictdIndexLine& line,
                std::string& text) {
  // The first test keeps the subtraction from wrapping below zero. With 100 bytes of data, offset
  // 90 and length 20 fail, as only 10 bytes remain. DataFile::Read relies on this check.
  if (line.offset > data.size() || line.length > data.size() - line.offset)
    return Fail(input.index + ":" + std::to_string(index.line()) + ": " + QuoteCut(line.headword) +
                ": offset " + std::to_string(line.offset) + " and length " + std::to_string(line.length) +
                " reach beyond the " + std::to_string(data.size()) + " bytes of " + data.path());
  return data.Read(line.offset, line.length, text);
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// The source's wrap width, guessed from its first entries.
Result<std::size_t> GuessWrapWidth(const Input& input, DataFile& data) {
  // A stream of its own, opened without the progress bar, so that the sample does not count index
  // bytes that ReadDictd reads again.
  auto in = InputStream::Open(input.index);
  if (!in) return Fail(std::move(in.error()));
  DictdIndexReader index(*in);
  DictdIndexLine line;
  std::string text;
  WrapWidth width;
  for (std::uint64_t n = 0; n < kWrapWidthSample;) {
    auto more = index.Next(line);
    if (!more) return Fail(std::move(more.error()));
    if (!*more) break;
    if (IsDictdMetadata(line.headword)) continue;
    if (auto st = ReadText(input, data, index, line, text); !st) return Fail(std::move(st.error()));
    width.Add(text);
    // Only entries of the dictionary count towards the sample; a shorter index simply ends it
    // early.
    ++n;
  }
  return width.Guess();
}

}  // namespace

Result<std::string> DictdShortName(const Input& input, DataFile& data) {
  auto in = InputStream::Open(input.index);
  if (!in) return Fail(std::move(in.error()));
  DictdIndexReader index(*in);
  DictdIndexLine line;
  std::string text;
  for (;;) {
    auto more = index.Next(line);
    if (!more) return Fail(std::move(more.error()));
    // An index without the entry is no error: the import then falls back to the file name.
    if (!*more) return std::string();
    if (line.headword != "00-database-short" && line.headword != "00databaseshort") continue;
    if (auto st = ReadText(input, data, index, line, text); !st) return Fail(std::move(st.error()));
    // dictfmt writes the entry's own headword on the first line of some.
    std::string_view name = text;
    // A text of "00-database-short", a newline and "  My Words" gives "My Words". With no newline
    // after the headword there is no name, and the result is empty.
    if (name.starts_with(line.headword)) {
      const std::size_t nl = name.find('\n');
      name = nl == std::string_view::npos ? std::string_view() : name.substr(nl + 1);
    }
    return std::string(utf8::TrimSpace(name));
  }
}

Status ReadDictd(const Input& input, DataFile& data, EntrySink& sink, ProgressBar* progress) {
  auto width = GuessWrapWidth(input, data);
  if (!width) return Fail(std::move(width.error()));
  auto in = InputStream::Open(input.index, progress);
  if (!in) return Fail(std::move(in.error()));
  DictdIndexReader index(*in);
  DictdIndexLine line;
  std::string raw;
  std::string text;
  std::uint64_t seq = 0;
  for (;;) {
    auto more = index.Next(line);
    if (!more) return Fail(std::move(more.error()));
    if (!*more) return {};
    if (IsDictdMetadata(line.headword)) continue;
    if (auto st = ReadText(input, data, index, line, raw); !st) return st;
    // A view into raw, which must stay unchanged until the entry is added; the wrapped text
    // therefore has a buffer of its own.
    const std::string_view body = TrimEnd(raw);
    if (body.empty()) {
      sink.Skip();
      continue;
    }
    text.clear();
    AppendWrappedPlain(text, body, *width);
    // The number rises only for entries handed on, so metadata and empty texts leave no gaps in
    // it.
    if (auto st = sink.Add(seq++, line.headword, text); !st)
      return Fail(
          Error::Wrap(input.index + ":" + std::to_string(index.line()) + ": " + QuoteCut(line.headword),
                      std::move(st.error())));
  }
}

}  // namespace quillix::import
