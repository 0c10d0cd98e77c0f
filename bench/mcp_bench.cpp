// Latency of one `exact` tool call over the MCP stdio transport next to the
// in-process lookup-layer call for the same words, in one run.
//
//   build/mcp_bench                                   # the sample dictionary
//   QUILLIX_BENCH_DB=/work/data-1m build/mcp_bench    # gen_dict --out /work/data-1m
//
// A child `quillix --db DB mcp` is initialised once; then every round asks
// for each word twice, interleaved: lookup::Find in this process (the
// reference), and a tools/call "exact" request written to the child's
// standard input, timed until its answer line has been read back. Prints
// the medians and their difference, the cost the protocol adds per call
// (records, JSON encoding, pipes, parsing). Target: below 0.2 ms.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/json_string.h"
#include "base/json_writer.h"
#include "lookup/lookup.h"
#include "render/json.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 30;
constexpr std::int64_t kLimit = 20;

struct Word {
  std::string group, term;
};

std::string Env(const char* name, const char* def) {
  const char* v = std::getenv(name);
  return v && *v ? v : def;
}

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "mcp_bench: %s\n", why.c_str());
  std::exit(1);
}

// Up to 40 distinct headwords of the first database, spread over it, and
// two words that match nothing.
std::vector<Word> PickWords(const std::string& path) {
  std::string file = path;
  if (std::filesystem::is_directory(path)) {
    std::vector<std::string> dbs;
    for (const auto& e : std::filesystem::directory_iterator(path))
      if (e.path().extension() == ".db") dbs.push_back(e.path().string());
    if (dbs.empty()) Die("no .db file in " + path);
    file = *std::min_element(dbs.begin(), dbs.end());
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die("open " + file);
  const char* sql =
      "SELECT dictionary_group_id, headword FROM entries WHERE id IN "
      "(SELECT id FROM entries WHERE id % max(1, (SELECT count(*) FROM entries) / 60) = 0) "
      "GROUP BY dictionary_group_id, headword LIMIT 40";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
  std::vector<Word> words;
  while (sqlite3_step(st) == SQLITE_ROW)
    words.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                     reinterpret_cast<const char*>(sqlite3_column_text(st, 1))});
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (words.empty()) Die("no entries in " + file);
  words.push_back({words.front().group, "zzzz-no-such-word"});
  words.push_back({words.front().group, "없는낱말"});
  return words;
}

// `quillix --db DB mcp` with pipes on its standard input and output.
class Child {
 public:
  Child(const std::string& bin, const std::string& db) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) Die("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execl(bin.c_str(), bin.c_str(), "--db", db.c_str(), "--limit", "20", "mcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Child() {
    close(to_);
    waitpid(pid_, nullptr, 0);
    close(from_);
  }
  // Writes one line and reads the answer line.
  std::string Ask(const std::string& line) {
    const std::string data = line + "\n";
    for (std::size_t done = 0; done < data.size();) {
      const ssize_t n = write(to_, data.data() + done, data.size() - done);
      if (n <= 0) Die("write to server");
      done += static_cast<std::size_t>(n);
    }
    for (;;) {
      if (auto nl = buf_.find('\n'); nl != std::string::npos) {
        std::string answer = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return answer;
      }
      char chunk[65536];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) Die("server closed its output");
      buf_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  std::string buf_;
};

std::string CallLine(int id, const Word& w) {
  std::string line = R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                     R"(,"method":"tools/call","params":{"name":"exact","arguments":{"group":)";
  quillix::AppendJsonString(line, w.group, false);
  line += R"(,"term":)";
  quillix::AppendJsonString(line, w.term, false);
  return line + "}}}";
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const std::string db_path = Env("QUILLIX_BENCH_DB", "build/sample");
  const std::string bin = Env("QUILLIX_BIN", "build/quillix");
  const std::vector<Word> words = PickWords(db_path);
  auto store = quillix::db::Store::Open(db_path);
  if (!store) Die(store.error().message());
  const quillix::Context ctx = quillix::Context::Background();
  Child child(bin, db_path);
  if (child
          .Ask(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
               R"("capabilities":{},"clientInfo":{"name":"mcp_bench","version":"1"}}})")
          .find("serverInfo") == std::string::npos)
    Die("initialize failed");

  std::vector<double> find_us, handler_us, stdio_us;
  int id = 1;
  for (int round = 0; round <= kRounds; ++round) {  // round 0 warms both sides up
    for (const Word& w : words) {
      const quillix::lookup::Request req{
          .kind = quillix::lookup::Kind::kExact, .group = w.group, .term = w.term, .limit = kLimit};
      auto t0 = Clock::now();
      auto outcome = quillix::lookup::Find(ctx, **store, req);
      auto t1 = Clock::now();
      if (!outcome) Die(outcome.error().message());
      // What the tool handler adds in process: records and the JSON result.
      const auto records = quillix::render::BuildEntryOutput(outcome->hits);
      std::string text;
      quillix::render::AppendPayloadJson(text, records, {.indent = "", .escape_html = true});
      auto t2 = Clock::now();
      const std::string answer = child.Ask(CallLine(id++, w));
      auto t3 = Clock::now();
      if (answer.find("\"structuredContent\"") == std::string::npos) Die("tool call failed: " + answer);
      if (round == 0) continue;
      find_us.push_back(Micros(t1 - t0));
      handler_us.push_back(Micros(t2 - t0));
      stdio_us.push_back(Micros(t3 - t2));
    }
  }
  const double find = Median(find_us), stdio = Median(stdio_us);
  std::printf("mcp_bench: %zu words x %d rounds on %s\n", words.size(), kRounds, db_path.c_str());
  std::printf("  in-process lookup::Find           median %8.1f us\n", find);
  std::printf("  in-process Find + records + JSON  median %8.1f us\n", Median(handler_us));
  std::printf("  exact tool call over stdio        median %8.1f us\n", stdio);
  std::printf("  protocol adds per call                   %8.1f us (target < 200 us): %s\n", stdio - find,
              stdio - find < 200 ? "ok" : "OVER");
  return 0;
}
