#include "mcp/lifecycle.h"

#include <algorithm>

namespace quillix::mcp {

std::string_view NegotiateVersion(const nlohmann::json& params, std::span<const std::string_view> versions) {
  if (params.is_object()) {
    auto it = params.find("protocolVersion");
    if (it != params.end() && it->is_string()) {
      const auto& wanted = it->get_ref<const std::string&>();
      auto known = std::find(versions.begin(), versions.end(), wanted);
      if (known != versions.end()) return *known;
    }
  }
  return versions.front();
}

nlohmann::json InitializeResult(std::string_view protocol_version, const std::string& name,
                                const std::string& version, const std::string& instructions) {
  nlohmann::json result = {{"protocolVersion", protocol_version},
                           {"capabilities", {{"tools", {{"listChanged", true}}}}},
                           {"serverInfo", {{"name", name}, {"version", version}}}};
  if (!instructions.empty()) result["instructions"] = instructions;
  return result;
}

}  // namespace quillix::mcp
