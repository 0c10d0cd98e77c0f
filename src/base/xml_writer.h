// A small XML writer: one element per line, indented per level, text-only
// elements on one line, no declaration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillix {

class XmlWriter {  // appends to a string
 public:
  explicit XmlWriter(std::string& out, std::string indent = "  ");

  void Start(std::string_view name);                               // <name>
  void End();                                                      // </name> (own line if it had children)
  void TextElement(std::string_view name, std::string_view text);  // <name>text</name> on one line

 private:
  void BeginLine();

  struct Open {
    std::string name;
    bool has_children = false;
  };
  std::string& out_;
  std::string indent_;
  std::vector<Open> open_;
  bool started_ = false;  // anything written yet
};

// Appends s as escaped element text. Characters outside the XML range
// (controls other than tab, LF and CR, U+FFFE, U+FFFF, invalid bytes) become U+FFFD.
void AppendXmlText(std::string& out, std::string_view s);

}  // namespace quillix
