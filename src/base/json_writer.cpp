/*
 * Turns a sequence of calls, or a parsed JSON tree, into JSON text appended to the caller's
 * string. Each key, value and opening bracket passes through BeforeValue, which places commas and
 * line breaks from a stack holding one flag per open container. WriteValue walks a tree
 * recursively and drives the same calls, so both routes print alike. The writer does not check the
 * order of calls: a key must be followed by its value, and each Begin needs its matching End.
 */
#include "base/json_writer.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/json_writer_ordered.h"

namespace quillix {

JsonWriter::JsonWriter(std::string& out, JsonOptions opts) : out_(out), opts_(std::move(opts)) {}

void JsonWriter::NewLine(std::size_t depth) {
  out_.push_back('\n');
  for (std::size_t i = 0; i < depth; ++i) out_.append(opts_.indent);
}

void JsonWriter::BeforeValue() {
  // A value after its key belongs to the same member, so the comma and line break already written
  // before the key must not be repeated.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // The root value has no container around it and gets neither comma nor line break.
  if (has_items_.empty()) return;
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
  if (!opts_.indent.empty()) NewLine(has_items_.size());
}

void JsonWriter::Open(char c) {
  // The bracket is itself an item of the outer container, so this must run before the new level is
  // pushed.
  BeforeValue();
  out_.push_back(c);
  has_items_.push_back(false);
}

void JsonWriter::Close(char c) {
  const bool had_items = has_items_.back();
  has_items_.pop_back();
  // The level is already popped, so the closing bracket lines up with the line that opened the
  // container. An empty one closes on the same line, as in "[]".
  if (had_items && !opts_.indent.empty()) NewLine(has_items_.size());
  out_.push_back(c);
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(std::string_view k) {
  BeforeValue();
  AppendJsonString(out_, k, opts_.escape_html);
  out_.append(opts_.indent.empty() ? ":" : ": ");
  after_key_ = true;
}

void JsonWriter::String(std::string_view s) {
  BeforeValue();
  AppendJsonString(out_, s, opts_.escape_html);
}

void JsonWriter::Int(std::int64_t v) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  Raw(std::string_view(buf, r.ptr));
}

void JsonWriter::Bool(bool b) { Raw(b ? "true" : "false"); }
void JsonWriter::Null() { Raw("null"); }

void JsonWriter::Raw(std::string_view text) {
  BeforeValue();
  out_.append(text);
}

namespace {

// Shortest round-trip digits: plain decimal between 1e-6 and 1e21, otherwise
// an exponent with at least one digit ("1e-7", "1e+21").
std::string FormatFloat(double d) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  const double a = std::fabs(d);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    const std::size_t n = sci.size();
    // to_chars pads the exponent to two digits: "1e-07" becomes "1e-7". Large values start at
    // "1e+21" and need no trimming.
    if (n >= 4 && sci[n - 4] == 'e' && sci[n - 3] == '-' && sci[n - 2] == '0') sci.erase(n - 2, 1);
    return sci;
  }
  // Rebuild the fixed form from the shortest digits and the exponent.
  const std::size_t e = sci.find('e');
  int exp = 0;
  // from_chars accepts a minus sign but no plus, so a plus is skipped.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  const bool neg = std::signbit(d);
  std::string out = neg ? "-" : "";
  std::string digits;
  for (std::size_t i = neg ? 1 : 0; i < e; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  // 0.00125 has digits "125" and point -2, giving "0." + "00" + "125". 1500 has "15" and point 4,
  // so two zeros follow. 123.5 has "1235" and point 3, and is split into "123" and "5". Zero has
  // "0" and point 1, and keeps its sign as "-0".
  const int point = exp + 1;  // digits before the decimal point
  if (point <= 0) {
    out.append("0.").append(static_cast<std::size_t>(-point), '0').append(digits);
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out.append(digits).append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, point).append(".").append(digits, point);
  }
  return out;
}

void AppendFloat(JsonWriter& w, double d) {
  // JSON has no form for infinities and NaN, so they are written as null.
  if (!std::isfinite(d)) {
    w.Null();
    return;
  }
  w.Raw(FormatFloat(d));
}

// One template serves both the sorted and the insertion-ordered JSON types; it recurses once per
// level of nesting.
template <class J>
void WriteValue(JsonWriter& w, const J& v) {
  switch (v.type()) {
    case nlohmann::detail::value_t::object:
      w.BeginObject();
      for (auto it = v.begin(); it != v.end(); ++it) {
        w.Key(it.key());
        WriteValue(w, it.value());
      }
      w.EndObject();
      return;
    case nlohmann::detail::value_t::array:
      w.BeginArray();
      for (const auto& item : v) WriteValue(w, item);
      w.EndArray();
      return;
    case nlohmann::detail::value_t::string:
      w.String(v.template get_ref<const std::string&>());
      return;
    case nlohmann::detail::value_t::boolean:
      w.Bool(v.template get<bool>());
      return;
    case nlohmann::detail::value_t::number_integer:
      w.Int(v.template get<std::int64_t>());
      return;
    case nlohmann::detail::value_t::number_unsigned:
      // Int takes a signed value, and numbers above the signed 64-bit maximum would come out
      // negative there.
      w.Raw(std::to_string(v.template get<std::uint64_t>()));
      return;
    case nlohmann::detail::value_t::number_float:
      AppendFloat(w, v.template get<double>());
      return;
    default:
      w.Null();
      return;
  }
}

}  // namespace

void AppendJsonValue(std::string& out, const nlohmann::json& v, const JsonOptions& opts) {
  JsonWriter w(out, opts);
  WriteValue(w, v);
}

void AppendJsonValue(std::string& out, const nlohmann::ordered_json& v, const JsonOptions& opts) {
  JsonWriter w(out, opts);
  WriteValue(w, v);
}

}  // namespace quillix
