// `quillix serve` end to end: its options and start-up failures, then the
// routes over real HTTP against a running server process.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "e2e/e2e.h"
#include "support/http_client.h"
#include "support/quillix_process.h"

namespace quillix::e2e {
namespace {

using testing::DictionarySchema;
using testing::Fetch;
using testing::FreePort;
using testing::MakeDb;
using testing::TempDir;

// Fills the folder with two databases. dict.db has headwords in both directions plus two
// raw_entries rows for 사전, which come back as that entry's duplicates. The first definition
// carries entities and a tag on purpose, so that the route tests can check the plain text. The FTS
// rebuild stays last: it indexes the rows present when it runs.
void Prepare(const TempDir& d) {
  MakeDb(d.file("dict.db"), std::string(DictionarySchema()) +
                                "INSERT INTO entries VALUES (1, 'ko-en', 'ko', 'en', '사전', '사전', 'Tom "
                                "&amp; Jerry <i>x</i> &lt; y', "
                                "'lingoes_ko_en', 'CC', 2);\n"
                                "INSERT INTO entries VALUES (2, 'ko-en', 'ko', 'en', '사과', '사과', "
                                "'apple', 'wiki_ko_en', 'CC', 1);\n"
                                "INSERT INTO entries VALUES (3, 'en-ko', 'en', 'ko', 'dict', 'dict', '사전', "
                                "'wiki_en_ko', 'CC', 1);\n"
                                "INSERT INTO raw_entries VALUES (1, 'ko-en', 'ko', 'en', '사전', "
                                "'naver_ko_en', 'word book', 0, 9);\n"
                                "INSERT INTO raw_entries VALUES (2, 'ko-en', 'ko', 'en', '사전', "
                                "'lingoes_ko_en', 'lexicon', 0, 7);\n"
                                "INSERT INTO entries_fts(entries_fts) VALUES('rebuild');\n");
  // A valid SQLite file without the dictionary's tables: opening it works, and a lookup fails with
  // "no such table".
  MakeDb(d.file("broken.db"), "CREATE TABLE unrelated (x);");
}

// Shared by the cases below, for a bad option as well as for -h. It comes before the final error
// line and, like that line, goes to stderr.
const std::string kServeUsage =
    "Usage of serve:\n"
    "  -host string\n"
    "    \tbind host (default \"127.0.0.1\")\n"
    "  -port int\n"
    "    \tbind port (default 8080)\n";

TEST(Serve, OptionFailures) {
  // Ports 0 and -5 are turned down before the banner, so stdout stays empty. 70000 passes the
  // check for a positive number, so its banner is printed and the failure comes only from
  // listening. A parsing failure prints its message twice, before the usage and again in the error
  // line, and even -h ends with status 1.
  const std::vector<Case> cases = {
      {"port 0",
       {"--db={cwd}/dict.db", "serve", "--port", "0"},
       "",
       "error: serve requires a positive --port\n",
       1},
      {"port -5",
       {"--db={cwd}/dict.db", "serve", "--port=-5"},
       "",
       "error: serve requires a positive --port\n",
       1},
      {"db is not a serve option",
       {"--db={cwd}/dict.db", "serve", "--db", "{cwd}/dict.db"},
       "",
       "flag provided but not defined: -db\n" + kServeUsage + "error: flag provided but not defined: -db\n",
       1},
      {"bad port value",
       {"--db={cwd}/dict.db", "serve", "--port", "http"},
       "",
       "invalid value \"http\" for flag -port: parse error\n" + kServeUsage +
           "error: invalid value \"http\" for flag -port: parse error\n",
       1},
      {"help", {"--db={cwd}/dict.db", "serve", "-h"}, "", kServeUsage + "error: flag: help requested\n", 1},
      {"port above 65535",
       {"--db={cwd}/dict.db", "serve", "--port", "70000"},
       "quillix REST API listening on http://127.0.0.1:70000\n",
       "error: listen tcp 127.0.0.1:70000: invalid port\n",
       1},
  };
  RunCases(cases, Prepare);
}

TEST(Serve, ListenFailureAfterBanner) {
  TempDir dir;
  Prepare(dir);
  // Hold a port so that the server cannot bind it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and the kernel picks a free one at bind.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  // getsockname has overwritten the address with the chosen port, in network byte order.
  const std::string port = std::to_string(ntohs(a.sin_port));
  // The holding socket is closed only after this run has ended; closed earlier, the port would be
  // free and the server would keep running.
  const auto r =
      testing::RunProcess({QUILLIX_BIN, "--db=" + dir.file("dict.db"), "serve", "--port", port}, dir.path());
  ::close(fd);
  // The banner is printed before the bind, so it is on stdout even though the server never
  // listens.
  EXPECT_EQ(r.out, "quillix REST API listening on http://127.0.0.1:" + port + "\n");
  EXPECT_EQ(r.err, "error: listen tcp 127.0.0.1:" + port + ": bind: address already in use\n");
  EXPECT_EQ(r.status, 1);

  // Names under .invalid are reserved and never resolve, so the run fails at the lookup and port 1
  // is not tried.
  const auto unresolved = testing::RunProcess(
      {QUILLIX_BIN, "--db=" + dir.file("dict.db"), "serve", "--host", "host.invalid", "--port", "1"},
      dir.path());
  EXPECT_EQ(unresolved.out, "quillix REST API listening on http://host.invalid:1\n");
  // Only the start is compared, since the rest is the resolver's own text and differs between
  // systems.
  EXPECT_TRUE(unresolved.err.starts_with("error: listen tcp: lookup host.invalid: ")) << unresolved.err;
  EXPECT_EQ(unresolved.status, 1);
}

TEST(Serve, BannerAddress) {
  TempDir dir;
  Prepare(dir);
  // The first server must ignore this port, the second must listen on it.
  const int port = FreePort();
  // Options after a plain word are ignored: the default port stays.
  testing::QuillixProcess plain(
      {"--db=" + dir.file("dict.db"), "serve", "word", "--port", std::to_string(port)}, dir.path());
  // Polls for up to 2 seconds (200 times 10 ms). It waits for the banner and not for a healthy
  // server, because 8080 may be taken on this machine; the banner comes before the bind and
  // appears either way.
  for (int i = 0; i < 200 && plain.Stdout().empty(); ++i) usleep(10000);
  EXPECT_EQ(plain.Stdout(), "quillix REST API listening on http://127.0.0.1:8080\n");

  // A host of one space is trimmed to nothing: the banner shows no host before the colon, and the
  // server still answers on the port.
  testing::QuillixProcess any(
      {"--db=" + dir.file("dict.db"), "serve", "--host", " ", "--port", std::to_string(port)}, dir.path());
  ASSERT_TRUE(any.WaitHealthy(port));
  EXPECT_EQ(any.Stdout(), "quillix REST API listening on http://:" + std::to_string(port) + "\n");
}

// Gives each test its own folder, port and server process. The server runs with --group ko-en, so
// a request that names no group is answered from that one.
class Routes : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepare(dir_);
    port_ = FreePort();
    server_.emplace(std::vector<std::string>{"--db=" + dir_.file("dict.db"), "--group", "ko-en", "serve",
                                             "--port", std::to_string(port_)},
                    dir_.path());
    // A fatal failure in SetUp keeps the test body from running, so no test talks to a server that
    // did not start; the server's stderr tells why.
    ASSERT_TRUE(server_->WaitHealthy(port_)) << server_->Stderr();
  }
  TempDir dir_;
  int port_ = 0;
  // Optional because the process can start only once the folder is filled and the port is known.
  // Declared after dir_, it is destroyed first, before the folder it reads from goes away.
  std::optional<testing::QuillixProcess> server_;
};

