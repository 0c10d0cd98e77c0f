#include "mcp/jsonrpc.h"

#include <algorithm>

#include "base/json_writer.h"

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

Parsed FromObject(nlohmann::json& obj) {
  nlohmann::json id = nullptr;
  if (auto it = obj.find("id"); it != obj.end()) {
    if (!IsValidId(*it)) return Invalid();
    id = std::move(*it);
  }
  auto version = obj.find("jsonrpc");
  if (version == obj.end() || *version != "2.0") return Invalid(std::move(id));
  auto method = obj.find("method");
  if (method == obj.end()) {
    if (obj.contains("result") || obj.contains("error")) return Ignored{};
    return Invalid(std::move(id));
  }
  if (!method->is_string()) return Invalid(std::move(id));
  Message m{.method = method->get<std::string>(), .params = nullptr, .id = std::move(id)};
  if (auto params = obj.find("params"); params != obj.end()) {
    if (!params->is_object() && !params->is_array() && !params->is_null()) return Invalid(std::move(m.id));
    m.params = std::move(*params);
  }
  return m;
}

const JsonOptions kCompact{.indent = "", .escape_html = true};

// {"id":<id>,"jsonrpc":"2.0",<member>:<value>}, keys in sorted order.
std::string Encode(const nlohmann::json& id, std::string_view member, const nlohmann::json& value) {
  std::string out = "{\"id\":";
  AppendJsonValue(out, id, kCompact);
  out.append(",\"jsonrpc\":\"2.0\",\"").append(member).append("\":");
  AppendJsonValue(out, value, kCompact);
  out.push_back('}');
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
  if (value.is_array() && !value.empty()) {
    Batch batch;
    batch.items.reserve(value.size());
    for (nlohmann::json& item : value) batch.items.push_back(item.is_object() ? FromObject(item) : Invalid());
    return batch;
  }
  if (!value.is_object()) return Invalid();
  return FromObject(value);
}

std::string EncodeResult(const nlohmann::json& id, const nlohmann::json& result) {
  return Encode(id, "result", result);
}

std::string EncodeError(const nlohmann::json& id, int code, std::string_view message) {
  return Encode(id, "error", nlohmann::json{{"code", code}, {"message", std::string(message)}});
}

}  // namespace quillix::mcp::jsonrpc
