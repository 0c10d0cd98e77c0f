// The opening handshake: protocol versions this server speaks and the
// answer to initialize.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quillix::mcp {

// Newest first.
inline constexpr std::array<std::string_view, 4> kProtocolVersions = {"2025-11-25", "2025-06-18",
                                                                      "2025-03-26", "2024-11-05"};

// The client's protocolVersion when this server speaks it, else the newest.
std::string_view NegotiateVersion(const nlohmann::json& params);

// The result of initialize, encoded: the capabilities (tools, with
// list-change notices), the protocolVersion and the server's name and
// version.
std::string InitializeResult(const nlohmann::json& params, const std::string& name,
                             const std::string& version);

}  // namespace quillix::mcp
