// The compatibility layer: the SQL interface of the CRS database access. A query takes SQL with $1, $2
// ... placeholders and a parameter list and returns every result row at once as typed values, addressable
// by position or by column name.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.hpp"
#include "sql/compat/sql_value.hpp"
#include "sql/compat/wrapper/wrapper.hpp"

namespace strellum {

class CompatError {
 public:
  enum class Kind : std::uint8_t { Execution, Other };
  CompatError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind() const noexcept { return kind_; }
  const std::string& message() const noexcept { return message_; }
  bool operator==(const CompatError&) const = default;

 private:
  Kind kind_;
  std::string message_;
};

template <class T>
using CompatResult = meridra::common::Result<T, CompatError>;

// Prepared statements kept by a connection (capacity 128). Nothing is stored in it yet.
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 128;
  std::size_t capacity() const noexcept { return kCapacity; }
  std::size_t size() const noexcept { return 0; }
};

// One result row. The column names and the name-to-position map are shared by the rows of one query; a
// name that two columns share maps to the later position.
class CompatRow {
 public:
  struct Columns {
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> positions;
  };
  CompatRow(std::shared_ptr<const Columns> columns, std::vector<SqlValue> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  const std::vector<std::string>& columns() const noexcept { return columns_->names; }
  const std::vector<SqlValue>& values() const noexcept { return values_; }
  // requires: i < values().size()
  const SqlValue& operator[](std::size_t i) const { return values_[i]; }
  // The value of the column of that name; null when there is none.
  const SqlValue* get(std::string_view name) const;
  std::optional<std::size_t> position(std::string_view name) const;

 private:
  std::shared_ptr<const Columns> columns_;
  std::vector<SqlValue> values_;
};

class CompatConnection {
 public:
  CompatConnection(std::string label, Connection connection)
      : label_(std::move(label)), connection_(std::move(connection)), cache_(std::make_shared<StatementCache>()) {}

  const std::string& label() const noexcept { return label_; }
  const Connection& connection() const noexcept { return connection_; }

  // Rewrites the placeholders (Other with the rewrite's message), prepares, binds positionally and reads
  // every row, each value typed by its column's declared type. A failure of the wrapper is Execution
  // carrying its text ("SQL execution failure: `...`", "Mutex lock error: ..."); a failing step is one
  // too, never a shortened result.
  CompatResult<std::vector<CompatRow>> query(std::string_view sql, std::span<const SqlValue> params = {}) const;

 private:
  std::string label_;
  Connection connection_;
  std::shared_ptr<StatementCache> cache_;
};

}  // namespace strellum
