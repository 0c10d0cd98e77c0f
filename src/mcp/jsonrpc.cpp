/*
 * Turns a line of text into a message, a refusal, a batch or nothing to do, and writes results and
 * errors back as text. ParseLine settles what concerns the whole line and passes each object to
 * FromObject, alone or as an element of a batch. Both encoders go through Encode, so that each
 * response starts with the same members in the same order.
 */
#include "mcp/jsonrpc.h"

#include <algorithm>

#include "base/json_writer.h"
#include "mcp/tool_result.h"

namespace quillix::mcp::jsonrpc {

namespace {

bool IsBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Ids are strings or integers; a fractional number or null is no id.
bool IsValidId(const nlohmann::json& id) { return id.is_string() || id.is_number_integer(); }

Refusal Invalid(nlohmann::json id = nullptr) {
  return Refusal{std::move(id), kInvalidRequest, std::string(StandardMessage(kInvalidRequest))};
}

// Reads the id first so that later refusals can carry it. The id and params are moved out, so
// `obj` is not to be used afterwards.
Parsed FromObject(nlohmann::json& obj) {
  nlohmann::json id = nullptr;
  if (auto it = obj.find("id"); it != obj.end()) {
    // An explicit null is refused here as well, so only a message with no id member at all becomes
    // a notification.
    if (!IsValidId(*it)) return Invalid();
    id = std::move(*it);
  }
  auto version = obj.find("jsonrpc");
  if (version == obj.end() || *version != "2.0") return Invalid(std::move(id));
  auto method = obj.find("method");
  if (method == obj.end()) {
    // {"jsonrpc":"2.0","id":7,"result":{}} is a response and ends here; without the result it
    // would be refused with id 7.
    if (obj.contains("result") || obj.contains("error")) return Ignored{};
    return Invalid(std::move(id));
  }
  if (!method->is_string()) return Invalid(std::move(id));
  Message m{.method = method->get<std::string>(), .params = nullptr, .id = std::move(id)};
  if (auto params = obj.find("params"); params != obj.end()) {
    // The id has been moved into `m` by now, so the refusal must take it from there. A null params
    // is let through and equals an absent one.
    if (!params->is_object() && !params->is_array() && !params->is_null()) return Invalid(std::move(m.id));
    m.params = std::move(*params);
  }
  return m;
}

// An id as it was received: a string or an integer (null for none).
void AppendId(JsonWriter& w, const nlohmann::json& id) {
  if (id.is_string()) return w.String(id.get_ref<const std::string&>());
  // Must precede the signed case: is_number_integer holds for unsigned values too, and
  // 18446744073709551615 read as a signed 64-bit number would come out as -1.
  if (id.is_number_unsigned()) return w.Raw(std::to_string(id.get<std::uint64_t>()));
  if (id.is_number_integer()) return w.Int(id.get<std::int64_t>());
  w.Null();
}

// {"id":<id>,"jsonrpc":"2.0", then the member, written by `member`, and "}".
template <typename Member>
std::string Encode(const nlohmann::json& id, Member member) {
  std::string out;
  JsonWriter w(out, kWireJson);
  w.BeginObject();
  w.Key("id");
  AppendId(w, id);
  w.Key("jsonrpc");
  w.String("2.0");
  member(w);
  w.EndObject();
  return out;
}

}  // namespace

std::string_view StandardMessage(int code) {
  switch (code) {
    case kParseError:
      return "Parse error";
    case kInvalidRequest:
      return "Invalid Request";
    case kMethodNotFound:
      return "Method not found";
    case kInvalidParams:
      return "Invalid params";
    default:
      return "Internal error";
  }
}

Parsed ParseLine(std::string_view line) {
  if (IsBlank(line)) return Ignored{};
  // The parser takes a NUL byte for the end of its input: what follows
  // would go unread.
  nlohmann::json value =
      line.find('\0') != std::string_view::npos
          ? nlohmann::json(nlohmann::json::value_t::discarded)
          : nlohmann::json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Refusal{nullptr, kParseError, std::string(StandardMessage(kParseError))};
  // An empty array falls through to the object test and yields a single refusal, not a batch
  // without items.
  if (value.is_array() && !value.empty()) {
    Batch batch;
    batch.items.reserve(value.size());
    // An array inside the array is no object either, so batches do not nest.
    for (nlohmann::json& item : value) batch.items.push_back(item.is_object() ? FromObject(item) : Invalid());
    return batch;
  }
  if (!value.is_object()) return Invalid();
  return FromObject(value);
}

std::string EncodeResult(const nlohmann::json& id, std::string_view result) {
  return Encode(id, [&](JsonWriter& w) {
    w.Key("result");
    w.Raw(result);
  });
}

std::string EncodeError(const nlohmann::json& id, int code, std::string_view message) {
  return Encode(id, [&](JsonWriter& w) {
    w.Key("error");
    w.BeginObject();
    w.Key("code");
    w.Int(code);
    w.Key("message");
    w.String(message);
    w.EndObject();
  });
}

}  // namespace quillix::mcp::jsonrpc
