// The code of `lhs [NOT] IN (SELECT col FROM t)` that looks the left value up in t (InSubqueryLookup) at each
// evaluation, reading t as it stands then: a seek by rowid or into the index, and a look at one end of t
// for whether it is empty and, through an index, whether the column holds a NULL (NULLs sort lowest: at
// the index's first entry when it orders the column ascending, at its last when descending).
#pragma once

#include <cstddef>

#include "sql/core/translate/optimizer/in_subquery_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"

namespace quorl::core {

// The labels the code of an IN jumps to with its answer, and where it ends.
struct InAnswerLabels {
  vdbe::BranchOffset found, null, empty, done;
};

// Emitted where the value was not found (and no NULL answers instead): sets `target` to false, true for NOT
// IN; the code at each label sets it to its answer (found: true; null: NULL; empty: false whatever the left
// value), each ending at `done`, which is resolved last.
void emit_in_answers(vdbe::ProgramBuilder& b, const InAnswerLabels& at, std::size_t target, bool negated);

// Sets `target` to the IN's value for the left value in register `lhs` (left as it is): true when found;
// over no rows false whatever the left value; NULL for a NULL left value, or for a value not found when
// the column holds a NULL; false otherwise; negated for NOT IN.
void emit_in_subquery_lookup(vdbe::ProgramBuilder& b, const InSubqueryLookup& lookup, std::size_t lhs,
                             std::size_t target, bool negated);

}  // namespace quorl::core
