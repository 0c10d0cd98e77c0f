// The JSON-RPC conversation, one line in, the answers out, with tool calls
// run at once on the reading thread.
#include "mcp/session.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/wire.h"

namespace quillix::mcp {
namespace {

// Checks what a session writes back for given JSON-RPC input, using a server with one tool that
// echoes its arguments and one that always fails. Answer builds a new server and session for each
// call, feeds the lines in order and returns what was written, so the agreed protocol version
// carries over between the lines of one call but not between calls. RpcError, RpcResult, Cat and
// Initialize build the request and answer texts. The tables of lines and of batches expect exact
// strings, so key order and escaping count there, while the version test parses the answer.
Server StubServer() {
  Server s("stub", "9.9");
  // The arguments go back under one key, so a case sees exactly what the handler was given: null
  // when the call has no arguments member.
  s.AddTool(Tool{.name = "echo", .description = "Echo.", .params = {}, .annotations = {}},
            [](const Context&, const nlohmann::json& args) {
              return JsonResult(Wire({{"args", args}}));
            });
  // The text and the error's message come out joined as "it failed: why". A tool that fails is
  // still answered with a result, marked isError, and not with a JSON-RPC error.
  s.AddTool(Tool{.name = "fail", .description = "Fail.", .params = {}, .annotations = {}},
            [](const Context&, const nlohmann::json&) { return ErrorResult("it failed", Error("why")); });
  return s;
}

// The lines written in answer to `lines`.
std::vector<std::string> Answer(const std::vector<std::string>& lines) {
  // The server and the output are declared before the session, so they are destroyed after it and
  // its callbacks never see a dead vector.
  const Server server = StubServer();
  std::vector<std::string> out;
  Session session(
      server, [&](std::string_view m) { out.emplace_back(m); },
      [](std::function<void()> task) {
        // Running the task here means a tool's answer is written before HandleLine returns, so the
        // output is complete after the loop and its order is fixed.
        task();
        return true;
      });
  for (const std::string& line : lines) session.HandleLine(line);
  return out;
}
// The braces make a vector of one string, which selects the overload above.
std::vector<std::string> Answer(const std::string& line) { return Answer(std::vector{line}); }

// The id is spliced in as raw JSON, so a string id must bring its own quotes, as in R"("u")", and
// an unreadable one is passed as null. The message is put between quotes unescaped, so it must
// hold nothing that JSON would escape.
std::string RpcError(std::string_view id, int code, std::string_view message) {
  return R"({"id":)" + std::string(id) + R"(,"jsonrpc":"2.0","error":{"code":)" + std::to_string(code) +
         R"(,"message":")" + std::string(message) + R"("}})";
}
// Both arguments are raw JSON. The members stand in the order the session writes them, id first,
// since the comparison is by bytes.
std::string RpcResult(std::string_view id, std::string_view result) {
  return R"({"id":)" + std::string(id) + R"(,"jsonrpc":"2.0","result":)" + std::string(result) + "}";
}

// An empty `want` means that the line must get no answer at all, as for blank lines, notifications
// and responses.
struct Case {
  std::string name, line;
  std::vector<std::string> want;
};

TEST(SessionTest, AnswersEveryLineByTheRules) {
  // Used where no valid id can be taken from the message, as with a batch, a bare number or an id
  // of 1.5. When the id is valid but something else is wrong, the error carries that id instead,
  // such as 3.
  const std::string invalid = RpcError("null", -32600, "Invalid Request");
  const std::vector<Case> cases = {
      {"malformed", "{nope", {RpcError("null", -32700, "Parse error")}},
      {"invalid UTF-8",
       "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"p\xff\"}",
       {RpcError("null", -32700, "Parse error")}},
      {"NUL after the object",
       std::string(R"({"jsonrpc":"2.0","id":1,"method":"ping"})") + '\0' + "junk",
       {RpcError("null", -32700, "Parse error")}},
      {"NUL inside a string",
       std::string(R"({"jsonrpc":"2.0","id":1,"method":"pi)") + '\0' + R"(ng"})",
       {RpcError("null", -32700, "Parse error")}},
      {"blank", "  \r", {}},
      {"batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", {invalid}},
      {"empty batch", "[]", {invalid}},
      {"number", "42", {invalid}},
      {"string", R"("ping")", {invalid}},
      {"integer id", R"({"jsonrpc":"2.0","id":7,"method":"ping"})", {RpcResult("7", "{}")}},
      {"string id", R"({"jsonrpc":"2.0","id":"a\"b","method":"ping"})", {RpcResult(R"("a\"b")", "{}")}},
      {"negative id", R"({"jsonrpc":"2.0","id":-3,"method":"ping"})", {RpcResult("-3", "{}")}},
      {"huge id",
       R"({"jsonrpc":"2.0","id":18446744073709551615,"method":"ping"})",
       {RpcResult("18446744073709551615", "{}")}},
      {"fractional id", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", {invalid}},
      {"null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", {invalid}},
      {"object id", R"({"jsonrpc":"2.0","id":{},"method":"ping"})", {invalid}},
      {"no version", R"({"id":3,"method":"ping"})", {RpcError("3", -32600, "Invalid Request")}},
      {"old version",
       R"({"jsonrpc":"1.0","id":3,"method":"ping"})",
       {RpcError("3", -32600, "Invalid Request")}},
      {"method not text",
       R"({"jsonrpc":"2.0","id":3,"method":5})",
       {RpcError("3", -32600, "Invalid Request")}},
      {"params not structured",
       R"({"jsonrpc":"2.0","id":3,"method":"ping","params":"x"})",
       {RpcError("3", -32600, "Invalid Request")}},
      {"no method", R"({"jsonrpc":"2.0","id":3})", {RpcError("3", -32600, "Invalid Request")}},
      {"response", R"({"jsonrpc":"2.0","id":3,"result":{}})", {}},
      {"unknown method",
       R"({"jsonrpc":"2.0","id":"u","method":"resources/list"})",
       {RpcError(R"("u")", -32601, "Method not found")}},
      {"unknown notification", R"({"jsonrpc":"2.0","method":"notifications/whatever"})", {}},
      {"initialized", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", {}},
      {"cancel of nothing",
       R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":9}})",
       {}},
      {"initialize without params",
       R"({"jsonrpc":"2.0","id":1,"method":"initialize"})",
       {RpcError("1", -32602, "Invalid params")}},
      {"call without name",
       R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{}})",
       {RpcError("1", -32602, "Invalid params")}},
      {"call with params list",
       R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":["echo"]})",
       {RpcError("1", -32602, "Invalid params")}},
      {"unknown tool",
       R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"nope"}})",
       {RpcError("1", -32602, "Unknown tool: nope")}},
      {"call",
       R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo","arguments":{"b":1,"a":"<&>"}}})",
       {RpcResult(
           "2",
           R"({"content":[{"text":"{\"args\":{\"a\":\"\\u003c\\u0026\\u003e\",\"b\":1}}","type":"text"}],)"
           R"("structuredContent":{"args":{"a":"\u003c\u0026\u003e","b":1}}})")}},
      {"call without arguments",
       R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo"}})",
       {RpcResult(
           "2",
           R"({"content":[{"text":"{\"args\":null}","type":"text"}],"structuredContent":{"args":null}})")}},
      {"failing call",
       R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"fail"}})",
       {RpcResult("2", R"({"content":[{"text":"it failed: why","type":"text"}],"isError":true})")}},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(c.line), c.want) << c.name;
}

