/*
 * Estimates the token count of a full-text query in one pass and refuses a query over either
 * limit; the byte length is tested first, so this check scans at most 4096 bytes.
 */
#include "lookup/query_bounds.h"

#include <string>

#include "base/utf8.h"

namespace quillix::lookup {

namespace {

bool IsAsciiAlnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::size_t CountFullTextTerms(std::string_view query) {
  std::size_t terms = 0;
  bool in_run = false;
  for (std::size_t i = 0; i < query.size();) {
    const utf8::Decoded d = utf8::DecodeAt(query, i);
    i += d.size;
    const bool alnum = IsAsciiAlnum(d.cp);
    // "ab-1" counts 2, since the hyphen ends the first run. "aéb" counts 3: é counts by itself and
    // also ends the run, so b starts a new one.
    if (d.cp >= 0x80 || (alnum && !in_run)) ++terms;
    in_run = alnum;
  }
  return terms;
}

Status CheckFullTextQuery(std::string_view query) {
  if (query.size() > kMaxFullTextQueryBytes)
    return Fail("full-text query too long: " + std::to_string(query.size()) + " bytes (at most " +
                    std::to_string(kMaxFullTextQueryBytes) + ")",
                ErrorKind::kInvalidArgument);
  if (const std::size_t terms = CountFullTextTerms(query); terms > kMaxFullTextQueryTerms)
    return Fail("full-text query too long: " + std::to_string(terms) + " terms (at most " +
                    std::to_string(kMaxFullTextQueryTerms) + ")",
                ErrorKind::kInvalidArgument);
  return {};
}

}  // namespace quillix::lookup
