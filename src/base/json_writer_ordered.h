// AppendJsonValue for nlohmann::ordered_json, whose members keep the order
// they were inserted in. The program writes only nlohmann::json; the tests
// use this overload to see that the writer follows the container's order.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "base/json_writer.h"

namespace quillix {

void AppendJsonValue(std::string& out, const nlohmann::ordered_json& v, const JsonOptions& opts);

}  // namespace quillix
