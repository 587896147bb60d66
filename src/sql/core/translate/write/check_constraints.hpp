// CHECK constraints of a table: read from its stored CREATE TABLE text, bound against the table as the
// statement's target, and tested on each row an INSERT, UPDATE or UPSERT is about to write. A constraint
// whose value is false refuses the row; NULL passes, as in SQL.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

struct CheckConstraint {
  std::string label;  // the constraint's name, else the expression as text
  Expr expr;          // bound against the target once bind_check_constraints ran
  std::optional<std::string> column;  // the normalised name of the column that declares it, none for a table's
};

// Whether the (unbound) constraint names the column `normalised_name` anywhere: bare, or qualified by a
// table (t.c) or by a database and a table (main.t.c), whatever the qualifier.
bool check_names_column(const CheckConstraint& check, std::string_view normalised_name);

// The table's CHECK constraints, not yet bound, in declaration order (column constraints first, then the
// table's); none for a table without a stored definition.
EngineResult<std::vector<CheckConstraint>> table_check_constraints(const BTreeTable& table);

// Binds the constraints against `refs`, whose first joined table is their table.
EngineStatus bind_check_constraints(std::vector<CheckConstraint>& checks, const Schema& schema, TableReferences& refs);

// Tests every constraint on the row whose column i is in first_column + i and whose rowid is in rowid_reg.
// A false one jumps to `skip_row` when given (OR IGNORE); otherwise it stops the statement with "CHECK
// constraint failed: {label}" under the statement's OR clause `resolution` (FAIL keeps the statement's
// earlier rows, ROLLBACK rolls back the transaction, anything else aborts), as emit_conflict_halt does.
EngineStatus emit_check_constraints(vdbe::ProgramBuilder& b, const TableReferences& refs,
                                    const std::vector<CheckConstraint>& checks, std::size_t rowid_reg,
                                    std::size_t first_column, ExprEnv& env, std::optional<vdbe::BranchOffset> skip_row,
                                    std::optional<parser::ResolveType> resolution, bool savepoint);

}  // namespace quorl::core
