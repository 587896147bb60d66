// The seek that a chosen set of constraints gives a table's loop: the key, built from the values the
// constraints compare the columns with, where the cursor starts and where it stops, in the direction of
// the walk. Every keyed read (through a table's own index, an automatic index, a materialized subquery's
// index, or the rowid) is described so.
#pragma once

#include <vector>

#include "sql/core/translate/optimizer/constraints.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

// The seek of the given constraint refs (equalities, then a range bound, or two on the same column from
// either side) in the given direction;
// `index_key` is set for an index (whose keys may be NULL), clear for the rowid.
EngineResult<SeekDef> build_seek_def(const std::vector<ColumnConstraint>& constraints,
                                     const std::vector<ConstraintRef>& refs, IterationDirection dir,
                                     const std::vector<WhereTerm>& terms, bool index_key);

}  // namespace quorl::core
