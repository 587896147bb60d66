// The declarations of every instruction handler, expanded from the instruction list; each handler is
// defined in the execute/ file of its family (arithmetic and logic, registers and control flow, cursors,
// columns and records, seeks, transactions, schema, mutation, virtual tables, aggregation, sorter and
// coroutines, functions). Only the handler table calls them.
#pragma once

#include "sql/core/vdbe/insn.hpp"

namespace quorl::core::vdbe {

#define QUORL_VDBE_HANDLER_DECL(Name, handler, fields) \
  HandlerResult handler(const Program&, ProgramState&, const Insn&, const PagerRef&, const MvccStoreRef&);
QUORL_VDBE_INSNS(QUORL_VDBE_HANDLER_DECL, )
#undef QUORL_VDBE_HANDLER_DECL

}  // namespace quorl::core::vdbe
