/*
 * Hands an optimized plan to the emitter for its kind of statement, moving the plan into it.
 */
#include "sql/core/translate/emitter/emit_program.hpp"

#include "common/trace.hpp"
#include "sql/core/translate/emitter/compound_select.hpp"
#include "sql/core/translate/emitter/select_emit.hpp"

namespace quorl::core {

EngineStatus emit_program(ProgramBuilder& b, Plan plan, const Schema& schema, const ExtensionLookup* extensions,
                          const AfterUpdateHook& after_update) {
  QUORL_TRACE_SPAN("emit_program");
  // The cases are positions in the plan's variant, so its alternatives cannot be reordered without
  // renumbering them here. Whatever is not 0, 1 or 2 is read as an UpdatePlan.
  switch (plan.v.index()) {
    case 0: return emit_program_for_select(b, std::move(std::get<SelectPlan>(plan.v)), schema, extensions);
    case 1: return emit_program_for_compound_select(b, std::move(plan), schema, extensions);
    case 2: return emit_program_for_delete(b, std::move(std::get<DeletePlan>(plan.v)), schema, extensions);
    default:
      return emit_program_for_update(b, std::move(std::get<UpdatePlan>(plan.v)), schema, extensions, after_update);
  }
}

}  // namespace quorl::core
