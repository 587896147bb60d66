// The loops of UPDATE and DELETE over their one target table. The rows a statement changes are the rows its
// WHERE selects in the table as it was when the statement started. Where nothing the statement evaluates
// can read or change the target besides the row at hand, one pass finds and changes each row. Otherwise
// (a subquery over the target, a trigger, a row moved to a new key, a REPLACE deleting other rows) the
// first pass collects the keys of the selected rows and the second changes, one by one, the rows those
// keys still find: a row a trigger adds is not visited, a row it deletes is passed over.
#pragma once

#include <functional>
#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"
#include "sql/core/translate/emitter/row_key_set.hpp"

namespace quorl::core {

// The WHERE terms that read no table, tested where the row work starts: a false one ends the loop.
EngineStatus emit_constant_terms(ProgramBuilder& b, EmitContext& ctx, const TableReferences& refs,
                                 const std::vector<WhereTerm>& terms, const std::vector<JoinOrderMember>& order);

// The first pass: the loop over the target with the WHERE terms, OFFSET and LIMIT, adding the key of every
// row it selects to `keys`. The target's access path then becomes a plain scan: what the row work reads of
// the row comes from the table cursor, which the second pass puts on the row. `after_key`, when given,
// emits the code run after each key is added (handed the table cursor).
EngineStatus emit_collect_row_keys(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                                   std::vector<WhereTerm>& where, const std::vector<JoinOrderMember>& order,
                                   const RowKeySet& keys,
                                   const std::function<void(std::size_t)>& after_key = nullptr);

// The second pass: for every key of `keys` (in key order) that `moved` does not hold, the target's cursor
// is put on the row the key finds, if any, and `work` emits the row's change. OFFSET and LIMIT are gone
// from `ctx` (the first pass applied them), and its next-row label leads to the next key.
EngineStatus emit_collected_rows(ProgramBuilder& b, EmitContext& ctx, std::size_t table_cursor, const RowKeySet& keys,
                                 const RowKeySet* moved, const std::function<EngineStatus()>& work);

}  // namespace quorl::core
