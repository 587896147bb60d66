// RETURNING of INSERT, UPDATE and DELETE: the list is bound against the statement's one target table (a
// star stands for every column), and each changed row's values are computed from the registers that hold
// the row, handed out as a result row.
#pragma once

#include <cstddef>
#include <vector>

#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// Binds the RETURNING items against `refs`, whose first joined table is the target. An alias, written with
// AS or not, names the column.
EngineResult<std::vector<ResultSetColumn>> bind_returning(const Schema& schema, TableReferences& refs,
                                                          const std::vector<parser::SelectColumn>& items);

// Emits the result row of one changed row of the target `target`: column i is read from first_column + i,
// the rowid (and the rowid alias) from rowid_reg.
EngineStatus emit_returning_row(vdbe::ProgramBuilder& b, const TableReferences& refs, const JoinedTable& target,
                                const std::vector<ResultSetColumn>& columns, std::size_t rowid_reg,
                                std::size_t first_column, ExprEnv& env);

}  // namespace quorl::core
