// quorl_rename_table and quorl_rename_column: the internal functions with which ALTER TABLE ... RENAME TO
// and RENAME COLUMN rewrite one row of the schema table. Each takes the row's five columns (type, name,
// tbl_name, rootpage, sql) followed by its parameters and gives the row's five new values; stored CREATE
// TABLE and CREATE INDEX texts are parsed, changed and written back as SQL.
#pragma once

#include <array>
#include <span>

#include "sql/core/error.hpp"
#include "sql/core/types/value.hpp"

namespace quorl::core {

using SchemaRowValues = std::array<Value, 5>;

// args: the five row values, the old and the new table name (as written; one pair of enclosing quotes is
// removed), the alias of the renamed table's database and the alias of the database whose schema row
// this is. Among the table's own database's rows, the table's name and its autoindex names follow, and
// the CREATE TABLE and CREATE INDEX texts of the table are rewritten, the qualifiers that name the table
// in their expressions (CHECK (t.a > 0), generated columns, an index's key expressions and WHERE) too. A
// trigger whose ON clause names the table (qualified with its database, or unqualified among that
// database's own rows) gets the new name there and in tbl_name; it keeps its own name, its qualifier and
// its body. Views are kept. Of another database's rows (the temp database's, whose TEMP triggers may be
// on the table) only such triggers change. Fails with the stored text's parse error or Corrupt for a row
// whose text is not a CREATE statement.
// requires: 9 arguments, name and tbl_name Text, rootpage Integer, the parameters Text (else an
// invariant failure)
EngineResult<SchemaRowValues> exec_rename_table(std::span<const Value> args);

// args: the five row values, the table name, the old and the new column name. The table's CREATE TABLE
// text gets the column renamed in place (its position and definition kept), in its key lists and in its
// expressions (CHECK constraints, generated columns: bare, t.c or main.t.c); its indexes' CREATE INDEX
// texts get the column renamed in their key terms, key expressions and WHERE clause. The REFERENCES
// clauses of other tables that name the column follow it. Other rows pass unchanged.
// requires: 8 arguments, typed as for exec_rename_table; the column exists and the new name is not taken
EngineResult<SchemaRowValues> exec_rename_column(std::span<const Value> args);

}  // namespace quorl::core
