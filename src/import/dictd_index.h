// The index of a dictd dictionary: one line per headword, "headword TAB
// offset TAB length", the numbers in dictd's base64 digits (A-Z, a-z, 0-9,
// +, / for 0 to 63, most significant first), and with dictfmt's
// --index-keep-orig a fourth field holding the headword as written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "import/input_stream.h"

namespace quillix::import {

struct DictdIndexLine {
  std::string headword;  // the fourth field when there is one
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// A number in dictd's base64 digits; nothing for an empty text, another
// character or a value beyond 2^63.
std::optional<std::uint64_t> DictdNumber(std::string_view digits);

// dictd's own entries (00-database-info, 00databaseshort, 00-gcide-url...).
bool IsDictdMetadata(std::string_view headword);

class DictdIndexReader {
 public:
  explicit DictdIndexReader(InputStream& in) : in_(in) {}

  // The next line that is not empty; false at the end. A line without the
  // three fields, a bad number or a length above kMaxDefinitionBytes fails
  // with "FILE:LINE: ...".
  Result<bool> Next(DictdIndexLine& r);
  // The number of the line read last, from 1.
  std::uint64_t line() const { return line_; }

 private:
  Error LineError(std::string_view what) const;

  InputStream& in_;
  std::uint64_t line_ = 0;
  std::string text_;
};

}  // namespace quillix::import
