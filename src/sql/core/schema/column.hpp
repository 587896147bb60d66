// Column: one column of any table kind, as the planner, the code generator and the interpreter read it:
// declared type and its class, key and constraint flags, default, collation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/syntax_refs.hpp"
#include "sql/core/types/affinity.hpp"
#include "sql/core/types/collation.hpp"

namespace quorl::core {

struct Column {
  std::optional<std::string> name;  // normalised: what lookups compare
  // The name as declared, quotes removed and letter case kept: what listings show. Empty where `name`
  // serves (columns not read from a declaration).
  std::string declared_name;
  ColumnType ty = ColumnType::Null;
  std::string ty_str;  // the declared type name without a size; empty when none is declared
  bool primary_key = false;
  bool is_rowid_alias = false;
  bool notnull = false;
  ResolveType notnull_conflict = resolve::Abort;  // its ON CONFLICT clause
  ExprRef default_expr;  // the DEFAULT expression, or null
  bool unique = false;
  ResolveType unique_conflict = resolve::Abort;
  std::optional<Collation> collation;
  bool is_generated = false;
  // A virtual table's HIDDEN column (a table-valued function's arguments): read by name, left out of
  // SELECT *, of NATURAL joins and of an INSERT without a column list.
  bool hidden = false;

  // The affinity that values stored in the column get, from the upper-cased declared type.
  Affinity affinity() const;

  // "Column { name: Some(\"a\"), ty: Integer, ... }" with the fields above but declared_name.
  std::string debug() const;
};

const char* column_type_debug(ColumnType t) noexcept;  // "Null", "Text", "Numeric" ...

// The affinity letters of the columns (the Affinity instruction's operand), in table order: every value
// written to a row takes its column's affinity first.
std::string column_affinities(const std::vector<Column>& columns);

}  // namespace quorl::core