TEST_F(Routes, Table) {
  struct Row {
    std::string method, target;
    int status;
    std::string body;
  };
  // The stored "Tom &amp; Jerry <i>x</i> &lt; y" comes out with its tags dropped and its entities
  // decoded. The duplicates are not in order of insertion: naver_ko_en was inserted first. Bodies
  // are compared as text, so the key order and the unescaped & and < count too.
  const std::string kSajeon =
      "{\"group\":\"ko-en\",\"headword\":\"사전\",\"source_dict\":\"lingoes_ko_en\",\"overlap_count\":2,"
      "\"definition\":\"Tom & Jerry x < "
      "y\",\"duplicates\":[{\"source_dict\":\"lingoes_ko_en\",\"definition\":"
      "\"lexicon\"},{\"source_dict\":\"naver_ko_en\",\"definition\":\"word book\"}]}";
  // Names both parameters even when only one is lacking: the rows that expect it do give a group,
  // but a term that is blank or has a bad percent escape.
  const std::string kExactMissing = "{\"error\":\"exact requires query params: term, group\"}\n";
  // The method is not checked. A "+" decodes to a space, so "group=+" is blank and falls back to
  // ko-en, and "limit=+1" still means 1: of 사전 and 사과 only the first is returned. An unreadable
  // limit is ignored, and of a repeated parameter the first counts. source_prefix ignores case and
  // surrounding space; it must match the entry's own source, so "naver" finds nothing, and it also
  // filters the duplicates but leaves overlap_count at 2. Paths must match exactly, in case and
  // trailing slash.
  const Row rows[] = {
      {"GET", "/healthz", 200, "{\"status\":\"ok\"}\n"},
      {"DELETE", "/healthz", 200, "{\"status\":\"ok\"}\n"},
      {"GET", "/groups", 200, "{\"groups\":[\"en-ko\",\"ko-en\"]}\n"},
      {"POST", "/groups?timeout=2", 200, "{\"groups\":[\"en-ko\",\"ko-en\"]}\n"},
      {"GET", "/exact?term=%EC%82%AC%EC%A0%84", 200, "{\"results\":[" + kSajeon + "]}\n"},
      {"GET", "/exact?term=사전&group=+&limit=abc", 200, "{\"results\":[" + kSajeon + "]}\n"},
      {"GET", "/exact?term=%20%20&group=ko-en", 400, kExactMissing},
      {"GET", "/exact?term=%zz&group=ko-en", 400, kExactMissing},
      {"GET", "/exact?term=nothing", 200, "{\"results\":[]}\n"},
      {"GET", "/exact?term=dict&term=사전&group=en-ko", 200,
       "{\"results\":[{\"group\":\"en-ko\",\"headword\":\"dict\",\"source_dict\":\"wiki_en_ko\",\"overlap_"
       "count\":1,"
       "\"definition\":\"사전\"}]}\n"},
      {"GET", "/exact?term=사전&source_prefix=+LINGOES", 200,
       "{\"results\":[{\"group\":\"ko-en\",\"headword\":\"사전\",\"source_dict\":\"lingoes_ko_en\","
       "\"overlap_count\":2,\"definition\":\"Tom & Jerry x < y\",\"duplicates\":[{\"source_dict\":"
       "\"lingoes_ko_en\",\"definition\":\"lexicon\"}]}]}\n"},
      {"GET", "/exact?term=사전&source_prefix=naver", 200, "{\"results\":[]}\n"},
      {"GET", "/prefix?term=사&limit=+1", 200, "{\"results\":[" + kSajeon + "]}\n"},
      {"GET", "/prefix", 400, "{\"error\":\"prefix requires query params: term, group\"}\n"},
      {"GET", "/meaning?query=apple&ranking=YES", 200,
       "{\"results\":[{\"group\":\"ko-en\",\"headword\":\"사과\",\"source_dict\":\"wiki_ko_en\",\"overlap_"
       "count\":1,"
       "\"definition\":\"apple\"}]}\n"},
      {"GET", "/meaning?term=apple", 400, "{\"error\":\"meaning requires query params: query, group\"}\n"},
      {"GET", "/exact/", 404, "404 page not found\n"},
      {"GET", "/EXACT?term=a", 404, "404 page not found\n"},
      {"GET", "/", 404, "404 page not found\n"},
  };
  for (const Row& r : rows) {
    auto a = Fetch(port_, r.target, r.method);
    EXPECT_EQ(a.status, r.status) << r.method << " " << r.target;
    EXPECT_EQ(a.body, r.body) << r.method << " " << r.target;
    // A 400 is JSON like the successes; only an unknown path gets plain text.
    const bool json = r.status != 404;
    EXPECT_EQ(a.headers["content-type"],
              json ? "application/json; charset=utf-8" : "text/plain; charset=utf-8")
        << r.target;
  }
}

