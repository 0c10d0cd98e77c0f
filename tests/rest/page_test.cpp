// The page's embedded files: their bytes, types and headers, the ETag
// revalidation and the answers to other names and methods.
#include "rest/page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace quillix::rest {
namespace {

// Reads in binary mode, since the comparison with the served body is byte for byte. A file that
// can't be opened gives an empty string, so the mismatch shows up in the calling test and not
// here.
std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(QUILLIX_SOURCE_DIR) + "/src/rest/ui/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies the header list into a map, so a test can look a name up with []; an absent header then
// reads as "" and fails the comparison. If a name occurs twice, the first one stays.
std::map<std::string, std::string> Fields(const Response& r) { return {r.fields.begin(), r.fields.end()}; }

// Compared as one whole string, so the order of the directives and the spacing between them count
// too.
const std::string kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
    "base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

TEST(Page, FilesAreTheSourcesWithTheirTypeAndSafetyHeaders) {
  const std::pair<std::string, std::string> files[] = {
      {"", "text/html; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"style.css", "text/css; charset=utf-8"},
      {"icon.svg", "image/svg+xml"},
  };
  // Stops the test when the page gains or loses a file without a matching row in the table above.
  ASSERT_EQ(PageFiles().size(), std::size(files));
  std::map<std::string, std::string> etags;
  for (const auto& [name, type] : files) {
    const Response r = ServePageFile(name, "GET", "");
    EXPECT_EQ(r.status, 200u) << name;
    EXPECT_EQ(r.content_type, type) << name;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
    EXPECT_TRUE(r.body == SourceFile(name.empty() ? "index.html" : name))
        << name << ": not the source's bytes";
    auto f = Fields(r);
    EXPECT_EQ(f["Content-Security-Policy"], kPolicy) << name;
    EXPECT_EQ(f["X-Content-Type-Options"], "nosniff") << name;
    EXPECT_EQ(f["Referrer-Policy"], "no-referrer") << name;
    EXPECT_EQ(f["Cache-Control"], "no-cache") << name;
    // Two quotes around 20 characters.
    EXPECT_EQ(f["ETag"].size(), 22u) << f["ETag"];
    EXPECT_TRUE(f["ETag"].starts_with('"') && f["ETag"].ends_with('"')) << f["ETag"];
    // Keyed by tag, so two files with the same tag fall into one entry and the count after the
    // loop comes out below four.
    etags[f["ETag"]] = name;
  }
  EXPECT_EQ(etags.size(), std::size(files)) << "ETags differ between files";
}

TEST(Page, IfNoneMatch) {
  const std::string etag = Fields(ServePageFile("app.js", "GET", ""))["ETag"];
  const std::string other = Fields(ServePageFile("style.css", "GET", ""))["ETag"];
  // The header is a comma-separated list in which blanks around a tag and a W/ prefix don't
  // matter; one matching tag, or a lone *, gives 304. Empty items and a W/ with no tag behind it
  // match nothing.
  const std::pair<std::string, unsigned> cases[] = {
      {etag, 304},
      {"W/" + etag, 304},
      {other + ", " + etag, 304},
      {" " + other + ",W/" + etag + " ", 304},
      {"*", 304},
      {other, 200},
      {etag.substr(1, etag.size() - 2), 200},  // unquoted: a different tag
      {"W/", 200},
      {",,", 200},
  };
  for (const auto& [header, status] : cases) {
    const Response r = ServePageFile("app.js", "GET", header);
    EXPECT_EQ(r.status, status) << header;
    EXPECT_EQ(Fields(r)["ETag"], etag) << header;
    // The body is missing exactly when the answer is 304, while the ETag comes with both outcomes.
    EXPECT_EQ(r.body.empty(), status == 304) << header;
  }
  EXPECT_EQ(ServePageFile("app.js", "HEAD", etag).status, 304u);
}

TEST(Page, OtherNamesAndMethods) {
  const Response head = ServePageFile("", "HEAD", "");
  EXPECT_EQ(head.status, 200u);  // the session leaves out the body
  // Names match exactly, case included, and the index page answers only to the empty name.
  for (const char* name : {"index.html", "nope.js", "app.js/", "APP.JS"}) {
    const Response r = ServePageFile(name, "GET", "");
    EXPECT_EQ(r.status, 404u) << name;
    EXPECT_EQ(r.body, "404 page not found\n") << name;
  }
  for (const char* method : {"POST", "PUT", "DELETE", "get"}) {
    const Response r = ServePageFile("", method, "");
    EXPECT_EQ(r.status, 405u) << method;
    EXPECT_EQ(Fields(r)["Allow"], "GET, HEAD") << method;
  }
}

}  // namespace
}  // namespace quillix::rest
