// The loop over the values of an IN list (or of an IN subquery) that one key entry of a seek takes: one
// seek per value.
#pragma once

#include <cstddef>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// The distinct values of the IN list that key entry q of the seek takes, each converted as the probe of
// an equality would be and under the sought column's collation (values equal under it are one value:
// their seeks would find the same rows twice), NULLs left out (they equal nothing). Built once per run of
// the statement (the values are literals and parameters); read from the start each time the loop opens,
// in the order the index gives the column, so that the rows still come in index order.
// `collation` is the sought column's (none: binary, as for the rowid).
// An IN subquery's values are made by running it (see emit_in_subquery_values), once per run of the
// statement unless it reads a table of an enclosing loop or query.
// Requires: key entry q is an IN list with its values, or an IN subquery. After: the code stands at the
// loop's top, with the value's cursor on the current value; no value jumps to l.exit.
EngineResult<InListLoop> start_in_list(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                                       std::optional<Collation> collation, const SeekDef& def, std::size_t q,
                                       const TableLoopLabels& l);

}  // namespace quorl::core