// A version on the list of four is echoed back. Anything else, whether older, newer or not a
// string, is answered with 2025-11-25, the newest of them.
TEST(SessionTest, NegotiatesTheProtocolVersion) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"("2025-11-25")", "2025-11-25"},
      {R"("2025-06-18")", "2025-06-18"},
      {R"("2025-03-26")", "2025-03-26"},
      {R"("2024-11-05")", "2024-11-05"},
      {R"("2024-10-07")", "2025-11-25"},
      {R"("2099-01-01")", "2025-11-25"},
      {"5", "2025-11-25"},
  };
  for (const auto& [sent, want] : cases) {
    // `sent` is spliced in as raw JSON, which is why the table's versions carry their own quotes
    // and the 5 arrives as a number.
    const auto out = Answer(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)" +
                            sent + R"(,"capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
    // A fatal check, because out[0] below would be out of range if nothing had been written.
    ASSERT_EQ(out.size(), 1u);
    const auto answer = nlohmann::json::parse(out[0]);
    EXPECT_EQ(answer["result"]["protocolVersion"], want) << sent;
    EXPECT_EQ(answer["result"]["capabilities"], nlohmann::json::parse(R"({"tools":{"listChanged":true}})"));
    EXPECT_EQ(answer["result"]["serverInfo"], nlohmann::json::parse(R"({"name":"stub","version":"9.9"})"));
  }
}

