// QuerySource: the one way the CRS database access reaches SQL: run one statement with its bound values
// and take every row. The handle's implementation drives the engine's compatibility layer; any failure of
// the engine (a text it refuses, a failing step) is one error, kind Other, whose message is dropped.
#pragma once

#include <span>
#include <string_view>

#include "db/sql_rows.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::db {

class QuerySource {
 public:
  virtual ~QuerySource() = default;
  // `params` bind to $1, $2 ... in order.
  virtual engine::OpResult<SqlRows> query(std::string_view sql, std::span<const strellum::SqlValue> params) = 0;
  // The rows query gives, for a list of many rows read once to build something kept (the identification
  // index): a source may read them by a shorter way that makes the same values.
  virtual engine::OpResult<SqlRows> read_list(std::string_view sql, std::span<const strellum::SqlValue> params) {
    return query(sql, params);
  }
};

}  // namespace meridra::db
