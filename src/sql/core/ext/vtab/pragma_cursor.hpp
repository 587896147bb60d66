// The cursor of a pragma_ table-valued function: filter turns the function's arguments into a PRAGMA
// statement prepared on the same connection; next steps it; column reads its current row, with the
// PRAGMA's argument and the schema name in the hidden columns after the PRAGMA's own ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/ext/vtab/module_connection.hpp"
#include "sql/core/ext/vtab/virtual_table_backend.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

class PragmaVirtualTableCursor {
 public:
  PragmaVirtualTableCursor(const PragmaVirtualTable& table, std::shared_ptr<ModuleConnection> connection);

  // Arguments consumed. More than max_arg_count: ParseError "Too many arguments for pragma {}: expected at
  // most {}, got {}". Then prepares PRAGMA ["schema".]name[="argument"] (schema and argument quoted as
  // identifiers, inner double quotes doubled), whose errors are the PRAGMA's own (a pragma that acts on the
  // main database only refuses another schema), and answers next().
  EngineResult<bool> filter(std::vector<Value> args);
  // InternalError "Statement is missing" before any filter; false when the statement is done.
  EngineResult<bool> next();
  // Columns below visible_column_count: the row's values (InternalError "No row available" without one);
  // then the hidden columns: the argument (for a pragma that takes one) and the schema name, each NULL when
  // not given; beyond: NULL.
  EngineResult<Value> column(std::size_t index) const;
  std::int64_t row_count() const noexcept { return row_counter_; }

 private:
  std::unique_ptr<ModuleStatement> statement_;
  std::string pragma_name_;
  std::optional<std::string> argument_;
  std::optional<std::string> schema_;
  std::shared_ptr<ModuleConnection> connection_;
  std::int64_t row_counter_ = 0;
  std::size_t visible_column_count_;
  std::size_t max_arg_count_;
  bool has_pragma_arg_;
};

// The text PRAGMA name, PRAGMA name="argument" or PRAGMA "schema".name="argument", with double quotes in
// the argument and the schema doubled so that each stays one identifier whatever it holds.
std::string pragma_statement_text(std::string_view pragma_name, const std::optional<std::string>& argument,
                                  const std::optional<std::string>& schema = std::nullopt);

}  // namespace quorl::core
