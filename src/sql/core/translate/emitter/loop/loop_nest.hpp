// LoopNest: the loops of one statement while their heads are emitted, outermost first in join order: the
// builder and context they emit into, the tables, the WHERE terms (a term a loop head decides is marked
// consumed) and the order a module's table may be asked to deliver its rows in.
#pragma once

#include <optional>
#include <vector>

#include "sql/core/translate/emitter/emit_context.hpp"
#include "sql/core/translate/extension_lookup.hpp"

namespace quorl::core {

// The ORDER BY terms (else the GROUP BY terms, ascending) when every one is a column of one and the same
// table; a virtual table at the outermost loop is offered them.
struct ModuleOrdering {
  std::optional<TableReferenceId> table;
  std::vector<VirtualIndexOrderBy> list;
  bool has_order_by = false;  // a module that delivers this order makes the ORDER BY's sort unneeded
};

struct LoopNest {
  ProgramBuilder& b;
  EmitContext& ctx;
  TableReferences& refs;
  const std::vector<JoinOrderMember>& order;
  std::vector<WhereTerm>& terms;
  ModuleOrdering ordering;
};

}  // namespace quorl::core
