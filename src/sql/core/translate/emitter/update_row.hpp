// The work an UPDATE does for one row its loop has found, the target's cursor on the row: the new column
// values, the BEFORE and AFTER triggers, the NOT NULL, CHECK and STRICT checks, the conflicts of the new
// row (its rowid, its UNIQUE keys, or the primary key of a WITHOUT ROWID table) settled by skipping it,
// replacing the other row or stopping the statement, the index entries and the row rewritten, RETURNING
// and the LIMIT countdown.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"
#include "sql/core/translate/emitter/row_key_set.hpp"
#include "sql/core/translate/write/conflict_actions.hpp"

namespace quorl::core {

struct IndexTarget {
  std::shared_ptr<Index> index;
  std::size_t cursor;
  std::size_t record_reg;
};

// The indexes an UPDATE writes: those whose entries it rewrites, and every index of the table when a
// REPLACE may delete another row (whose entries go from all of them).
struct UpdateIndexes {
  std::vector<IndexTarget> rewritten;
  std::vector<IndexCursor> every;
};

struct UpdateRowRoad {
  // The table cursor was put on the row by its key (an index cursor of the loop is not on the row).
  bool row_sought = false;
  // Receives the new key of every row written: the rows a statement moves to keys still to be visited.
  const RowKeySet* moved = nullptr;
};

// requires: the plan's one target and the context's loop labels and end label; the table cursor (and the
// cursors of `indexes`) registered in the builder.
EngineStatus emit_update_row(ProgramBuilder& b, UpdatePlan& plan, EmitContext& ctx, const UpdateIndexes& indexes,
                             const UpdateRowRoad& road);

// The new key of an UPDATE of a WITHOUT ROWID table may differ from the old: the key columns assigned.
bool update_assigns_key(const UpdatePlan& plan, const BTreeTable& table);

}  // namespace quorl::core
