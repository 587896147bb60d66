// Which supplied value feeds each column of an INSERT's table, and the loading of one row's column
// registers from a VALUES row (evaluated in place) or from the row a SELECT source delivered. Shared by
// INSERT into rowid tables, WITHOUT ROWID tables and virtual tables.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/btree_table.hpp"
#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/name.hpp"

namespace quorl::core {

struct ColumnMapping {
  std::optional<std::size_t> value_index;  // the supplied value feeding the column; none: default or NULL
  const Column* column = nullptr;
  const parser::Expr* default_expr = nullptr;
};

struct ColumnMappings {
  std::vector<ColumnMapping> columns;  // one per table column, in table order
  // The supplied value a column list names rowid, oid or _rowid_ when no column has that name and the
  // table has no rowid alias (for a rowid alias the name maps to that column).
  std::optional<std::size_t> rowid_value;
};

// The mappings of a table's columns. Without a column list the values map one to one and their number must
// equal the number of columns ("table {} has {} columns but {} values were supplied"); with one, every
// listed name must be a column, or a name of the rowid when `has_rowid` ("table {} has no column named {}").
EngineResult<ColumnMappings> build_column_mappings(std::string_view table_name, const std::vector<Column>& columns,
                                                   const std::optional<parser::DistinctNames>& list,
                                                   std::size_t value_count, bool has_rowid);

// Loads one VALUES row: column i into first_column + i, the rowid's value (the rowid alias's or one named
// by a rowid name) into `rowid_reg` (the alias's own register emptied). A column named in `key_names` (the
// key of a WITHOUT ROWID table, which cannot hold NULL) left without value or default is "column {} is
// not nullable"; any other column so left is NULL, a rowid table's PRIMARY KEY that is not its rowid too.
EngineStatus emit_values_row(vdbe::ProgramBuilder& b, const parser::ExprList& row, const ColumnMappings& mappings,
                             std::size_t first_column, std::size_t rowid_reg, const ExprEnv& env,
                             const std::vector<std::string>& key_names);

// Loads the row a SELECT source left in `first_source` .. (or the row under `copy_cursor`, a copy table
// holding such rows), the rowid's value as emit_values_row does.
EngineStatus emit_source_row(vdbe::ProgramBuilder& b, const ColumnMappings& mappings, std::size_t first_column,
                             std::size_t rowid_reg, std::size_t first_source, const ExprEnv& env,
                             std::optional<std::size_t> copy_cursor, const std::vector<std::string>& key_names);

// Whether the mappings give the row its rowid (a value for the rowid alias or for a rowid name).
bool rowid_supplied(const ColumnMappings& mappings);

// The normalised names of the table's PRIMARY KEY columns.
std::vector<std::string> primary_key_names(const BTreeTable& table);

}  // namespace quorl::core
