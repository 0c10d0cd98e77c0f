// JSON-RPC 2.0 messages, one per line: reading a line into a request or a
// notification, and writing responses as one line of compact JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillix::mcp::jsonrpc {

// The standard error codes.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;

// A request (has an id, wants an answer) or a notification (no id, no answer).
struct Message {
  std::string method;
  nlohmann::json params;  // null when absent; otherwise an object or an array
  nlohmann::json id;      // a string or an integer; null for a notification
  bool is_notification() const { return id.is_null(); }
};

// A line that cannot be taken as a message, answered with an error; `id`
// is the message's own when it could be read, else null.
struct Refusal {
  nlohmann::json id;
  int code = kInvalidRequest;
  std::string message;
};

// A line to pass over in silence: blank, or a response (this server sends
// no requests of its own, so no response is awaited).
struct Ignored {};

// A batch: the messages of a non-empty array, each read as a line of its own
// would be (an element that is no object is a Refusal).
struct Batch;

using Parsed = std::variant<Message, Refusal, Ignored, Batch>;

struct Batch {
  std::vector<Parsed> items;
};

// Reads one line (without its line feed). A NUL byte anywhere makes it a
// parse error; an empty array is an invalid request.
Parsed ParseLine(std::string_view line);

// One line of compact JSON, <, > and & escaped, no line feed. `result` is
// the result member already encoded so (tool_result.h's kWireJson).
std::string EncodeResult(const nlohmann::json& id, std::string_view result);
std::string EncodeError(const nlohmann::json& id, int code, std::string_view message);

// "Parse error", "Invalid Request", ... for the standard codes.
std::string_view StandardMessage(int code);

}  // namespace quillix::mcp::jsonrpc
