#include "mcp/lifecycle.h"

#include <algorithm>

#include "base/json_writer.h"
#include "mcp/tool_result.h"

namespace quillix::mcp {

std::string_view NegotiateVersion(const nlohmann::json& params) {
  if (params.is_object()) {
    auto it = params.find("protocolVersion");
    if (it != params.end() && it->is_string()) {
      const auto& wanted = it->get_ref<const std::string&>();
      auto known = std::find(kProtocolVersions.begin(), kProtocolVersions.end(), wanted);
      if (known != kProtocolVersions.end()) return *known;
    }
  }
  return kProtocolVersions.front();
}

std::string InitializeResult(const nlohmann::json& params, const std::string& name,
                             const std::string& version) {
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
  w.Key("protocolVersion");
  w.String(NegotiateVersion(params));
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
