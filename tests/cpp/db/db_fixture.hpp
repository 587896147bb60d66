// Handles for the CRS database tests: the embedded image (opened once per test binary; every look-up is
// read-only), and small databases a test writes with SQL to show a case the dataset does not hold.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db/crs_database_handle.hpp"
#include "db/embedded_image.hpp"
#include "db/sql_rows.hpp"
#include "sql/compat/compat_connection.hpp"
#include "sql/core/api/database.hpp"

namespace meridra::db::testing {

// The misses `count` threads counted at once, each on a handle of its own on the embedded image:
// `misses_of(t, handle)` of thread t, -1 where its handle did not open.
template <typename MissesOf>
std::vector<int> misses_in_threads(std::size_t count, MissesOf misses_of) {
  std::vector<int> misses(count, -1);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < count; ++t) {
    threads.emplace_back([&, t] {
      auto handle = CrsDatabase::open_image(embedded_crs_database());
      if (handle.ok()) misses[t] = misses_of(t, **handle);
    });
  }
  for (std::thread& thread : threads) thread.join();
  return misses;
}

inline CrsDatabase& embedded() {
  static std::unique_ptr<CrsDatabase> database = [] {
    auto opened = CrsDatabase::open();
    MERIDRA_INVARIANT(opened.ok(), "the embedded CRS database opens");
    return std::move(opened).value();
  }();
  return *database;
}

// The rows of a query on the embedded image; a query that fails fails the test and gives none.
inline SqlRows embedded_rows(const std::string& sql) {
  auto rows = embedded().query(sql);
  EXPECT_TRUE(rows.ok()) << sql;
  return rows.ok() ? std::move(rows).value() : SqlRows{};
}

// A column read as text, the empty text when it reads as none.
inline std::string row_text(const SqlRow& row, std::size_t i) { return column_text(row, i).value_or(""); }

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

// Runs every statement on a connection of the embedded image and keeps each SQL text it is given.
class RecordingSource final : public QuerySource {
 public:
  RecordingSource(strellum::CompatConnection connection, std::set<std::string>& texts)
      : connection_(std::move(connection)), texts_(texts) {}

  engine::OpResult<SqlRows> query(std::string_view sql, std::span<const strellum::SqlValue> params) override {
    texts_.emplace(sql);
    auto rows = connection_.query(sql, params);
    if (!rows.ok()) return common::Err{engine::OpError(engine::OpErrorKind::Other)};
    SqlRows out;
    for (const strellum::CompatRow& row : *rows) out.push_back(row.values());
    return out;
  }

 private:
  strellum::CompatConnection connection_;
  std::set<std::string>& texts_;
};

// A handle on the embedded image whose statements are noted in `texts`.
inline std::unique_ptr<CrsDatabase> recording_handle(std::set<std::string>& texts) {
  auto database = quorl::Database::open_over_image(embedded_crs_database());
  MERIDRA_INVARIANT(database.ok(), "the embedded image opens");
  auto connection = strellum::connect(*database);
  MERIDRA_INVARIANT(connection.ok(), "the embedded image connects");
  return std::make_unique<CrsDatabase>(std::make_unique<RecordingSource>(
      strellum::CompatConnection("<memory:bytes>", std::move(*connection)), texts));
}

}  // namespace meridra::db::testing