// The texts one after another (GCC 12 warns falsely on chains of + that
// begin with a literal).
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

// The version goes between quotes unescaped. The fixed id "init" is what the batch case with an
// initialize inside expects back in its error.
std::string Initialize(std::string_view version) {
  return Cat({R"({"jsonrpc":"2.0","id":"init","method":"initialize","params":{"protocolVersion":")", version,
              R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"});
}

// Batches are answered once the version that has them was agreed, and
// refused as one invalid request before that or under any other version.
TEST(SessionTest, BatchesOnlyUnderTheVersionThatHasThem) {
  const std::string ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
  const std::string note = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
  const std::string call = R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"fail"}})";
  const std::string invalid = RpcError("null", -32600, "Invalid Request");
  const std::string pong = RpcResult("1", "{}");
  const std::string failed =
      RpcResult(R"("c")", R"({"content":[{"text":"it failed: why","type":"text"}],"isError":true})");
  // The default version is the one that allows batches, so only the cases for other versions name
  // theirs. An empty version sends no initialize.
  struct BatchCase {
    std::string name;
    std::vector<std::string> lines;  // after an initialize, when `version` is set
    std::vector<std::string> want;   // the answers after the initialize's
    std::string version = "2025-03-26";
  };
  // A batch is answered with one array on one line, in the order of its requests, and
  // notifications leave no element in it. The ping after the batch of notifications shows that
  // such a batch writes nothing, not even "[]". Among the elements that are no messages, 1 and []
  // get a null id, while {"id":2} keeps its 2.
  const std::vector<BatchCase> cases = {
      {"requests and a notification",
       {Cat({"[", ping, ",", note, ",", call, "]"})},
       {Cat({"[", pong, ",", failed, "]"})}},
      {"notifications only", {Cat({"[", note, ",", note, "]"}), ping}, {pong}},
      {"responses only", {R"([{"jsonrpc":"2.0","id":3,"result":{}}])"}, {}},
      {"empty", {"[]"}, {invalid}},
      {"elements that are no messages",
       {R"([1,[],{"id":2}])"},
       {Cat({"[", invalid, ",", invalid, ",", RpcError("2", -32600, "Invalid Request"), "]"})}},
      {"unknown method",
       {R"([{"jsonrpc":"2.0","id":4,"method":"nope"}])"},
       {Cat({"[", RpcError("4", -32601, "Method not found"), "]"})}},
      {"initialize inside",
       {Cat({"[", Initialize("2025-03-26"), "]"})},
       {Cat({"[", RpcError(R"("init")", -32600, "Invalid Request"), "]"})}},
      {"a later version", {Cat({"[", ping, "]"})}, {invalid}, "2025-06-18"},
      {"an earlier version", {Cat({"[", ping, "]"})}, {invalid}, "2024-11-05"},
      {"an unknown version, answered with the newest", {Cat({"[", ping, "]"})}, {invalid}, "2099-01-01"},
      {"no initialize", {Cat({"[", ping, "]"})}, {invalid}, ""},
  };
  for (const BatchCase& c : cases) {
    std::vector<std::string> lines = c.lines;
    if (!c.version.empty()) lines.insert(lines.begin(), Initialize(c.version));
    std::vector<std::string> out = Answer(lines);
    // Drops the answer to the initialize added above, so `want` lists only what follows it.
    // Erasing from an empty vector would be undefined, hence the check.
    if (!c.version.empty() && !out.empty()) out.erase(out.begin());
    EXPECT_EQ(out, c.want) << c.name;
  }
  // A second initialize agrees on another version, and batches go with it.
  EXPECT_EQ(Answer({Initialize("2025-03-26"), Initialize("2025-06-18"), Cat({"[", ping, "]"})}).back(),
            invalid);
}

}  // namespace
}  // namespace quillix::mcp
