/*
 * Draws a small schema, writes it out as SQL, and draws literals and INSERT statements to fill it.
 * Tables come first and indexes second; keys and indexes refer to columns by position, and the
 * functions that write SQL turn positions back into names. The random choices share one Rng, so an
 * added, dropped or moved draw changes what a seed gives from there on. The value lists matter in
 * the same way, since a pick depends on the length of its list.
 */
#include "schema_gen.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "common/numbers.hpp"
#include "hunt_options.hpp"

namespace quorl::metamorphic {

const TableSpec& SchemaSpec::table(const std::string& name) const {
  for (const TableSpec& t : tables) {
    if (t.name == name) return t;
  }
  MERIDRA_INVARIANT(false, "a table of the schema");
  return tables.front();
}

// The pointers lead into the schema's own index list, so they hold only while the schema lives and
// that list is not changed.
std::vector<const IndexSpec*> SchemaSpec::indexes_of(const std::string& table) const {
  std::vector<const IndexSpec*> out;
  for (const IndexSpec& i : indexes) {
    if (i.table == table) out.push_back(&i);
  }
  return out;
}

namespace {

const std::vector<std::string> kDeclTypes = {"INTEGER", "TEXT", "REAL", "BLOB", "", "NUMERIC",
                                             "INT",     "VARCHAR(8)", "DOUBLE", "BOOLEAN"};
// Repeated entries act as weights: three picks in seven give no collation, two give NOCASE, and
// RTRIM and BINARY get one each.
const std::vector<std::string> kCollations = {"", "", "", "NOCASE", "NOCASE", "RTRIM", "BINARY"};

// Numbers where conversions and comparisons go wrong: the 64-bit edges, around 2^53 (where doubles stop
// holding every integer), and small ones that collide between kinds.
const std::vector<std::string> kIntegers = {
    "0", "1", "-1", "2", "3", "10", "-7", "255", "256", "2147483647", "-2147483648", "4294967296",
    "9007199254740992", "9007199254740993", "-9007199254740993", "9223372036854775807",
    "-9223372036854775808", "9223372036854775806", "-9223372036854775807"};
const std::vector<std::string> kReals = {"0.0",  "-0.0", "1.0",  "1.5",   "-2.5",   "0.1",   "1e308", "-1e308",
                                         "1e-308", "3.0", "2.0", "9007199254740992.0", "9.2233720368547758e18",
                                         "-9.2233720368547758e18", "1e999", "-1e999", "1e15", "123456789.125"};
const std::vector<std::string> kTexts = {
    "''", "'a'", "'A'", "'b'", "'B'", "'abc'", "'ABC'", "'a '", "'a  '", "' a'", "'1'", "'01'", "'1.0'", "'1e3'",
    "' 12'", "'12 '", "'-0'", "'0x10'", "'9223372036854775808'", "'9223372036854775807'", "'1abc'", "'abc1'",
    "'%'", "'_'", "'a%'", "'it''s'", "'\xC3\xA9'", "'\xC3\x89'", "'NaN'", "'inf'", "'3.0'", "'2'", "'+5'",
    "'x'", "'X'", "'1.5'", "'-2.5'", "'9007199254740993'"};
const std::vector<std::string> kBlobs = {"x''", "x'00'", "x'41'", "x'61'", "x'3132'", "x'ff00'", "x'0102'"};

std::string column_definition(const TableSpec& t, std::size_t i) {
  const ColumnSpec& c = t.columns[i];
  std::string out = c.name;
  if (!c.decl_type.empty()) out += " " + c.decl_type;
  if (i == 0 && t.rowid_alias) out += " PRIMARY KEY";
  if (!c.collation.empty()) out += " COLLATE " + c.collation;
  return out;
}

TableSpec random_table(Rng& rng, std::string name) {
  TableSpec t;
  t.name = std::move(name);
  const int ncol = rng.between(1, 5);
  for (int i = 0; i < ncol; ++i) {
    // Braces evaluate their items from left to right, so the type is drawn before the collation on
    // every compiler; the arguments of a function call would not promise that order.
    ColumnSpec c{"c" + std::to_string(i), rng.pick(kDeclTypes), rng.pick(kCollations)};
    t.columns.push_back(std::move(c));
  }
  // One table in six gets an INTEGER PRIMARY KEY (0), one is WITHOUT ROWID (1), one is a rowid
  // table with a declared key (2), and the other half have no key.
  const int shape = rng.below(6);
  if (shape == 0) {
    t.rowid_alias = true;
    // The type must be exactly INTEGER for the key to stand for the row id; with INT the column
    // would be an ordinary key beside a hidden row id.
    t.columns[0].decl_type = "INTEGER";
  } else if (shape <= 2) {
    t.without_rowid = shape == 1;
    std::vector<std::size_t> order(t.columns.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // At least one key column is drawn, which WITHOUT ROWID needs: such a table is rejected
    // without a PRIMARY KEY.
    const std::size_t keys = std::min<std::size_t>(order.size(), static_cast<std::size_t>(rng.between(1, 2)));
    for (std::size_t k = 0; k < keys; ++k) {
      // Swaps one of the positions not yet used into place k, so the key columns are distinct and
      // in random order. With three columns, the first step chooses among three and the second
      // among the two left.
      std::swap(order[k], order[k + rng.below(static_cast<std::uint64_t>(order.size() - k))]);
      t.primary_key.push_back(order[k]);
    }
  }
  return t;
}

}  // namespace

SchemaSpec random_schema(Rng& rng) {
  SchemaSpec s;
  const int ntables = rng.between(1, 3);
  for (int i = 0; i < ntables; ++i) s.tables.push_back(random_table(rng, "t" + std::to_string(i)));
  // The counter runs on across the tables, because index names share one namespace in the schema.
  int next_index = 0;
  for (const TableSpec& t : s.tables) {
    const int nindex = rng.between(0, 3);
    for (int k = 0; k < nindex; ++k) {
      IndexSpec ix;
      ix.name = "i" + std::to_string(next_index++);
      ix.table = t.name;
      ix.unique = rng.chance(1, 4);
      const int ncols = std::min<int>(static_cast<int>(t.columns.size()), rng.between(1, 3));
      for (int c = 0; c < ncols; ++c) {
        // Each column is drawn afresh, so an index may name the same column twice; the limit on
        // ncols bounds only its length.
        ix.columns.push_back(static_cast<std::size_t>(rng.below(static_cast<int>(t.columns.size()))));
        ix.descending.push_back(rng.chance(1, 4));
        // Every third non-unique index orders its first column under a collation of its own, chosen
        // without a draw so that a seed keeps the rest of its schema and data.
        const bool own = c == 0 && !ix.unique && next_index % 3 == 0;
        // The counter has already moved past this index's own number. For i2 it is 3, which picks
        // entry 1, RTRIM; i5 gets BINARY and i8 NOCASE. If the index whose turn it is happens to
        // be unique, the turn is lost, not passed on.
        ix.collations.push_back(own ? std::vector<std::string>{"NOCASE", "RTRIM", "BINARY"}[(next_index / 3) % 3] : "");
      }
      s.indexes.push_back(std::move(ix));
    }
  }
  return s;
}

std::vector<std::string> schema_statements(const SchemaSpec& schema) {
  std::vector<std::string> out;
  for (const TableSpec& t : schema.tables) {
    std::string sql = "CREATE TABLE " + t.name + "(";
    for (std::size_t i = 0; i < t.columns.size(); ++i) sql += (i ? ", " : "") + column_definition(t, i);
    if (!t.primary_key.empty()) {
      sql += ", PRIMARY KEY(";
      for (std::size_t k = 0; k < t.primary_key.size(); ++k) sql += (k ? ", " : "") + t.columns[t.primary_key[k]].name;
      sql += ")";
    }
    sql += ")";
    if (t.without_rowid) sql += " WITHOUT ROWID";
    out.push_back(std::move(sql));
  }
  for (const IndexSpec& ix : schema.indexes) {
    const TableSpec& t = schema.table(ix.table);
    std::string sql =
        std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " + ix.name + " ON " + t.name + "(";
    // The columns, collations and directions of an index are parallel lists, so code that removes
    // a column must remove its entry from each of them.
    for (std::size_t k = 0; k < ix.columns.size(); ++k) {
      sql += (k ? ", " : "") + t.columns[ix.columns[k]].name;
      if (!ix.collations[k].empty()) sql += " COLLATE " + ix.collations[k];
      sql += ix.descending[k] ? " DESC" : "";
    }
    out.push_back(sql + ")");
  }
  return out;
}

std::string random_text_literal(Rng& rng) { return rng.pick(kTexts); }

std::string random_literal(Rng& rng) {
  switch (rng.below(12)) {
    case 0:
    case 1:
      // With nulls switched off these two cases fall through to the integers, whose share grows
      // from two in twelve to four. NULL needs no further draw but an integer does, so the same
      // seed then gives different values afterwards.
      if (!hunt_options().no_nulls) return "NULL";
      [[fallthrough]];
    case 2:
    case 3: return rng.pick(kIntegers);
    case 4: return meridra::common::format_int(rng.between(-20, 20));
    case 5:
    case 6: return rng.pick(kReals);
    case 7:
    case 8:
    case 9: return rng.pick(kTexts);
    case 10: return rng.pick(kBlobs);
    default: return "(" + rng.pick(kIntegers) + " " + rng.pick(std::vector<std::string>{"+", "-", "*"}) + " " +
                    rng.pick(kReals) + ")";
  }
}

std::string random_insert(Rng& rng, const TableSpec& t) {
  // Columns left out of a named list are NULL.
  const bool named = rng.chance(1, 3) && !hunt_options().no_nulls;
  // Random keys often clash. Either clause lets the statement go on after a uniqueness conflict:
  // IGNORE drops the new row, REPLACE removes the old one.
  std::string sql = std::string("INSERT ") + (rng.chance(1, 5) ? "OR REPLACE" : "OR IGNORE") + " INTO " + t.name;
  std::vector<std::size_t> cols;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    if (!named || rng.chance(2, 3)) cols.push_back(i);
  }
  // Only a named list can end up empty, for a one-column table one time in three. SQL has no empty
  // column list, so this form inserts a single row of defaults.
  if (cols.empty()) return sql + " DEFAULT VALUES";
  if (named) {
    sql += "(";
    for (std::size_t k = 0; k < cols.size(); ++k) sql += (k ? ", " : "") + t.columns[cols[k]].name;
    sql += ")";
  }
  const int nrows = rng.between(1, 3);
  sql += " VALUES";
  for (int r = 0; r < nrows; ++r) {
    sql += r ? ", (" : "(";
    for (std::size_t k = 0; k < cols.size(); ++k) {
      // A rowid alias takes integers only: other values would just fail the row.
      std::string v = (cols[k] == 0 && t.rowid_alias && rng.chance(3, 4))
                          ? meridra::common::format_int(rng.between(-5, 40))
                          : random_literal(rng);
      sql += (k ? ", " : "") + v;
    }
    sql += ")";
  }
  return sql;
}

std::vector<std::string> random_inserts(Rng& rng, const SchemaSpec& schema) {
  std::vector<std::string> out;
  for (const TableSpec& t : schema.tables) {
    // Zero is a possible count, so about one table in thirteen stays empty and queries also meet a
    // table without rows.
    const int n = rng.between(0, 12);
    for (int i = 0; i < n; ++i) out.push_back(random_insert(rng, t));
  }
  return out;
}

}  // namespace quorl::metamorphic
