// Handles for the CRS database tests: the embedded image (opened once per test binary; every look-up is
// read-only), and small databases a test writes with SQL to show a case the dataset does not hold.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/crs_database_handle.hpp"
#include "sql/compat/compat_connection.hpp"

namespace meridra::db::testing {

inline CrsDatabase& embedded() {
  static std::unique_ptr<CrsDatabase> database = [] {
    auto opened = CrsDatabase::open();
    MERIDRA_INVARIANT(opened.ok(), "the embedded CRS database opens");
    return std::move(opened).value();
  }();
  return *database;
}

// A new in-memory database holding what `statements` create and insert.
inline std::unique_ptr<CrsDatabase> database_of(const std::vector<std::string>& statements) {
  auto memory = quorl::Database::open_memory();
  MERIDRA_INVARIANT(memory.ok(), "an in-memory database opens");
  auto connection = strellum::connect(*memory);
  MERIDRA_INVARIANT(connection.ok(), "an in-memory database connects");
  strellum::CompatConnection compat("<memory>", *connection);
  for (const std::string& sql : statements) {
    auto done = compat.query(sql);
    EXPECT_TRUE(done.ok()) << sql << ": " << (done.ok() ? "" : done.error().message());
  }
  return CrsDatabase::on_connection(std::move(compat));
}

}  // namespace meridra::db::testing
