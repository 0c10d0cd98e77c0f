// The routes of the API.
#pragma once

namespace quillix::rest {

enum class Endpoint { kHealthz, kGroups, kExact, kPrefix, kMeaning, kSuggest, kGloss };

}  // namespace quillix::rest
