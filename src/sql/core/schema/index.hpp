// Index: one index of a table (from CREATE INDEX, an automatic index of a PRIMARY KEY or UNIQUE
// constraint, or the key of a WITHOUT ROWID table), shared by the schema and the plans that use it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/btree_table.hpp"
#include "sql/core/types/index_key.hpp"

namespace quorl::core {

struct IndexColumn {
  std::string name;  // normalised column name
  SortOrder order = SortOrder::Asc;
  std::size_t pos_in_table = 0;
  std::optional<Collation> collation;
  ExprRef default_expr;  // the table column's DEFAULT, or null
};

struct Index {
  std::string name;  // normalised: what lookups compare
  // The name as its schema row stores it (case kept); empty where `name` serves (indexes the engine makes).
  std::string declared_name;
  std::string table_name;
  std::uint64_t root_page = 0;
  std::vector<IndexColumn> columns;
  bool unique = false;
  bool ephemeral = false;
  bool has_rowid = true;  // entries end with the row id
  ResolveType on_conflict = resolve::Abort;
  // An index of a WITHOUT ROWID table (set_without_rowid_row_key): the fields each entry holds after
  // `columns`, and for each PRIMARY KEY column in key order the field of an entry that holds it, which
  // lead from an entry to its row as the rowid does in an index of a rowid table. Both empty otherwise.
  std::vector<IndexColumn> key_suffix;
  std::vector<std::size_t> row_key_fields;

  // The primary-key index of a WITHOUT ROWID table: every column of the table in the order its records
  // hold them (without_rowid_record_columns), the key columns with the sort orders of their primary-key
  // entries, the others Asc. Never added to a schema.
  static std::shared_ptr<Index> without_rowid_primary_key(const BTreeTable& table);

  std::string debug() const;
};

// How the index tree's keys compare: the sort orders of the columns, the key suffix's after them, and
// the key width, the trailing rowid or key suffix included.
IndexKeyInfo index_key_info(const Index& index);

// The table positions of a WITHOUT ROWID table's columns in the order its records hold them: the
// PRIMARY KEY columns in key order, then the other columns in table order. The file format keys the
// row tree by the leading fields of each record, whatever the order the columns were declared in.
// A key entry that names no column (a damaged schema) is left out.
std::vector<std::size_t> without_rowid_record_columns(const BTreeTable& table);
// The leading part of those positions: the PRIMARY KEY columns, in key order.
std::vector<std::size_t> without_rowid_key_columns(const BTreeTable& table);

// Fills `key_suffix` and `row_key_fields` of `index`, an index of `table`: an entry of an index of a
// WITHOUT ROWID table holds the indexed columns, then the table's PRIMARY KEY columns in key order (with the
// key's sort orders and collations) that are not already among them. A key column indexed under another
// collation is held again: entries that tie under the index's collation are still ordered, and kept
// apart, by the key under its own. Clears both for a table with rowids.
void set_without_rowid_row_key(Index& index, const BTreeTable& table);

// An index column for the table column at `pos`, found by `name` (normalised here).
IndexColumn index_column_for(const BTreeTable& table, std::size_t pos, std::string_view name, SortOrder order);

}  // namespace quorl::core
