// gloss end to end on the sample dictionary: the table of sentences
// (tests/support/gloss_sentences.json, which the REST and MCP tests share),
// each output mode, standard input as a stream, and bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "support/http_client.h"
#include "support/quillix_process.h"

namespace quillix::e2e {
namespace {

using testing::RunProcess;

const std::string kSample = QUILLIX_SAMPLE_DIR;

nlohmann::json Sentences() {
  std::ifstream in(std::string(QUILLIX_SOURCE_DIR) + "/tests/support/gloss_sentences.json");
  return nlohmann::json::parse(in);
}

// "surface[forms] → headword" per word record, as the table writes them.
std::vector<std::string> Summary(const nlohmann::json& words) {
  std::vector<std::string> out;
  for (const auto& w : words) {
    std::string s = w.at("surface").get<std::string>();
    if (!w.at("forms").empty()) {
      std::string forms;
      for (const auto& f : w["forms"]) forms.append(forms.empty() ? "" : ",").append(f.get<std::string>());
      s.append("[").append(forms).append("]");
    }
    s.append(" → ").append(w.at("entries").empty() ? "—" : w["entries"][0].at("headword").get<std::string>());
    out.push_back(s);
  }
  return out;
}

testing::ProcessResult Gloss(const std::vector<std::string>& args) {
  std::vector<std::string> argv{QUILLIX_BIN, "--db", kSample};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, ".", {{"QUILLIX_DB_PATH", std::nullopt}, {"QUILLIX_CONFIG", std::nullopt}});
}

// A shell line whose standard input is piped into `quillix --db sample`.
testing::ProcessResult Piped(const std::string& input_command, const std::string& args) {
  return RunProcess({"/bin/sh", "-c", input_command + " | " + QUILLIX_BIN + " --db " + kSample + " " + args},
                    ".", {{"QUILLIX_DB_PATH", std::nullopt}, {"QUILLIX_CONFIG", std::nullopt}});
}

TEST(GlossE2e, SentencesGiveTheirWordRecords) {
  for (const auto& c : Sentences()) {
    SCOPED_TRACE(c.at("name").get<std::string>());
    const auto r = Gloss({"--group", c.at("group"), "--output", "json", "gloss", "--text", c.at("text")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(Summary(doc.at("words")), c.at("words").get<std::vector<std::string>>());
    for (const auto& w : doc["words"])
      for (const auto& e : w["entries"]) EXPECT_TRUE(e.contains("definition") && e.contains("source_dict"));
  }
}

TEST(GlossE2e, EveryOutputMode) {
  const std::string text = "가게에서 밥을 샀다?\n\n밥";
  EXPECT_EQ(Gloss({"--output", "plain", "gloss", "--text", text}).out,
            "가게에서 밥을 샀다?\n"
            "  가게에서  가게  a shop; a store\n"
            "  밥을      밥    cooked rice; a meal; food\n"
            "  샀다      사다  to buy; to purchase\n\n"
            "밥\n"
            "  밥  밥  cooked rice; a meal; food\n\n");
  EXPECT_EQ(Gloss({"--output", "md", "gloss", "--text", "샀다 xyz|"}).out,
            "| Word | Headword | Meaning |\n|---|---|---|\n"
            "| 샀다 | 사다 | to buy; to purchase |\n"
            "| xyz | — |  |\n");
  const auto xml = Gloss({"--output", "xml", "gloss", "--text", "샀다"}).out;
  EXPECT_TRUE(
      xml.starts_with("<words>\n  <word>\n    <surface>샀다</surface>\n    <forms>\n"
                      "      <form>사다</form>\n    </forms>\n    <results>\n      <result>\n"))
      << xml;
  EXPECT_TRUE(xml.ends_with("    </results>\n  </word>\n</words>\n")) << xml;
  // Nothing found is a record too; an empty text an empty document.
  EXPECT_EQ(Gloss({"--output", "json", "gloss", "--text", "xyz"}).out,
            "{\n  \"words\": [\n    {\n      \"surface\": \"xyz\",\n      \"forms\": [],\n"
            "      \"entries\": []\n    }\n  ]\n}\n");
  EXPECT_EQ(Gloss({"--output", "json", "gloss", "--text", "12, 34!"}).out, "{\n  \"words\": []\n}\n");
}

TEST(GlossE2e, ReadsStandardInputAndCountsWhatItSkips) {
  // A line of controls (a terminal title sequence), a NUL and a byte that
  // is no UTF-8: shown harmless, the bad byte counted.
  auto r = Piped("printf '\\033]0;x\\007밥\\377\\000샀다\\n'", "--output plain gloss");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\xEF\xBF\xBD]0;x\xEF\xBF\xBD밥\xEF\xBF\xBD\xEF\xBF\xBD샀다\n"
            "  x     —\n"
            "  밥    밥    cooked rice; a meal; food\n"
            "  샀다  사다  to buy; to purchase\n\n");
  EXPECT_EQ(r.err, "gloss skipped 1 byte that is not UTF-8\n");

  // A single line of 100 MB: the run of letters is dropped and counted,
  // the words after it glossed, in far less memory than the line.
  // The address-space limit holds the memory to far less than the line;
  // AddressSanitizer's shadow memory cannot live under it.
#if defined(__SANITIZE_ADDRESS__) || defined(QUILLIX_PROGRAM_ASAN)
  const std::string limit;
#else
  const std::string limit = "ulimit -v 400000; ";
#endif
  r = Piped(limit + "(head -c 100000000 /dev/zero | tr '\\0' a; printf ' 밥을 \\n')", "--output json gloss");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Summary(nlohmann::json::parse(r.out).at("words")), std::vector<std::string>{"밥을[밥] → 밥"});
  EXPECT_EQ(r.err, "gloss skipped 1 run of letters too long for a word\n");
}

