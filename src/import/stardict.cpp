/*
 * Feeds the records of a StarDict dictionary to a sink as entries and synonyms. ReadStarDict opens
 * the data, guesses a wrap width in a first pass over the start of the index, then reads the index
 * again from its beginning. The bytes of each record go through StarDictEntryText, where
 * ForEachField and NextField split them and AppendField converts each piece. Synonyms come last,
 * because their targets are checked against the number of index records actually read. The first
 * error ends the reading, and whatever was added before it stays in the sink.
 */
#include "import/stardict.h"

#include <cctype>

#include "base/strconv.h"
#include "import/data_file.h"
#include "import/input_stream.h"
#include "import/limits.h"
#include "import/markup.h"

namespace quillix::import {

namespace {

// Lower-case types hold text ended by NUL; NextField expects a four-byte size before the others.
// The cast matters because std::islower is undefined for a negative char.
bool IsTextType(char type) { return std::islower(static_cast<unsigned char>(type)) != 0; }

// Appends one field of type `type`; false for a type that is left out.
bool AppendField(std::string& out, char type, std::string_view field, std::size_t width) {
  // `start` lies before the separator and `body` after it, so undoing a field also takes back its
  // line break.
  const std::size_t start = out.size();
  if (!out.empty()) out += "<br>";
  const std::size_t body = out.size();
  switch (type) {
    case 'm':
      if (width > 0) {
        AppendWrappedPlain(out, field, width);
      } else {
        AppendPlain(out, field);
      }
      break;
    case 't':
      out += '[';
      AppendPlain(out, field);
      out += ']';
      break;
    case 'g':
      AppendPango(out, field);
      break;
    case 'x':
      AppendXdxf(out, field);
      break;
    case 'h':
      AppendHtml(out, field);
      break;
    default:
      out.resize(start);
      return false;
  }
  // The brackets make `out` grow even for an empty 't' field, so the size test alone would leave
  // "[]" in the text.
  if (out.size() == body || (type == 't' && field.empty())) {
    out.resize(start);  // an empty field adds nothing
    return false;
  }
  return true;
}

// Splits off the next field of type `type` from `data`. `last`: the field
// takes what is left (a sametypesequence's final field has no end mark).
Result<std::string_view> NextField(std::string_view& data, char type, bool last) {
  // A final field of a type with a size has no size bytes here either: everything left is its
  // content. For a text type, one trailing NUL is tolerated and dropped.
  if (last) {
    std::string_view field = data;
    data = {};
    if (IsTextType(type) && field.ends_with('\0')) field.remove_suffix(1);
    return field;
  }
  if (IsTextType(type)) {
    const std::size_t nul = data.find('\0');
    std::string_view field = data.substr(0, nul);
    // Without a NUL the field takes the rest of the data and is not an error.
    data = nul == std::string_view::npos ? std::string_view() : data.substr(nul + 1);
    return field;
  }
  if (data.size() < 4)
    return Fail("the data ends inside the size of a field of type " + Quote(std::string_view(&type, 1)));
  // The size is big-endian: the bytes 00 00 01 02 give 258.
  std::uint64_t size = 0;
  for (int i = 0; i < 4; ++i)
    size = (size << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
  data.remove_prefix(4);
  // The size bytes are already gone from `data`, so this compares against the content alone.
  if (size > data.size())
    return Fail("a field of type " + Quote(std::string_view(&type, 1)) + " of " + std::to_string(size) +
                " bytes runs past the entry's data");
  std::string_view field = data.substr(0, size);
  data.remove_prefix(size);
  return field;
}

Status ReadSynonyms(const Input& input, std::uint64_t entries, EntrySink& sink, ProgressBar* progress) {
  auto in = InputStream::Open(input.synonyms, progress);
  if (!in) return Fail(std::move(in.error()));
  SynReader syn(*in);
  SynRecord r;
  for (;;) {
    auto more = syn.Next(r);
    if (!more) return Fail(std::move(more.error()));
    if (!*more) return {};
    const auto entry = [&] { return input.synonyms + ": " + EntryName(syn.count(), r.word); };
    // Targets count from 0: with 10 entries, 9 is the last one accepted.
    if (r.target >= entries)
      return Fail(entry() + ": names entry " + std::to_string(r.target) + " of an index of " +
                  std::to_string(entries) + " entries");
    if (auto st = sink.AddSynonym(r.word, r.target); !st)
      return Fail(Error::Wrap(entry(), std::move(st.error())));
  }
}

}  // namespace

Result<IfoInfo> ReadIfo(const Input& input) {
  auto in = InputStream::Open(input.path);
  if (!in) return Fail(std::move(in.error()));
  std::string text;
  // Asking for one byte more than the limit tells a file of exactly the limit, which passes, from
  // a larger one, without reading all of it.
  auto n = in->Read(kMaxIfoBytes + 1, text);
  if (!n) return Fail(std::move(n.error()));
  if (*n > kMaxIfoBytes) return Fail(input.path + ": larger than " + std::to_string(kMaxIfoBytes) + " bytes");
  return ParseIfo(text, input.path);
}

namespace {

// Calls `each(type, field)` for every field of one entry's data.
template <class F>
Status ForEachField(std::string_view data, std::string_view types, F each) {
  if (!types.empty()) {
    // Types left over when the data runs out are passed over. With types "tm" and the data "abc"
    // plus NUL, 't' gets "abc" and 'm' is never called.
    for (std::size_t i = 0; i < types.size() && !data.empty(); ++i) {
      auto field = NextField(data, types[i], i + 1 == types.size());
      if (!field) return Fail(std::move(field.error()));
      each(types[i], *field);
    }
    return {};
  }
  while (!data.empty()) {
    // Here even the final field is delimited by its own NUL or size, hence `last` is false.
    const char type = data.front();
    data.remove_prefix(1);
    auto field = NextField(data, type, false);
    if (!field) return Fail(std::move(field.error()));
    each(type, *field);
  }
  return {};
}

// The wrap width of the plain text of the first entries of the .idx;
// errors are left to the reading that follows.
std::size_t GuessWrapWidth(const Input& input, const IfoInfo& ifo, DataFile& data) {
  auto in = InputStream::Open(input.index);
  if (!in) return 0;
  IdxReader idx(*in, ifo.idxoffsetbits);
  IdxRecord r;
  std::string bytes;
  WrapWidth width;
  for (std::uint64_t n = 0; n < kWrapWidthSample; ++n) {
    auto more = idx.Next(r);
    if (!more || !*more) break;
    // A bad record just ends the sample, and the width is guessed from the fields gathered so far.
    // ReadStarDict meets the same record again and reports it.
    if (r.offset > data.size() || r.size > data.size() - r.offset || !data.Read(r.offset, r.size, bytes))
      break;
    (void)ForEachField(bytes, ifo.sametypesequence, [&](char type, std::string_view field) {
      if (type == 'm') width.Add(field);
    });
  }
  return width.Guess();
}

}  // namespace

Result<bool> StarDictEntryText(std::string_view data, std::string_view types, std::string& out,
                               std::size_t width) {
  // On failure `out` still holds the fields converted before the bad one, so callers must check
  // the result before using it.
  out.clear();
  bool any = false;
  auto st = ForEachField(data, types, [&](char type, std::string_view field) {
    // AppendField has to stand on the left: with `any ||` first, short-circuiting would drop every
    // field after the first usable one.
    any = AppendField(out, type, field, width) || any;
  });
  if (!st) return Fail(std::move(st.error()));
  return any;
}

Status ReadStarDict(const Input& input, const IfoInfo& ifo, const std::string& scratch_dir, EntrySink& sink,
                    ProgressBar* progress) {
  auto data = DataFile::Open(input.data, scratch_dir, progress);
  if (!data) return Fail(std::move(data.error()));
  const std::size_t width = GuessWrapWidth(input, ifo, *data);
  auto in = InputStream::Open(input.index, progress);
  if (!in) return Fail(std::move(in.error()));
  IdxReader idx(*in, ifo.idxoffsetbits);
  IdxRecord r;
  std::string bytes;
  std::string text;
  for (;;) {
    auto more = idx.Next(r);
    if (!more) return Fail(std::move(more.error()));
    if (!*more) break;
    const auto entry = [&] { return input.index + ": " + EntryName(idx.count(), r.word); };
    // Written as a subtraction because offset + size could wrap around with 64-bit offsets. With
    // 100 bytes of data and offset 90, a size of 10 passes and 11 fails; the first test keeps the
    // subtraction from going below zero.
    if (r.offset > data->size() || r.size > data->size() - r.offset)
      return Fail(entry() + ": offset " + std::to_string(r.offset) + " and size " + std::to_string(r.size) +
                  " reach beyond the " + std::to_string(data->size()) + " bytes of " + input.data);
    if (auto st = data->Read(r.offset, r.size, bytes); !st) return Fail(std::move(st.error()));
    auto usable = StarDictEntryText(bytes, ifo.sametypesequence, text, width);
    if (!usable) return Fail(Error::Wrap(entry(), std::move(usable.error())));
    // A skipped record has already been counted by the reader, so the entries after it keep their
    // index numbers.
    if (!*usable) {
      sink.Skip();
      continue;
    }
    // Passes the number from 0, the numbering that synonym targets use, while messages count from
    // 1.
    if (auto st = sink.Add(idx.count() - 1, r.word, text); !st)
      return Fail(Error::Wrap(entry(), std::move(st.error())));
  }
  // Can only be checked once the index is exhausted, when its entries are already in the sink.
  // Only a shortfall fails; an index with more records than wordcount passes.
  if (idx.count() < ifo.wordcount)
    return Fail(input.index + ": the index ends after entry " + std::to_string(idx.count()) + ", but " +
                input.path + " gives wordcount=" + std::to_string(ifo.wordcount));
  if (ifo.idxfilesize && in->position() < *ifo.idxfilesize)
    return Fail(input.index + ": the index ends after byte " + std::to_string(in->position()) + ", but " +
                input.path + " gives idxfilesize=" + std::to_string(*ifo.idxfilesize));
  if (input.synonyms.empty()) return {};
  return ReadSynonyms(input, idx.count(), sink, progress);
}

}  // namespace quillix::import
