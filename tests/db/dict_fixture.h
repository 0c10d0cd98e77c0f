// Helpers of the store tests; the databases come from support/dictionary.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/store.h"
#include "support/db/duplicates.h"
#include "support/dictionary.h"
#include "support/fixture.h"

namespace quillix::db {

namespace testing {

using quillix::testing::InsertRawSql;
using quillix::testing::InsertSql;
using quillix::testing::LooseDictionarySchema;
using quillix::testing::MakeDb;
using quillix::testing::MakeDictionary;
using quillix::testing::RawRow;
using quillix::testing::Row;
using quillix::testing::TempDir;

// Opens a store; a failure fails the test and gives null.
inline std::unique_ptr<Store> MustOpen(const std::string& path) {
  auto store = Store::Open(path);
  EXPECT_TRUE(store.has_value()) << (store ? "" : store.error().message());
  return store ? std::move(*store) : nullptr;
}

// The error text of a failed result, or "ok".
template <class T>
std::string ErrorText(const Result<T>& r) {
  return r ? "ok" : r.error().message();
}

}  // namespace testing
}  // namespace quillix::db
