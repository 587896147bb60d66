// Random small schemas and their contents: tables with INTEGER, TEXT, REAL, BLOB, NUMERIC and untyped
// columns (some with NOCASE or RTRIM collations), rowid tables with and without an INTEGER PRIMARY KEY,
// WITHOUT ROWID tables, plain and UNIQUE indexes; rows of NULLs, integers at the 64-bit edges and around
// 2^53, reals, texts that look like numbers, and blobs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rng.hpp"

namespace quorl::metamorphic {

struct ColumnSpec {
  std::string name;
  std::string decl_type;  // as written: "INTEGER", "TEXT", "VARCHAR(8)", "" ...
  std::string collation;  // "" for the default
};

struct TableSpec {
  std::string name;
  std::vector<ColumnSpec> columns;
  bool without_rowid = false;
  bool rowid_alias = false;               // column 0 is INTEGER PRIMARY KEY
  std::vector<std::size_t> primary_key;   // a declared PRIMARY KEY (always for WITHOUT ROWID)
};

struct IndexSpec {
  std::string name;
  std::string table;
  std::vector<std::size_t> columns;
  std::vector<bool> descending;
  std::vector<std::string> collations;  // per column, "" for the column's own
  bool unique = false;
};

struct SchemaSpec {
  std::vector<TableSpec> tables;
  std::vector<IndexSpec> indexes;

  const TableSpec& table(const std::string& name) const;
  std::vector<const IndexSpec*> indexes_of(const std::string& table) const;
};

SchemaSpec random_schema(Rng& rng);
// CREATE TABLE and CREATE INDEX statements.
std::vector<std::string> schema_statements(const SchemaSpec& schema);
// INSERT OR IGNORE statements filling every table with a few rows.
std::vector<std::string> random_inserts(Rng& rng, const SchemaSpec& schema);
// One INSERT OR IGNORE / OR REPLACE of a single row into `table`.
std::string random_insert(Rng& rng, const TableSpec& table);

// The SQL text of a random value (a literal, or rarely a small constant expression).
std::string random_literal(Rng& rng);
// Texts of NOCASE-only or trailing-space differences, numbers as text, and plain words.
std::string random_text_literal(Rng& rng);

}  // namespace quorl::metamorphic
