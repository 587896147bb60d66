// The body of one SELECT as the code around it reaches it: a FROM-clause subquery, an expression's
// subquery and each arm of a compound SELECT are SELECTs of their own, emitted by the SELECT emitter
// into contexts of their own. The subquery and compound emitters stand under the SELECT emitter, which
// calls them, and recurse into it for those bodies: the call is declared here and defined by the SELECT
// emitter (select_emit.cpp), so that no include runs upward.
#pragma once

#include <cstddef>

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

// The body of one SELECT; returns its first result register.
EngineResult<std::size_t> emit_query(ProgramBuilder& b, SelectPlan& plan, EmitContext& ctx);

}  // namespace quorl::core
