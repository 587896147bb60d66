// Every DELETE or UPDATE that can seek (an equality, an IN list, a range, on an index's column or the
// rowid, with other terms beside it, with RETURNING, triggers or ORDER BY ... LIMIT) changes exactly the
// rows its twin written with `+col` (which reads no index) changes in a copy of the table: both tables
// have the same columns, indexes, rows and triggers. The tables cover a plain, a text, a DESC and a two-column index, a
// UNIQUE one, a PRIMARY KEY's own index and a WITHOUT ROWID table; the rows repeat keys and hold NULLs, so
// that a walk over an index meets entries that fail the rest of the WHERE at either end of its range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "write_twins.hpp"

namespace quorl::metamorphic {
namespace {

struct TableKind {
  const char* name;
  const char* columns;  // the table's definition after its name
  const char* indexes;  // "" or CREATE INDEX statements with {t} for the table's name
  bool text = false;    // v holds letters: the literal n is the letter 'a' + n
  bool unique = false;  // v holds distinct values
  bool rowid = true;    // WITHOUT ROWID takes neither triggers nor ORDER BY with LIMIT
};

const TableKind kKinds[] = {
    {"integer index", "(id INTEGER PRIMARY KEY, v INTEGER, w TEXT)", "CREATE INDEX {t}_v ON {t}(v)"},
    {"text index", "(id INTEGER PRIMARY KEY, v TEXT, w TEXT)", "CREATE INDEX {t}_v ON {t}(v)", true},
    {"DESC index", "(id INTEGER PRIMARY KEY, v INTEGER, w TEXT)", "CREATE INDEX {t}_v ON {t}(v DESC)"},
    {"two-column index", "(id INTEGER PRIMARY KEY, v INTEGER, w TEXT)", "CREATE INDEX {t}_vw ON {t}(v, w)"},
    {"UNIQUE index", "(id INTEGER PRIMARY KEY, v INTEGER UNIQUE, w TEXT)", "", false, true},
    {"PRIMARY KEY index", "(v INTEGER, id INTEGER, w TEXT, PRIMARY KEY(v, id))", ""},
    {"WITHOUT ROWID", "(v INTEGER, id INTEGER, w TEXT, PRIMARY KEY(v, id)) WITHOUT ROWID", "", false, false, false},
};

// The seek terms, then the rest of the WHERE. {v}, {id}, {w} are the columns (`+v` ... in the twin),
// Ln the literal n of v's kind.
const char* const kSeeks[] = {
    "{v} = L3",         "{v} IN (L8, L3, L7)", "{v} > L2 AND {v} < L8", "{v} BETWEEN L3 AND L8", "{v} > L5",
    "{v} < L5",         "{v} IS NULL",         "{id} IN (2, 5, 9)",     "{id} > 3 AND {id} < 9",
};
// Terms the index entry can answer (the rowid is in every entry) and one it cannot.
const char* const kRests[] = {"", " AND {id} <> 2", " AND {v} <> L7", " AND {v} < L4", " AND {w} <> 'c'"};
// The statement around the WHERE: %W is the WHERE, {t} the table.
const char* const kShapes[] = {
    "DELETE FROM {t} WHERE %W",
    "DELETE FROM {t} WHERE %W RETURNING id, v, w",
    "DELETE FROM {t} WHERE %W RETURNING id ORDER BY id DESC LIMIT 2",
    "UPDATE {t} SET w = w || '*' WHERE %W",
    "UPDATE {t} SET w = w || '*', v = v WHERE %W RETURNING id, v, w ORDER BY id DESC LIMIT 2",
};

std::string literal(const TableKind& k, int n) {
  return k.text ? "'" + std::string(1, static_cast<char>('a' + n)) + "'" : std::to_string(n);
}

// The WHERE with its columns plain (`plus` false) or behind a unary plus, and its literals filled in.
std::string where_text(const TableKind& k, std::string where, bool plus) {
  for (const char* column : {"v", "id", "w"}) {
    where = replace_all(where, std::string("{") + column + "}", (plus ? "+" : "") + std::string(column));
  }
  for (int n = 9; n >= 0; --n) where = replace_all(where, "L" + std::to_string(n), literal(k, n));
  return where;
}

// Twelve rows: v repeats keys and holds NULLs (distinct values and NULLs for a UNIQUE column; no NULL in
// a primary key), w the letters a.. l.
std::string rows(const TableKind& k, bool primary_key) {
  const int repeated[] = {3, 7, 8, 3, 7, -1, 5, 8, 3, 1, -1, 7};
  const int distinct[] = {3, 7, 8, 4, 9, -1, 5, 10, 2, 1, -1, 6};
  std::string out;
  for (int i = 0; i < 12; ++i) {
    int v = k.unique ? distinct[i] : repeated[i];
    if (v < 0 && primary_key) v = 0;
    const std::string value = v < 0 ? "NULL" : literal(k, v);
    const std::string w = "'" + std::string(1, static_cast<char>('a' + i)) + "'";
    out += std::string(i ? ", " : "") + "(" + std::to_string(i + 1) + ", " + value + ", " + w + ")";
  }
  return out;
}

std::vector<std::string> setup(const TableKind& k, bool triggers) {
  std::vector<std::string> out{"CREATE TABLE log(tbl TEXT, at TEXT, id INTEGER, w TEXT)"};
  const bool primary_key = std::string(k.columns).find("PRIMARY KEY(v") != std::string::npos;
  for (const char* t : {"t", "c"}) {
    out.push_back(std::string("CREATE TABLE ") + t + k.columns);
    if (*k.indexes) out.push_back(replace_all(k.indexes, "{t}", t));
    out.push_back(std::string("INSERT INTO ") + t + "(id, v, w) VALUES " + rows(k, primary_key));
    if (!triggers) continue;
    // The BEFORE DELETE trigger changes the row it is about to see go, and removes another row of the
    // same key still to come; the AFTER triggers log what went and what changed.
    out.push_back(replace_all("CREATE TRIGGER {t}_bd BEFORE DELETE ON {t} BEGIN "
                              "UPDATE {t} SET w = w || '!' WHERE id = old.id; "
                              "DELETE FROM {t} WHERE id = old.id + 3 AND v = old.v; "
                              "INSERT INTO log VALUES ('{t}', 'before', old.id, old.w); END",
                              "{t}", t));
    out.push_back(replace_all("CREATE TRIGGER {t}_ad AFTER DELETE ON {t} BEGIN "
                              "INSERT INTO log VALUES ('{t}', 'after', old.id, old.w); END",
                              "{t}", t));
    out.push_back(replace_all("CREATE TRIGGER {t}_au AFTER UPDATE ON {t} BEGIN "
                              "INSERT INTO log VALUES ('{t}', 'update', new.id, new.w); END",
                              "{t}", t));
  }
  return out;
}

TEST(SeekWriteTwins, EveryShapeChangesTheRowsItsPlainTwinChanges) {
  int cases = 0, seeking = 0;
  for (const TableKind& k : kKinds) {
    for (const bool triggers : {false, true}) {
      if (triggers && !k.rowid) continue;
      const std::vector<std::string> made = setup(k, triggers);
      FuzzDb db;
      ASSERT_EQ(db.run_all(made), "");
      for (const char* seek : kSeeks) {
        for (const char* rest : kRests) {
          for (const char* shape : kShapes) {
            if (!k.rowid && std::string(shape).find("LIMIT") != std::string::npos) continue;
            const std::string where = std::string(seek) + rest;
            const std::string form = replace_all(replace_all(shape, "%W", where_text(k, where, false)), "{t}", "t");
            const std::string twin = replace_all(replace_all(shape, "%W", where_text(k, where, true)), "{t}", "c");
            TwinWrite w{std::string(k.name) + (triggers ? " with triggers" : ""), made, form, twin,
                        {{"SELECT id, v, w FROM t NOT INDEXED", "SELECT id, v, w FROM c NOT INDEXED"},
                         {"SELECT at, id, w FROM log WHERE tbl = 't'", "SELECT at, id, w FROM log WHERE tbl = 'c'"}}};
            ++cases;
            EXPECT_EQ(twin_difference_rolled_back(db, w), "");
            if (db.query_plan(form).find(" USING ") != std::string::npos) ++seeking;
          }
        }
      }
    }
  }
  // The sweep is about seeks: the equalities and lists at least take one whatever the costs say.
  EXPECT_GT(seeking, cases / 3) << seeking << " of " << cases << " writes seek";
}

}  // namespace
}  // namespace quorl::metamorphic
