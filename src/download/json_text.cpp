/*
 * Reads members of parsed JSON leniently: an absent member or one of an unfit type gives empty
 * text or 0, not an error. To become text, a number is split into its shortest digits and a
 * decimal exponent, which are then laid out again in plain or exponent form.
 */
#include "download/json_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/utf8.h"

namespace quillix::download {

namespace {

// Digits and exponent of the shortest scientific form: "1.25e+03" gives
// ("125", 3).
void ShortestDigits(double v, std::string& digits, int& exponent) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view s(buf, r.ptr);
  const std::size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') digits.push_back(c);
  // from_chars accepts a minus but no plus, so the plus is stepped over: "e+03" is parsed from
  // "03", "e-05" from "-05".
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exponent);
}

std::string ExponentForm(const std::string& digits, int exponent) {
  std::string out(1, digits[0]);
  // The 1 is a start position, not a length: digits "125" with exponent 6 give "1.25e+06".
  if (digits.size() > 1) out.append(".").append(digits, 1);
  out.append(exponent < 0 ? "e-" : "e+");
  const int mag = exponent < 0 ? -exponent : exponent;
  if (mag < 10) out.push_back('0');
  return out + std::to_string(mag);
}

std::string DecimalForm(const std::string& digits, int exponent) {
  // With digits "125", exponent -3 makes point -2 and gives "0.00125", exponent 1 gives "12.5",
  // and exponent 5 pads with zeros to "125000".
  const int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) return "0." + std::string(-point, '0') + digits;
  if (static_cast<std::size_t>(point) >= digits.size()) {
    return digits + std::string(point - digits.size(), '0');
  }
  return digits.substr(0, point) + "." + digits.substr(point);
}

}  // namespace

std::string NumberText(double v) {
  // Negative zero equals 0 and is not below it, so signbit is what keeps its sign.
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  std::string sign = v < 0 ? "-" : "";
  std::string digits;
  int exponent = 0;
  ShortestDigits(std::fabs(v), digits, exponent);
  if (exponent < -4 || exponent >= 6) return sign + ExponentForm(digits, exponent);
  return sign + DecimalForm(digits, exponent);
}

std::string MemberText(const nlohmann::json& object, std::string_view key) {
  // find returns end() for a value that is not an object, so such a value gives "" too.
  const auto it = object.find(key);
  if (it == object.end()) return "";
  switch (it->type()) {
    case nlohmann::json::value_t::string:
      return std::string(utf8::TrimSpace(it->get_ref<const std::string&>()));
    case nlohmann::json::value_t::boolean:
      return it->get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // Integers take the same route through double, so 1000000 reads "1e+06".
      return NumberText(it->get<double>());
    default:
      return "";
  }
}

std::int64_t MemberWhole(const nlohmann::json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return 0;
  const double v = std::trunc(it->get<double>());
  // Converting an out-of-range double to an integer is undefined, so the range is tested first.
  // 2^63 is one above the largest int64 and is refused by >=, while -2^63 itself fits, hence the
  // strict < below.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (v >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (v < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

}  // namespace quillix::download
