/*
 * Fills answers whose bodies end in one newline; errors are wrapped in a JSON object and passed
 * through WriteJson, while text answers start from a fresh Response.
 */
#include "rest/response.h"

#include "base/json_string.h"

namespace quillix::rest {

// Leaves location and fields as they were.
void WriteJson(Response& r, unsigned status, std::string json) {
  r.content_type = kJsonContentType;
  r.status = status;
  r.body = std::move(json);
  r.body.push_back('\n');
}

void WriteApiError(Response& r, unsigned status, std::string_view message) {
  std::string json = "{\"error\":";
  AppendJsonString(json, message, false);
  json.push_back('}');
  WriteJson(r, status, std::move(json));
}

Response TextResponse(unsigned status, std::string text) {
  Response r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::move(text);
  r.body.push_back('\n');
  return r;
}

}  // namespace quillix::rest