// The query decodes to an opening quote that is never closed. It reaches the full-text search as
// typed, and the search's error is reported as a 500, not a 400.
TEST_F(Routes, FtsSyntaxErrorIs500WithTheStoreText) {
  const auto a = Fetch(port_, "/meaning?query=%22unbalanced");
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(a.body, "{\"error\":\"query entries: unterminated string\"}\n");
}

TEST_F(Routes, HeadAndRedirect) {
  const auto get = Fetch(port_, "/exact?term=사전");
  const auto head = Fetch(port_, "/exact?term=사전", "HEAD");
  EXPECT_EQ(head.status, 200);
  // Compares the whole header set, so a HEAD answer must announce the same length as the GET
  // although it sends no body.
  EXPECT_EQ(head.headers, get.headers);
  EXPECT_EQ(head.body, "");

  // The path is cleaned, "//exact/../exact" to "/exact", while the query is carried over byte for
  // byte: decoding and encoding it again could change the escapes or the "+".
  auto moved = Fetch(port_, "//exact/../exact?term=%EC%82%AC%EC%A0%84&x=a+b");
  EXPECT_EQ(moved.status, 301);
  EXPECT_EQ(moved.headers["location"], "/exact?term=%EC%82%AC%EC%A0%84&x=a+b");
}

