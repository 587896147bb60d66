/*
 * Renders columns and their enums as debug text and derives the affinity of a column from its
 * declared type. column_affinities builds on Column::affinity to describe a whole row. Nothing is
 * cached, so the results follow the fields' current values.
 */
#include "sql/core/schema/column.hpp"

#include "common/unicode.hpp"
#include "sql/core/types/debug_text.hpp"

namespace quorl::core {

// The switch has no default, which lets a compiler warn when an enumerator is added without a
// case; the final return covers values outside the enumeration.
const char* resolve_type_debug(ResolveType r) noexcept {
  switch (r) {
    case ResolveType::Rollback: return "Rollback";
    case ResolveType::Abort: return "Abort";
    case ResolveType::Fail: return "Fail";
    case ResolveType::Ignore: return "Ignore";
    case ResolveType::Replace: return "Replace";
  }
  return "Abort";
}

const char* column_type_debug(ColumnType t) noexcept {
  switch (t) {
    case ColumnType::Null: return "Null";
    case ColumnType::Text: return "Text";
    case ColumnType::Numeric: return "Numeric";
    case ColumnType::Integer: return "Integer";
    case ColumnType::Real: return "Real";
    case ColumnType::Blob: return "Blob";
  }
  return "Null";
}

// Reads ty_str rather than the class in `ty`. The text is upper-cased first because
// affinity_from_type_name is given upper-case type names, while ty_str may keep the case it was
// written in.
Affinity Column::affinity() const { return affinity_from_type_name(meridra::common::to_upper_utf8(ty_str)); }

std::string Column::debug() const {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  std::string out = "Column { name: ";
  out += name ? "Some(" + debug_quoted(*name) + ")" : "None";
  out += ", ty: ";
  out += column_type_debug(ty);
  out += ", ty_str: " + debug_quoted(ty_str);
  out += ", primary_key: ";
  out += flag(primary_key);
  out += ", is_rowid_alias: ";
  out += flag(is_rowid_alias);
  out += ", notnull: ";
  out += flag(notnull);
  // Printed only when it differs from Abort, whereas unique_conflict below is always printed.
  if (notnull_conflict != resolve::Abort) {
    out += ", notnull_conflict: ";
    out += resolve_type_debug(notnull_conflict);
  }
  out += ", default: ";
  out += default_expr ? "Some(..)" : "None";
  out += ", unique: ";
  out += flag(unique);
  out += ", unique_conflict: ";
  out += resolve_type_debug(unique_conflict);
  out += ", collation: ";
  out += collation ? std::string("Some(") + collation_name(*collation) + ")" : std::string("None");
  out += ", is_generated: ";
  out += flag(is_generated);
  out += " }";
  return out;
}

// Adds one letter per column, hidden and generated ones included, so letter i belongs to
// columns[i].
std::string column_affinities(const std::vector<Column>& columns) {
  std::string out;
  for (const Column& c : columns) out.push_back(affinity_letter(c.affinity()));
  return out;
}

}  // namespace quorl::core
