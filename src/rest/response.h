// An answer of the API, independent of the HTTP library, and the two writers
// of its JSON bodies.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillix::rest {

struct Response {
  unsigned status = 200;
  std::string content_type;
  std::string location;  // redirects only
  std::string body;
  std::vector<std::pair<std::string, std::string>> fields;  // further header fields
};

inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";

// Sets the JSON content type and the status; the body is `json` (compact,
// written by the caller with its keys in order) and one newline.
void WriteJson(Response& r, unsigned status, std::string json);

// WriteJson with {"error": message}.
void WriteApiError(Response& r, unsigned status, std::string_view message);

// 200 with {"status": "ok"}.
void WriteHealth(Response& r);

// A plain-text answer such as "404 page not found".
Response TextResponse(unsigned status, std::string text);

}  // namespace quillix::rest