// "-" for the term of a lookup reads it from standard input (its first line).
TEST(TermFromStdin, IsTheFirstLineOfStandardInput) {
  const auto want = Gloss({"--group", "en-ko", "--output", "plain", "exact", "--term", "cat"});
  ASSERT_EQ(want.status, 0);
  EXPECT_EQ(Piped("printf '  cat \\nand more\\n'", "--group en-ko --output plain exact --term -").out,
            want.out);
  EXPECT_EQ(
      Piped("echo coffee", "--group en-ko --output plain --limit 1 meaning --query -").out,
      Gloss({"--group", "en-ko", "--output", "plain", "--limit", "1", "meaning", "--query", "coffee"}).out);
  const auto empty = Piped("printf '\\n'", "exact --term -");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "error: exact requires --term\n");
}

TEST(GlossE2e, Errors) {
  auto r = Gloss({"gloss", "--output", "bogus", "--text", "x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: invalid --output \"bogus\" (expected rich|plain|md|json|xml)\n");
  r = Gloss({"gloss", "--text", "x", "--limit", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("error: flag provided but not defined: -limit\n")) << r.err;
  // A text typed as arguments is not passed over for standard input.
  EXPECT_EQ(Gloss({"gloss", "-"}).status, 0);  // "-" names standard input (empty here)
  r = Gloss({"gloss", "-", "찾았다"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "error: gloss takes its text from --text or standard input, not from arguments (--text \"...\")\n");
}

std::string Escaped(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      out.append({'%', kHex[c >> 4], kHex[c & 15]});
    }
  }
  return out;
}

testing::HttpAnswer Post(int port, const std::string& target, const std::string& type,
                         const std::string& body, const std::string& extra = "") {
  testing::HttpConnection c(port);
  c.Send("POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Type: " + type +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body);
  testing::HttpAnswer a = c.Read();
  // A client that asked to hear "100 Continue" first hears it.
  if (extra.find("100-continue") != std::string::npos) {
    EXPECT_EQ(a.status, 100);
    a = c.Read();
  }
  return a;
}

// The same table through GET and POST /gloss.
TEST(GlossE2e, RestAnswersTheSameRecords) {
  testing::TempDir dir;
  const int port = testing::FreePort();
  testing::QuillixProcess server({"--db=" + kSample, "serve", "--port", std::to_string(port)}, dir.path());
  ASSERT_TRUE(server.WaitHealthy(port)) << server.Stderr();
  // The servers load the dictionary forms in the background.
  for (int i = 0; i < 200; ++i) {
    const auto a = testing::Fetch(port, "/gloss?text=" + Escaped("사전을"));
    if (a.body.find("\"forms\":[\"사전\"]") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (const auto& c : Sentences()) {
    SCOPED_TRACE(c.at("name").get<std::string>());
    const std::string text = c.at("text"), group = c.at("group");
    const auto want = c.at("words").get<std::vector<std::string>>();
    const auto get = testing::Fetch(port, "/gloss?group=" + group + "&text=" + Escaped(text));
    ASSERT_EQ(get.status, 200) << get.body;
    EXPECT_EQ(Summary(nlohmann::json::parse(get.body).at("words")), want);
    const auto plain = Post(port, "/gloss?group=" + group, "text/plain; charset=utf-8", text);
    ASSERT_EQ(plain.status, 200) << plain.body;
    EXPECT_EQ(plain.body, get.body);
    const auto json =
        Post(port, "/gloss", "application/json", nlohmann::json{{"text", text}, {"group", group}}.dump(),
             "Expect: 100-continue\r\n");
    ASSERT_EQ(json.status, 200) << json.body;
    EXPECT_EQ(json.body, get.body);
  }

  // Within the bounds the server keeps, with clear errors.
  const std::string big(64 * 1024 + 1, 'a');
  const struct {
    testing::HttpAnswer answer;
    int status;
    std::string body;
  } refusals[] = {
      {Post(port, "/gloss", "text/plain", big), 413,
       "{\"error\":\"gloss takes a text of at most 65536 bytes, in a body with its Content-Length\"}\n"},
      {Post(port, "/gloss", "text/plain", "\xff\xfe"), 400,
       "{\"error\":\"gloss requires a text in UTF-8\"}\n"},
      {Post(port, "/gloss", "application/json", "[1]"), 400,
       "{\"error\":\"gloss takes a JSON body of the form {\\\"text\\\": \\\"...\\\"}\"}\n"},
      {Post(port, "/gloss", "application/json", R"({"text": "사전을", "group": ["en-ko"]})"), 400,
       "{\"error\":\"gloss takes group and source_prefix as strings\"}\n"},
      {testing::Fetch(port, "/gloss"), 400,
       "{\"error\":\"gloss requires a text (query param text, or the request body) and a group\"}\n"},
  };
  for (const auto& r : refusals) {
    EXPECT_EQ(r.answer.status, r.status) << r.body;
    EXPECT_EQ(r.answer.body, r.body);
  }
}

}  // namespace
}  // namespace quillix::e2e
