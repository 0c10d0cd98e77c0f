// How the release documents' JSON values are read as text and as whole numbers.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace quillix::download {

// A number in the shortest form that reads back exactly; exponent form
// ("1e+06", "1e-05") when the decimal exponent is below -4 or at least 6.
std::string NumberText(double v);

// A member of `object` as text, trimmed: a string as it is, a number by
// NumberText, true/false as words; absent, null, arrays and objects give "".
std::string MemberText(const nlohmann::json& object, std::string_view key);

// A numeric member truncated toward zero (saturating); 0 for anything else.
std::int64_t MemberWhole(const nlohmann::json& object, std::string_view key);

}  // namespace quillix::download
