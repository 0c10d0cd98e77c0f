// The bounds of a full-text query hold in every front end: `meaning` on the
// command line, /meaning of `serve` and the `meaning` tool of `mcp` refuse a
// query past them with the same error, before the query reaches SQLite, and
// take one at them.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/e2e.h"
#include "e2e/mcp_process.h"
#include "support/http_client.h"
#include "support/quillix_process.h"

namespace quillix::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::TempDir;

// The headwords found.
Answer Found(const json& results) {
  std::string text;
  for (const json& r : results) {
    if (!text.empty()) text += ",";
    text += r.value("headword", "?");
  }
  return {true, text};
}

// n times the word with `between` between them, all between `open` and `close`.
std::string Repeat(int n, std::string_view word, std::string_view between, std::string_view open = "",
                   std::string_view close = "") {
  std::string s(open);
  s.append(word);
  for (int i = 1; i < n; ++i) s.append(between).append(word);
  return s.append(close);
}

// The query as a URL query value: letters and digits as they are, blanks as
// "+", every other byte escaped.
std::string UrlValue(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.append({'%', kHex[c >> 4], kHex[c & 15]});
    }
  }
  return out;
}

class Fronts {
 public:
  Fronts() : port_(testing::FreePort()) {
    testing::MakeDictionary(db(), {{.headword = "cat", .definition = "a small animal"},
                                   {.headword = "dog", .definition = "a loyal animal"}});
    serve_.emplace(
        std::vector<std::string>{"--db=" + db(), "--group=ko-en", "serve", "--port=" + std::to_string(port_)},
        dir_.path());
    mcp_.emplace(std::vector<std::string>{"--db=" + db(), "--group=ko-en", "mcp"}, dir_.path());
  }
  bool Started() { return serve_->WaitHealthy(port_); }
  std::string db() const { return dir_.file("dict.db"); }

  Answer Console(const std::string& query) const {
    const auto r = testing::RunProcess(
        {QUILLIX_BIN, "--db=" + db(), "--group=ko-en", "--output=json", "meaning", "--query=" + query},
        dir_.path(), {{"QUILLIX_DB_PATH", std::nullopt}, {"QUILLIX_CONFIG", std::nullopt}},
        {.time_limit = 15s});
    if (r.status == 0) return Found(json::parse(r.out, nullptr, false).value("results", json::array()));
    std::string err = r.err;
    if (err.starts_with("error: ") && err.ends_with('\n')) err = err.substr(7, err.size() - 8);
    return {false, err};
  }
  // A refused query is the client's fault: 400, not 500.
  Answer Serve(const std::string& query) const {
    const auto a = testing::Fetch(port_, "/meaning?query=" + UrlValue(query));
    const json body = json::parse(a.body, nullptr, false);
    if (a.status == 200) return Found(body.value("results", json::array()));
    if (a.status == 400) return {false, body.value("error", a.body)};
    return {false, "status " + std::to_string(a.status) + ": " + a.body};
  }
  Answer Mcp(const std::string& query, std::chrono::milliseconds wait = 15s) {
    const int id = ++mcp_id_;
    const std::string call =
        json{{"jsonrpc", "2.0"},
             {"id", id},
             {"method", "tools/call"},
             {"params", {{"name", "meaning"}, {"arguments", {{"query", query}, {"timeout", 1}}}}}}
            .dump();
    if (!mcp_->Send(call)) return {false, "mcp gone"};
    const auto line = mcp_->ReadLine(wait);
    if (!line) return {false, "no answer"};
    const json result = json::parse(*line, nullptr, false).value("result", json::object());
    if (!result.value("isError", false))
      return Found(result["structuredContent"].value("results", json::array()));
    const std::string prefix = "meaning query failed: ";
    std::string text = result["content"][0].value("text", "");
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
    return {false, text};
  }

 private:
  TempDir dir_;
  int port_;
  int mcp_id_ = 0;
  std::optional<testing::QuillixProcess> serve_;
  std::optional<McpProcess> mcp_;
};

TEST(QueryBounds, EveryFrontEnd) {
  Fronts fronts;
  ASSERT_TRUE(fronts.Started());
  const Answer cat{true, "cat"};
  const std::string blanks(4090, ' ');
  struct Row {
    std::string name, query;
    Answer want;
  };
  const std::vector<Row> rows = {
      {"256 terms", Repeat(256, "cat", " "), cat},
      {"257 terms", Repeat(257, "cat", " "), {false, "full-text query too long: 257 terms (at most 256)"}},
      {"operators are terms",
       Repeat(129, "cat", " OR "),
       {false, "full-text query too long: 257 terms (at most 256)"}},
      {"words split at punctuation",
       Repeat(257, "cat", "_", "\"", "\""),
       {false, "full-text query too long: 257 terms (at most 256)"}},
      {"each Hangul syllable",
       Repeat(257, "사", ""),
       {false, "full-text query too long: 257 terms (at most 256)"}},
      {"4096 bytes", Repeat(2, "cat", blanks), cat},
      {"4097 bytes",
       Repeat(2, "cat", std::string(4091, ' ')),
       {false, "full-text query too long: 4097 bytes (at most 4096)"}},
      {"blanks around it are trimmed first", Repeat(1, "cat", "", blanks, "\t \n"), cat},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(fronts.Console(r.query), r.want) << "console";
    EXPECT_EQ(fronts.Serve(r.query), r.want) << "serve";
    EXPECT_EQ(fronts.Mcp(r.query), r.want) << "mcp";
  }
  // Only the MCP server takes a query of megabytes (a request head and a
  // command line are too short): 300,000 terms held a core for minutes.
  const std::string huge = Repeat(300'000, "cat", " OR ");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fronts.Mcp(huge, 5s), (Answer{false, "full-text query too long: " + std::to_string(huge.size()) +
                                                     " bytes (at most 4096)"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace quillix::e2e
