// The opening handshake: protocol versions this server speaks and the
// answer to initialize.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace quillix::mcp {

// Newest first.
inline constexpr std::array<std::string_view, 4> kProtocolVersions = {"2025-11-25", "2025-06-18",
                                                                      "2025-03-26", "2024-11-05"};

// Those with the Streamable HTTP transport (2024-11-05 had another one).
inline constexpr std::span<const std::string_view> kHttpProtocolVersions{kProtocolVersions.data(), 3};

// The client's protocolVersion when it is one of `versions`, else the newest.
std::string_view NegotiateVersion(const nlohmann::json& params,
                                  std::span<const std::string_view> versions = kProtocolVersions);

// The result of initialize, encoded: the capabilities (tools, with
// list-change notices), `instructions` unless empty, the protocolVersion
// agreed and the server's name and version.
std::string InitializeResult(std::string_view protocol_version, const std::string& name,
                             const std::string& version, const std::string& instructions);

}  // namespace quillix::mcp
