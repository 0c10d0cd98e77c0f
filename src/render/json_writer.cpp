/*
 * Streams JSON text into a string, with optional indentation, and turns nlohmann values into the
 * same text. Each value or key first passes through BeforeValue, which places commas and line
 * breaks from a stack holding one flag per open container. WriteValue walks a document recursively
 * and drives the writer's methods, while AppendJsonString does the quoting and AppendFloat the
 * floating-point numbers. The writer does not check the call order: a caller must pair each Begin
 * with its End and follow each Key with exactly one value.
 */
#include "render/json_writer.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/utf8.h"

namespace quillix::render {

JsonWriter::JsonWriter(std::string& out, JsonOptions opts) : out_(out), opts_(std::move(opts)) {}

void JsonWriter::NewLine(std::size_t depth) {
  out_.push_back('\n');
  for (std::size_t i = 0; i < depth; ++i) out_.append(opts_.indent);
}

// Writing {"a":1,"b":2}: key a finds the flag false and sets it, value 1 only clears after_key_,
// and key b finds the flag true and so puts the comma first.
void JsonWriter::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // At the top level there is no container and hence no separator, so a second top-level value
  // would directly follow the first.
  if (has_items_.empty()) return;
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
  if (!opts_.indent.empty()) NewLine(has_items_.size());
}

void JsonWriter::Open(char c) {
  BeforeValue();
  out_.push_back(c);
  has_items_.push_back(false);
}

// Needs an open container, as back() and pop_back() on an empty stack are undefined.
void JsonWriter::Close(char c) {
  const bool had_items = has_items_.back();
  has_items_.pop_back();
  // The flag is already popped, so the bracket lines up with the line that opened it; an empty
  // container stays on one line as [] or {}.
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
  // The longest value, the minimum of int64, takes 20 characters, so to_chars cannot run out of
  // room.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  Raw(std::string_view(buf, r.ptr));
}

void JsonWriter::Bool(bool b) { Raw(b ? "true" : "false"); }
void JsonWriter::Null() { Raw("null"); }

// The text goes out unescaped and must already be a complete JSON value.
void JsonWriter::Raw(std::string_view text) {
  BeforeValue();
  out_.append(text);
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, unsigned v) {
  out.append("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(v >> shift) & 0xF]);
}

// The escape for an ASCII byte, or nullptr when it is written as it is.
const char* AsciiEscape(unsigned char c, bool escape_html) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '<':
      return escape_html ? "\\u003c" : nullptr;
    case '>':
      return escape_html ? "\\u003e" : nullptr;
    case '&':
      return escape_html ? "\\u0026" : nullptr;
    default:
      return nullptr;
  }
}

// Whether an ASCII byte is written as it is (not a control, quote,
// backslash, nor with escape_html one of < > &).
struct PlainAscii {
  // First index is escape_html, second the byte; 0x7F counts as plain.
  bool plain[2][128];
  constexpr PlainAscii() : plain{} {
    for (int html = 0; html < 2; ++html)
      for (unsigned c = 0x20; c < 0x80; ++c)
        plain[html][c] = c != '"' && c != '\\' && !(html && (c == '<' || c == '>' || c == '&'));
  }
};
constexpr PlainAscii kPlainAscii;

// A position past the end yields false, which makes a truncated sequence invalid instead of
// reading beyond the text.
bool Continuation(std::string_view s, std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
  if (i >= s.size()) return false;
  const auto c = static_cast<unsigned char>(s[i]);
  return c >= lo && c <= hi;
}

// The size of the well-formed UTF-8 sequence at s[i] (lead byte 0x80 or
// above) when it is written as it is, else 0: an invalid sequence or U+2028
// and U+2029, which are escaped.
std::size_t PlainSequence(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to 0.
  if (c >= 0xC2 && c <= 0xDF) return Continuation(s, i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // After E0 a second byte below A0 would be overlong, and after ED one above 9F would encode a
    // surrogate.
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    if (!Continuation(s, i + 1, lo, hi) || !Continuation(s, i + 2)) return 0;
    if (c == 0xE2 && s[i + 1] == '\x80' && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // The same for four bytes: F0 needs at least 90 to avoid an overlong form, and F4 at most 8F
    // to stay within U+10FFFF.
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return Continuation(s, i + 1, lo, hi) && Continuation(s, i + 2) && Continuation(s, i + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s, bool escape_html) {
  out.reserve(out.size() + s.size() + 2);
  out.push_back('"');
  const bool(&plain)[128] = kPlainAscii.plain[escape_html];
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of bytes written as they are go out in one append.
    std::size_t run = i;
    while (run < s.size()) {
      const auto c = static_cast<unsigned char>(s[run]);
      if (c < 0x80) {
        if (!plain[c]) break;
        ++run;
        continue;
      }
      const std::size_t n = PlainSequence(s, run);
      if (n == 0) break;
      run += n;
    }
    out.append(s.substr(i, run - i));
    if (run == s.size()) break;
    i = run;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (const char* esc = AsciiEscape(c, escape_html)) {
        out.append(esc);
      } else {
        AppendUnicodeEscape(out, c);
      }
      ++i;
      continue;
    }
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    // The size tells an invalid byte from a real U+FFFD, which takes three bytes and was already
    // copied as plain.
    if (d.size == 1 && d.cp == utf8::kReplacement) {
      out.append("\\ufffd");
    } else {
      // Only U+2028 and U+2029 are well formed yet not plain, so four digits are enough.
      AppendUnicodeEscape(out, d.cp);
    }
    i += d.size;
  }
  out.push_back('"');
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
    // to_chars writes at least two exponent digits, so 1e-07 becomes 1e-7; positive exponents here
    // start at 21 and have no leading zero.
    if (n >= 4 && sci[n - 4] == 'e' && sci[n - 3] == '-' && sci[n - 2] == '0') sci.erase(n - 2, 1);
    return sci;
  }
  // Rebuild the fixed form from the shortest digits and the exponent.
  const std::size_t e = sci.find('e');
  int exp = 0;
  // from_chars rejects a leading '+', so it is skipped, while a '-' is left for it to read.
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  // signbit also catches negative zero, which comes out as -0.
  const bool neg = std::signbit(d);
  std::string out = neg ? "-" : "";
  std::string digits;
  for (std::size_t i = neg ? 1 : 0; i < e; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  // 1.5e-3 has point -2 and gives 0.0015; 1.5e3 has point 4 and gives 1500; 1.25e1 has point 2 and
  // gives 12.5.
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
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(d)) {
    w.Null();
    return;
  }
  w.Raw(FormatFloat(d));
}

// A template because json and ordered_json are distinct types; members follow the iteration order
// of the given type, and recursion goes as deep as the nesting.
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
    // Kept apart from Int, since values above the int64 maximum would not fit there.
    case nlohmann::detail::value_t::number_unsigned:
      w.Raw(std::to_string(v.template get<std::uint64_t>()));
      return;
    case nlohmann::detail::value_t::number_float:
      AppendFloat(w, v.template get<double>());
      return;
    // Null itself, and the binary and discarded kinds, which have no JSON form.
    default:
      w.Null();
      return;
  }
}

}  // namespace

// Appends to out without clearing it; members come sorted by key, the default order of
// nlohmann::json.
void AppendJsonValue(std::string& out, const nlohmann::json& v, const JsonOptions& opts) {
  JsonWriter w(out, opts);
  WriteValue(w, v);
}

// Here members keep their insertion order.
void AppendJsonValue(std::string& out, const nlohmann::ordered_json& v, const JsonOptions& opts) {
  JsonWriter w(out, opts);
  WriteValue(w, v);
}

}  // namespace quillix::render
