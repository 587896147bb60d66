// The layout of the CRS database image: every table with exactly the columns the database access reads,
// the indexes on every key it looks rows up by, and the view it reads Helmert transformation end points
// through. Codes live in columns of integer affinity, so an all-digit code is stored as an integer and
// meets both code='4326' and code=CAST('4326' AS INTEGER); no column read by a query is declared with a
// date, time or UUID type, which the compatibility layer would turn into other kinds of value.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace meridra::crsdb_builder {

struct Column {
  std::string_view name;
  std::string_view type;  // "INTEGER" (codes, flags), "REAL" or "TEXT"
};

struct TableLayout {
  std::string_view name;
  std::span<const Column> columns;
};

struct IndexLayout {
  std::string_view name;
  std::string_view table;
  std::string_view columns;  // as written between the parentheses
  bool unique;
};

std::span<const TableLayout> table_layouts();
std::span<const IndexLayout> index_layouts();
const TableLayout& table_layout(std::string_view name);

std::string create_table_sql(const TableLayout& table);
std::string create_index_sql(const IndexLayout& index);
// "INSERT INTO t (a, b) VALUES (?1, ?2)".
std::string insert_sql(const TableLayout& table);
// The view of the Helmert transformations under the name the usage and supersession rows use.
std::string_view create_view_sql();

}  // namespace meridra::crsdb_builder
