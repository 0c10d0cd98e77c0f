/*
 * Picks the protocol version for a session and encodes the answer to initialize. NegotiateVersion
 * falls back to the first listed version instead of failing, and its choice is what
 * InitializeResult takes as protocol_version.
 */
#include "mcp/lifecycle.h"

#include <algorithm>

#include "base/json_writer.h"
#include "mcp/tool_result.h"

namespace quillix::mcp {

std::string_view NegotiateVersion(const nlohmann::json& params, std::span<const std::string_view> versions) {
  if (params.is_object()) {
    auto it = params.find("protocolVersion");
    if (it != params.end() && it->is_string()) {
      const auto& wanted = it->get_ref<const std::string&>();
      auto known = std::find(versions.begin(), versions.end(), wanted);
      // Returns the list's own view, not the client's string, so it stays valid after `params` is
      // gone.
      if (known != versions.end()) return *known;
    }
  }
  // `versions` must not be empty. A client asking for "2024-11-05" over HTTP, whose list lacks it,
  // gets "2025-11-25".
  return versions.front();
}

std::string InitializeResult(std::string_view protocol_version, const std::string& name,
                             const std::string& version, const std::string& instructions) {
  std::string out;
  JsonWriter w(out, kWireJson);
  w.BeginObject();
  w.Key("capabilities");
  w.BeginObject();
  w.Key("tools");
  w.BeginObject();
  w.Key("listChanged");
  w.Bool(true);
  w.EndObject();
  w.EndObject();
  if (!instructions.empty()) {
    w.Key("instructions");
    w.String(instructions);
  }
  w.Key("protocolVersion");
  w.String(protocol_version);
  w.Key("serverInfo");
  w.BeginObject();
  w.Key("name");
  w.String(name);
  w.Key("version");
  w.String(version);
  w.EndObject();
  w.EndObject();
  return out;
}

}  // namespace quillix::mcp
