// Arbitrary bytes, plain or gzipped, as the index files `import` reads: the
// first byte picks StarDict's .idx with 32- or 64-bit offsets, its .syn,
// a dictd .index or a StarDict .ifo. Aborts when a reader hands on a record
// beyond its bounds or fails without naming the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "import/dictd_index.h"
#include "import/input_stream.h"
#include "import/limits.h"
#include "import/stardict_index.h"

namespace {

using namespace quillix::import;
using quillix::fuzz::Check;

constexpr std::string_view kName = "in.idx";

// Runs `next` until the end or a failure, which must name the file.
template <class Next>
void Drain(Next next) {
  for (;;) {
    auto more = next();
    if (!more) {
      Check(more.error().message().starts_with(kName), "error without the file's name",
            more.error().message());
      return;
    }
    if (!*more) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  InputStream in = InputStream::FromMemory(bytes, std::string(kName));
  switch (data[0] % 5) {
    case 0:
    case 1: {
      IdxReader reader(in, data[0] % 5 == 0 ? 32 : 64);
      IdxRecord r;
      Drain([&] {
        auto more = reader.Next(r);
        if (more && *more) {
          Check(r.word.size() <= kMaxHeadwordBytes && r.word.find('\0') == std::string::npos, "idx word",
                r.word);
          Check(r.size <= kMaxDefinitionBytes, "idx size");
        }
        return more;
      });
      break;
    }
    case 2: {
      SynReader reader(in);
      SynRecord r;
      Drain([&] {
        auto more = reader.Next(r);
        if (more && *more) Check(r.word.size() <= kMaxHeadwordBytes, "syn word", r.word);
        return more;
      });
      break;
    }
    case 3: {
      DictdIndexReader reader(in);
      DictdIndexLine r;
      Drain([&] {
        auto more = reader.Next(r);
        if (more && *more) {
          Check(r.length <= kMaxDefinitionBytes, "dictd length");
          Check(r.headword.find_first_of("\t\n") == std::string::npos, "dictd headword", r.headword);
        }
        return more;
      });
      break;
    }
    default: {
      auto ifo = ParseIfo(bytes, std::string(kName));
      if (ifo) Check(ifo->idxoffsetbits == 32 || ifo->idxoffsetbits == 64, "ifo offset bits");
      if (!ifo) Check(ifo.error().message().starts_with(kName), "ifo error without the file's name");
    }
  }
  return 0;
}
