// The loop over a FROM-clause subquery whose rows are kept (materialized, see
// optimizer/materialized_subquery.hpp): the subquery's coroutine is run to its end into the ephemeral
// index once, before the loop first opens, and each entry the loop reaches puts its row back into the
// subquery's result registers, where every reader of the subquery's columns finds it.
#pragma once

#include <cstddef>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// The coroutine a FROM-clause subquery's rows come from; null when its plan has none.
const QueryDestination::CoroutineYield* subquery_coroutine(const JoinedTable& t);

// Fills the index behind `cursor` with the subquery's rows: the key entries of `def` (none for a scan)
// with their comparison's affinity, a sequence number, then the row. The rows are kept once for the
// statement, or once per run of the subquery's query when the subquery reads an enclosing query's row
// (its kept_rows_flag_reg is set). When the statement may write a table they come from, they are read
// again once one of the trees they were read from has been written since (kept_rows_trees), or each time
// the loop opens when those trees are not known (kept_rows_refilled).
EngineStatus keep_subquery_rows(ProgramBuilder& b, const JoinedTable& t, const Index& index, const SeekDef* def,
                                std::size_t cursor);

// Copies the row of the entry `cursor` stands on into the subquery's result registers.
EngineStatus read_kept_row(ProgramBuilder& b, const JoinedTable& t, const Index& index, std::size_t cursor);

}  // namespace quorl::core
