#include "rest/page.h"

#include <algorithm>

#include "base/utf8.h"

namespace quillix::rest {

namespace {

// Only the page's own files run and style it, it connects only to this
// server, and nothing may frame it. Dictionary text reaches the page as text
// nodes; should markup ever slip through, it finds no script source, no
// inline handler and no foreign host it could reach.
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

void AddHeaders(Response& r, const PageFile& f) {
  r.fields = {
      {"ETag", std::string(f.etag)},
      // Revalidate on every load: a new program version brings new files
      // under the same names, and a matching ETag costs a 304 only.
      {"Cache-Control", "no-cache"},
      {"Content-Security-Policy", std::string(kContentSecurityPolicy)},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
  };
}

}  // namespace

bool EtagMatches(std::string_view if_none_match, std::string_view etag) {
  const auto opaque = [](std::string_view tag) {
    tag = utf8::TrimSpace(tag);
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    return tag;
  };
  if (utf8::TrimSpace(if_none_match) == "*") return true;
  while (!if_none_match.empty()) {
    const std::size_t comma = if_none_match.find(',');
    if (opaque(if_none_match.substr(0, comma)) == opaque(etag)) return true;
    if (comma == std::string_view::npos) break;
    if_none_match.remove_prefix(comma + 1);
  }
  return false;
}

Response ServePageFile(std::string_view name, std::string_view method, std::string_view if_none_match) {
  const auto files = PageFiles();
  const auto file = std::ranges::find(files, name, &PageFile::name);
  if (file == files.end()) return TextResponse(404, "404 page not found");
  if (method != "GET" && method != "HEAD") {
    Response r = TextResponse(405, "405 method not allowed");
    r.fields = {{"Allow", "GET, HEAD"}};
    return r;
  }
  Response r;
  AddHeaders(r, *file);
  if (!if_none_match.empty() && EtagMatches(if_none_match, file->etag)) {
    r.status = 304;
    return r;
  }
  r.content_type = file->content_type;
  r.body = file->bytes;
  return r;
}

}  // namespace quillix::rest
