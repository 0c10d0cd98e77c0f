// A small JSON writer in the dialect the program prints everywhere: compact or
// indented, keys in the order they are written, optional HTML escaping.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_string.h"

namespace quillix {

struct JsonOptions {
  std::string indent;  // "" = compact
  bool escape_html = false;
};

// Streaming writer appending to a string. With an indent, every member and
// item stands on its own line ("key": value), empty containers stay on one
// line and the root starts at column 0; no trailing newline is written.
class JsonWriter {
 public:
  JsonWriter(std::string& out, JsonOptions opts);

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  void Key(std::string_view k);
  void String(std::string_view s);
  void Int(std::int64_t v);
  void Bool(bool b);
  void Null();
  // Appends pre-encoded value text (a number, literal) as the next value.
  void Raw(std::string_view text);

 private:
  void BeforeValue();
  void Open(char c);
  void Close(char c);
  void NewLine(std::size_t depth);

  std::string& out_;
  JsonOptions opts_;
  std::vector<bool> has_items_;  // one per open container
  bool after_key_ = false;
};

// Writes a parsed value in the same dialect; members in the container's
// iteration order, so nlohmann::json (std::map) gives sorted keys.
void AppendJsonValue(std::string& out, const nlohmann::json& v, const JsonOptions& opts);

}  // namespace quillix
