// One connection of the builder to a database of our own SQL engine: statements run to their end, rows
// handed to a callback, and prepared INSERTs bound and stepped row after row. Errors are the engine's,
// as text for the builder's report.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "sql/core/api/connection.hpp"
#include "sql/core/api/database.hpp"
#include "sql/core/api/statement.hpp"

namespace meridra::crsdb_builder {

using quorl::core::Value;
template <class T>
using BuildResult = common::Result<T, std::string>;
using BuildStatus = common::Status<std::string>;

class SqlSession {
 public:
  static BuildResult<SqlSession> open(std::shared_ptr<quorl::Database> database);

  // Runs the statement to its end, ignoring any rows.
  BuildStatus exec(std::string_view sql);
  // Calls `row` with the values of every result row, in order.
  BuildStatus query(std::string_view sql, const std::function<void(std::span<const Value>)>& row);

  // A prepared statement that is bound, run and reset once per row.
  class Repeated {
   public:
    BuildStatus run(std::span<const Value> values);

   private:
    friend class SqlSession;
    explicit Repeated(std::unique_ptr<quorl::Statement> statement) : statement_(std::move(statement)) {}
    std::unique_ptr<quorl::Statement> statement_;
  };
  BuildResult<Repeated> prepare(std::string_view sql);

  const std::shared_ptr<quorl::Connection>& connection() const { return connection_; }

 private:
  explicit SqlSession(std::shared_ptr<quorl::Connection> connection) : connection_(std::move(connection)) {}
  std::shared_ptr<quorl::Connection> connection_;
};

// Steps the statement to its end, calling `row` (when given) for every result row.
BuildStatus run_statement(quorl::Statement& statement, const std::function<void(std::span<const Value>)>* row);

}  // namespace meridra::crsdb_builder
