/*
 * Builds random queries as structured cases and turns them back into SQL text. random_from draws
 * the tables, joins and result columns, and random_filtered_query adds a WHERE to that; relations
 * then change the case and assemble their statements from from_sql and select_list. Column names
 * and collations are parallel vectors, so code that drops or reorders one must do the same to the
 * other.
 */
#include "query_case.hpp"

#include "expr_gen.hpp"

namespace quorl::metamorphic {

// Any other name, an empty one included, counts as BINARY.
core::Collation collation_of(const ColumnSpec& column) {
  if (column.collation == "NOCASE") return core::Collation::NoCase;
  if (column.collation == "RTRIM") return core::Collation::Rtrim;
  return core::Collation::Binary;
}

std::string from_sql(const QueryCase& c, bool not_indexed, const std::string& hint) {
  std::string out;
  for (std::size_t i = 0; i < c.from.size(); ++i) {
    const FromItem& f = c.from[i];
    if (i > 0) out += f.join == "," ? ", " : " " + f.join + " ";
    out += f.table + " AS " + f.alias;
    if (not_indexed) out += " NOT INDEXED";
    // The hint goes to the first table only, so it must name an index of that table.
    if (i == 0 && !hint.empty()) out += " INDEXED BY " + hint;
    if (!f.on.empty()) out += " ON " + f.on.sql();
  }
  return out;
}

std::string select_list(const QueryCase& c) {
  std::string out;
  for (std::size_t i = 0; i < c.columns.size(); ++i) out += (i ? ", " : "") + c.columns[i];
  return out;
}

std::vector<std::string> scope_columns(const SchemaSpec& schema, const QueryCase& c) {
  std::vector<std::string> out;
  for (const FromItem& f : c.from) {
    for (const ColumnSpec& col : schema.table(f.table).columns) out.push_back(f.alias + "." + col.name);
  }
  return out;
}

QueryCase random_from(Rng& rng, const SchemaSpec& schema, ExprGen& gen) {
  QueryCase c;
  const int n = rng.chance(1, 2) ? 1 : rng.chance(4, 5) ? 2 : 3;
  const std::vector<std::string> joins = {",", "JOIN", "LEFT JOIN", "LEFT JOIN", "CROSS JOIN", "JOIN"};
  for (int i = 0; i < n; ++i) {
    FromItem f;
    f.table = rng.pick(schema.tables).name;
    f.alias = std::string(1, static_cast<char>('a' + i));
    if (i > 0) f.join = rng.pick(joins);
    c.from.push_back(std::move(f));
    // The item is pushed before its ON is drawn, so the predicate can use the new table and those
    // before it, but none that come later.
    if (i > 0 && (c.from.back().join == "JOIN" || c.from.back().join == "LEFT JOIN")) {
      c.from.back().on = gen.predicate(scope_columns(schema, c), 2);
    }
  }
  for (const FromItem& f : c.from) {
    for (const ColumnSpec& col : schema.table(f.table).columns) {
      c.columns.push_back(f.alias + "." + col.name);
      c.collations.push_back(collation_of(col));
    }
  }
  return c;
}

QueryCase random_filtered_query(Rng& rng, const SchemaSpec& schema) {
  ExprGen gen(rng, schema);
  QueryCase c = random_from(rng, schema, gen);
  c.where = gen.predicate(scope_columns(schema, c), 3);
  return c;
}

// Setup, cache size and writes are printed in that order ahead of the queries, so the script can
// be replayed from top to bottom.
std::string case_script(const QueryCase& c, const std::vector<std::string>& queries) {
  std::string out;
  for (const std::string& s : c.setup) out += "  " + s + ";\n";
  if (c.cache_pages) out += "  PRAGMA cache_size = " + std::to_string(c.cache_pages) + ";\n";
  for (const std::string& s : c.writes) out += "  " + s + ";\n";
  out += "  -- queries:\n";
  for (const std::string& q : queries) out += "  " + q + ";\n";
  return out;
}

}  // namespace quorl::metamorphic
