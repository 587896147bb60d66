// Compound SELECT (UNION, UNION ALL, EXCEPT, INTERSECT): every arm is an ordinary SELECT emitted by
// emit_query into a destination chosen here; the set operations are done with ephemeral indexes (a
// dedupe index holding each distinct row once, a probe index for the right side of EXCEPT and INTERSECT)
// read out by small loops; with an ORDER BY every produced row goes through one sorter first.
#pragma once

#include "sql/core/translate/emitter/emit_context.hpp"

namespace quorl::core {

EngineStatus emit_program_for_compound_select(ProgramBuilder& b, Plan plan, const Schema& schema,
                                              const ExtensionLookup* extensions);
// The coroutine of a compound FROM-clause subquery; returns its first result register (yield + 1).
EngineResult<std::size_t> emit_compound_select_body(ProgramBuilder& b, Plan& plan, const Schema& schema,
                                                    const ExtensionLookup* extensions,
                                                    const ExprEnv* outer = nullptr);

}  // namespace quorl::core
