// The one road from an optimized plan to bytecode: the plan's program (its body, the epilogue with Halt,
// transaction start and hoisted constants) emitted into the builder, with the result columns that name
// its output.
#pragma once

#include "sql/core/translate/emitter/write_statements.hpp"

namespace quorl::core {

EngineStatus emit_program(ProgramBuilder& b, Plan plan, const Schema& schema, const ExtensionLookup* extensions,
                          const AfterUpdateHook& after_update = {});

}  // namespace quorl::core
