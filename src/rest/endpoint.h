// The routes of the API: the health check and the operations of the table
// offered on REST (ops/operations.h), each at /<name>.
#pragma once

#include "ops/operations.h"

namespace quillix::rest {

struct Endpoint {
  const ops::Operation* op = nullptr;  // null: /healthz
  bool healthz() const { return op == nullptr; }
  bool operator==(const Endpoint&) const = default;
};

}  // namespace quillix::rest
