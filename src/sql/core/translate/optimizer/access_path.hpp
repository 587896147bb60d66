// Access paths: the join order and how each table is read (full scan through the table or an index, one
// rowid, a rowid range, an index range, or a range over an automatic index built for the statement). The
// WHERE terms a seek enforces are marked consumed; an ORDER BY (or GROUP BY sort) that the chosen order
// already satisfies is dropped.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/optimizer/constraints.hpp"
#include "sql/core/translate/plan/plan.hpp"

namespace quorl::core {

EngineResult<std::optional<std::vector<JoinOrderMember>>> optimize_table_access(
    TableReferences& refs, const Schema& schema, std::vector<WhereTerm>& terms,
    std::optional<std::vector<OrderByItem>>& order_by, std::optional<GroupBy>& group_by);

// True only when the expression can never be NULL.
bool is_nonnull(const Expr& e, const TableReferences& refs);

}  // namespace quorl::core
