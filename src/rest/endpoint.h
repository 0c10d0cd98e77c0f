// The five routes of the API.
#pragma once

namespace quillix::rest {

enum class Endpoint { kHealthz, kGroups, kExact, kPrefix, kMeaning };

}  // namespace quillix::rest