// The page under /ui/: redirect, headers, and a 304 that leaves the
// connection usable for the next request.
TEST_F(Routes, PageUnderUi) {
  // The trailing slash matters because the page names its script as the relative "app.js", which
  // resolves to /ui/app.js only from /ui/.
  const auto moved = Fetch(port_, "/ui?q=%EC%82%AC%EC%A0%84");
  EXPECT_EQ(moved.status, 301);
  EXPECT_EQ(moved.headers.at("location"), "/ui/?q=%EC%82%AC%EC%A0%84");

  auto page = Fetch(port_, "/ui/?q=x");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.headers["content-type"], "text/html; charset=utf-8");
  EXPECT_TRUE(page.headers["content-security-policy"].starts_with("default-src 'none'; "));
  EXPECT_EQ(page.headers["x-content-type-options"], "nosniff");
  EXPECT_EQ(page.headers["referrer-policy"], "no-referrer");
  EXPECT_NE(page.body.find("<script src=\"app.js\" defer></script>"), std::string::npos);

  testing::HttpConnection c(port_);
  const std::string etag = page.headers["etag"];
  // Both requests go out in one write on one connection. Stray bytes after the 304 would be read
  // as the start of the second answer.
  ASSERT_TRUE(c.Send("GET /ui/ HTTP/1.1\r\nHost: x\r\nIf-None-Match: " + etag +
                     "\r\n\r\nHEAD /ui/app.js HTTP/1.1\r\nHost: x\r\n\r\n"));
  auto same = c.Read(true);
  EXPECT_EQ(same.status, 304);
  EXPECT_EQ(same.headers["etag"], etag);
  EXPECT_FALSE(same.headers.contains("content-length"));
  auto head = c.Read(true);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.headers["content-type"], "text/javascript; charset=utf-8");
  // The length announced for HEAD must be the size of the body that a GET really delivers.
  EXPECT_EQ(head.headers["content-length"], std::to_string(Fetch(port_, "/ui/app.js").body.size()));
}

// The dictionary forms are loaded before the server's first request: its
// first lookup answers a miss through the term's dictionary form; /suggest
// names near misses and dictionary forms.
TEST_F(Routes, DictionaryFormsAndSuggestions) {
  const std::string kSajeon =
      "{\"results\":[{\"group\":\"ko-en\",\"headword\":\"사전\",\"source_dict\":\"lingoes_ko_en\","
      "\"overlap_count\":2,\"definition\":\"Tom & Jerry x < y\",\"duplicates\":[{\"source_dict\":"
      "\"lingoes_ko_en\",\"definition\":\"lexicon\"},{\"source_dict\":\"naver_ko_en\",\"definition\":\"word "
      "book\"}]}]}\n";
  // Keep this the test's first lookup, or it no longer shows that the forms are ready from the
  // start. 사전을 is 사전 with an object particle and no headword itself.
  const testing::HttpAnswer a = Fetch(port_, "/exact?term=사전을");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, kSajeon);
  // Distance counts letters, not syllables: 사잔 differs from 사전 in one vowel, so 1, while 사전을 has
  // the three letters of 을 too many, so 3. "form" is true where the headword was found as a
  // dictionary form.
  const std::pair<std::string, std::string> rows[] = {
      {"/suggest?term=사잔",
       "{\"results\":[{\"headword\":\"사전\",\"distance\":1,\"overlap_count\":2,\"form\":false}]}\n"},
      {"/suggest?term=사전을&limit=1",
       "{\"results\":[{\"headword\":\"사전\",\"distance\":3,\"overlap_count\":2,\"form\":true}]}\n"},
      {"/suggest?term=dicx&group=en-ko",
       "{\"results\":[{\"headword\":\"dict\",\"distance\":1,\"overlap_count\":1,\"form\":false}]}\n"},
      {"/suggest?term=zzzz", "{\"results\":[]}\n"},
      {"/suggest?group=ko-en", "{\"error\":\"suggest requires query params: term, group\"}\n"},
  };
  for (const auto& [target, body] : rows) EXPECT_EQ(Fetch(port_, target).body, body) << target;
}

