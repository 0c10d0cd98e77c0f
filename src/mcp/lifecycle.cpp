/*
 * Chooses the protocol version to answer with and builds the initialize result around it; a
 * missing, non-string or unknown version is no error here.
 */
#include "mcp/lifecycle.h"

#include <algorithm>

namespace quillix::mcp {

std::string_view NegotiateVersion(const nlohmann::json& params) {
  if (params.is_object()) {
    auto it = params.find("protocolVersion");
    if (it != params.end() && it->is_string()) {
      const auto& wanted = it->get_ref<const std::string&>();
      auto known = std::find(kProtocolVersions.begin(), kProtocolVersions.end(), wanted);
      // Returns the table's entry, not `wanted`, which is a reference into `params`: the view
      // stays valid after `params` is gone.
      if (known != kProtocolVersions.end()) return *known;
    }
  }
  return kProtocolVersions.front();
}

nlohmann::json InitializeResult(const nlohmann::json& params, const std::string& name,
                                const std::string& version) {
  return {{"protocolVersion", NegotiateVersion(params)},
          {"capabilities", {{"tools", {{"listChanged", true}}}}},
          {"serverInfo", {{"name", name}, {"version", version}}}};
}

}  // namespace quillix::mcp
