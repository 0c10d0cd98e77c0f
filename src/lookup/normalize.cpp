#include "lookup/normalize.h"

#include "base/utf8.h"
#include "db/headword.h"

namespace quillix::lookup {

std::optional<std::string> NormalizedTerm(Kind kind, std::string_view trimmed) {
  auto normal = kind == Kind::kMeaning ? utf8::Nfc(trimmed) : db::NormalizedHeadword(trimmed);
  if (!normal || *normal == trimmed) return std::nullopt;
  return normal;
}

}  // namespace quillix::lookup
