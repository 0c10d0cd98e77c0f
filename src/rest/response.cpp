/*
 * Fills in Response objects: the JSON writers change one the caller owns, while TextResponse
 * builds a new one.
 */
#include "rest/response.h"

#include "base/json_writer.h"

namespace quillix::rest {

// Leaves location and fields as they were, so a caller may set them before or after.
void WriteJson(Response& r, unsigned status, std::string json) {
  r.content_type = kJsonContentType;
  r.status = status;
  r.body = std::move(json);
  r.body.push_back('\n');
}

namespace {

// {"<key>":"<text>"}, compact, <, > and & as they are.
std::string OneMember(std::string_view key, std::string_view text) {
  std::string json;
  JsonWriter w(json, {});
  w.BeginObject();
  w.Key(key);
  w.String(text);
  w.EndObject();
  return json;
}

}  // namespace

void WriteApiError(Response& r, unsigned status, std::string_view message) {
  WriteJson(r, status, OneMember("error", message));
}

void WriteHealth(Response& r) { WriteJson(r, 200, OneMember("status", "ok")); }

Response TextResponse(unsigned status, std::string text) {
  Response r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body = std::move(text);
  // The newline is part of the body and counts in the Content-Length that the session sends.
  r.body.push_back('\n');
  return r;
}

}  // namespace quillix::rest