// The headwords are read into memory in the background at start: /suggest
// answers as the console (which walks the files) does while they are read
// and once they are there. The larger group is read first, so that the
// first requests come before the other is in memory.
TEST(Serve, SuggestWhileTheHeadwordsAreReadAndAfter) {
  TempDir dir;
  // A printf template: "%1$s" uses the same argument twice, as the prefix of headword and
  // normalized headword. The recursive query counts to 150000, giving w1, w2 and so on.
  const std::string many =
      "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword, "
      "headword, definition_text, source_dict, license_tag) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
      "SELECT i + 1 FROM n WHERE i < 150000) SELECT 'en-ko', 'en', 'ko', '%1$s' || i, '%1$s' || i, 'd', 's', "
      "'cc' FROM n;";
  const auto rows = [](const std::vector<std::string>& words) {
    std::vector<testing::Row> out;
    for (const std::string& w : words) out.push_back({.headword = w, .definition = w});
    return out;
  };
  // The two files share 사전 but otherwise differ, and both have a word close to 가가 (가게 and 가개), so
  // the answers depend on both files.
  testing::MakeDictionary(dir.file("d/1.db"), rows({"사전", "사정", "가게", "사과"}));
  testing::MakeDictionary(dir.file("d/2.db"), rows({"사전", "사잔가", "가개"}));
  for (const char* file : {"d/1.db", "d/2.db"}) {
    char sql[1024];
    // The character at index 2 of "d/1.db" is the file's digit: the first file gets words in w,
    // the second words in v.
    std::snprintf(sql, sizeof sql, many.c_str(), file[2] == '1' ? "w" : "v");
    MakeDb(dir.file(file), sql);
    // Written an hour ago: the headwords are read once, not once more a
    // second after a fresh write, so a second covers reading and after.
    const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Has to follow MakeDb, whose write would set the time back to now.
    std::filesystem::last_write_time(dir.file(file), an_hour_ago);
  }
  const std::vector<std::pair<std::string, std::string>> asked = {
      {"ko-en", "사잔"}, {"ko-en", "가가"}, {"en-ko", "w1234x"}, {"en-ko", "v9"}};
  // The console's answers serve as the expected ones. They are compared as parsed JSON, so spacing
  // and key order do not matter.
  std::vector<nlohmann::json> want;
  for (const auto& [group, term] : asked) {
    const auto r = testing::RunProcess({QUILLIX_BIN, "--db=" + dir.file("d"), "--group=" + group,
                                        "--output=json", "suggest", "--term=" + term},
                                       dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    want.push_back(nlohmann::json::parse(r.out));
    // Without this, two empty answers would agree and the comparison would show nothing.
    ASSERT_FALSE(want.back()["results"].empty()) << term;
  }

  const int port = FreePort();
  testing::QuillixProcess server({"--db=" + dir.file("d"), "serve", "--port", std::to_string(port)},
                                 dir.path());
  ASSERT_TRUE(server.WaitHealthy(port)) << server.Stderr();
  const auto start = std::chrono::steady_clock::now();
  // Repeats all four questions for a second, so that rounds fall both before and after the
  // headwords are in memory; the round number in a failure hints at which.
  for (int round = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(1); ++round) {
    for (std::size_t i = 0; i < asked.size(); ++i) {
      const auto a = Fetch(port, "/suggest?group=" + asked[i].first + "&term=" + asked[i].second);
      ASSERT_EQ(a.status, 200) << a.body;
      ASSERT_EQ(nlohmann::json::parse(a.body), want[i]) << asked[i].second << ", round " << round;
    }
  }
}

// The schema is not checked at start: the server comes up, and each lookup reports the missing
// table by itself.
TEST(Serve, BrokenDatabaseFailsLookupsButNotHealthz) {
  TempDir dir;
  Prepare(dir);
  const int port = FreePort();
  testing::QuillixProcess server({"--db=" + dir.file("broken.db"), "serve", "--port", std::to_string(port)},
                                 dir.path());
  ASSERT_TRUE(server.WaitHealthy(port)) << server.Stderr();
  // The group is given because this server has no default one; without it the lookups would end as
  // a 400 before reaching the database.
  for (const char* target : {"/groups", "/exact?term=a&group=ko-en", "/meaning?query=a&group=ko-en"}) {
    const auto a = Fetch(port, target);
    EXPECT_EQ(a.status, 500) << target;
    EXPECT_NE(a.body.find("no such table"), std::string::npos) << a.body;
  }
  // Asked again after the failed lookups, which must not have changed the server's health.
  EXPECT_EQ(Fetch(port, "/healthz").status, 200);
}

}  // namespace
}  // namespace quillix::e2e
