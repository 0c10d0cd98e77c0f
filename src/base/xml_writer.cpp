/*
 * Appends XML to a string the caller owns, which must outlive the writer. Start pushes the
 * element's name on open_ and End pops it to write the closing tag, so the calls must nest.
 * BeginLine runs before each start tag and indents by the depth of open_; an empty indent puts
 * everything on one line.
 */
#include "base/xml_writer.h"

#include "base/utf8.h"

namespace quillix {

XmlWriter::XmlWriter(std::string& out, std::string indent) : out_(out), indent_(std::move(indent)) {}

void XmlWriter::BeginLine() {
  // Tells End to put the parent's closing tag on its own line. With two spaces of indent, a
  // holding b gives "<a>", "  <b>x</b>", "</a>" on three lines, while a childless a stays
  // "<a></a>".
  if (!open_.empty()) open_.back().has_children = true;
  if (started_ && !indent_.empty()) {
    out_.push_back('\n');
    for (std::size_t i = 0; i < open_.size(); ++i) out_.append(indent_);
  }
  started_ = true;
}

void XmlWriter::Start(std::string_view name) {
  BeginLine();
  out_.append("<").append(name).append(">");
  open_.push_back({std::string(name), false});
}

void XmlWriter::End() {
  if (open_.empty()) return;
  const Open top = std::move(open_.back());
  // Popped before indenting, so the closing tag lines up with its start tag.
  open_.pop_back();
  if (top.has_children && !indent_.empty()) {
    out_.push_back('\n');
    for (std::size_t i = 0; i < open_.size(); ++i) out_.append(indent_);
  }
  out_.append("</").append(top.name).append(">");
}

void XmlWriter::TextElement(std::string_view name, std::string_view text) {
  BeginLine();
  out_.append("<").append(name).append(">");
  AppendXmlText(out_, text);
  out_.append("</").append(name).append(">");
}

namespace {

const char* AsciiEscape(unsigned char c) {
  switch (c) {
    case '"':
      return "&#34;";
    case '\'':
      return "&#39;";
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    // Written as references, these survive a reader's line-end and attribute white space
    // normalisation.
    case '\t':
      return "&#x9;";
    case '\n':
      return "&#xA;";
    case '\r':
      return "&#xD;";
    default:
      return nullptr;
  }
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool InXmlRange(char32_t cp) {
  // Leaves out U+FFFE and U+FFFF, which are valid UTF-8 but not XML characters.
  return (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view s) {
  // `s` must not view into `out`, as this may move its buffer.
  out.reserve(out.size() + s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (const char* esc = AsciiEscape(c)) {
        out.append(esc);
      } else if (c < 0x20) {
        out.append(kReplacementUtf8);
      } else {
        out.push_back(static_cast<char>(c));
      }
      ++i;
      continue;
    }
    const utf8::Decoded d = utf8::DecodeAt(s, i);
    const bool invalid = d.size == 1 && d.cp == utf8::kReplacement;
    if (invalid || !InXmlRange(d.cp)) {
      out.append(kReplacementUtf8);
    } else {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
}

}  // namespace quillix
