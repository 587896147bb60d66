// BTreeTable: a table stored in a B-tree (a rowid table or a WITHOUT ROWID table), with its columns,
// primary key, UNIQUE sets and foreign keys. Shared by the schema and every plan that reads it; treat a
// published table as immutable (changes build a new one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/core/schema/column.hpp"

namespace quorl::core {

enum class SortOrder : std::uint8_t { Asc, Desc };

struct UniqueSet {
  std::vector<std::pair<std::string, SortOrder>> columns;
  ResolveType resolve = resolve::Abort;
  // The collation each term gives its column (b COLLATE NOCASE), none for the column's own.
  std::vector<std::optional<Collation>> collations;
};

struct ForeignKeyDef {
  std::uint32_t id = 0;
  std::vector<std::string> from_cols;
  std::string to_table;
  std::vector<std::string> to_cols;  // empty when the REFERENCES clause names none
  std::string on_update = "NO ACTION";
  std::string on_delete = "NO ACTION";
  std::string match_clause = "NONE";
  // The names as the REFERENCES clause and its table's columns declare them (quotes removed, case kept),
  // for listings; the fields above hold them normalised for lookups.
  std::string declared_to_table;
  std::vector<std::string> declared_from_cols;
  std::vector<std::string> declared_to_cols;
};

struct BTreeTable {
  std::uint64_t root_page = 0;
  std::uint32_t db_index = 0;
  std::string name;  // normalised
  std::vector<std::pair<std::string, SortOrder>> primary_key_columns;
  // The collation a table-level PRIMARY KEY term gives its column, none for the column's own; may be
  // shorter than the key.
  std::vector<std::optional<Collation>> primary_key_collations;
  std::vector<Column> columns;
  bool has_rowid = true;
  bool is_strict = false;
  // AUTOINCREMENT on the primary key: new rowids never reuse one the table has had (sqlite_sequence).
  bool has_autoincrement = false;
  // The name as declared, quotes removed and letter case kept: what the table's sqlite_sequence row carries.
  // Empty for tables not loaded from a CREATE TABLE text (then `name` serves).
  std::string declared_name;
  std::optional<std::vector<UniqueSet>> unique_sets;
  ResolveType primary_key_conflict = resolve::Abort;
  std::vector<ForeignKeyDef> foreign_keys;
  // The CREATE TABLE text the table was loaded from, exactly as stored; empty for tables built otherwise.
  // Rewriting this text keeps every clause of the definition when the table is altered.
  std::string sql;

  // The first column whose name equals the normalised argument byte for byte, with its position.
  std::optional<std::pair<std::size_t, const Column*>> get_column(std::string_view name) const;

  // One entry per column: its collation (CREATE INDEX translation reads it).
  std::vector<std::optional<Collation>> collect_column_byte_field() const;

  std::string debug() const;
};

const char* sort_order_debug(SortOrder o) noexcept;  // "Asc", "Desc"

// The column filter of a star expansion: a hidden column is left out; another is kept unless `excluded`
// holds its name (ASCII case ignored); a column without a name is always kept.
bool keep_column_in_star(const Column& column, const std::vector<std::string>* excluded);

}  // namespace quorl::core
