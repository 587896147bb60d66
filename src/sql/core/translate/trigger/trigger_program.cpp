#include "sql/core/translate/trigger/trigger_program.hpp"

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

bool has_triggers_for_table(const ExprEnv& env, std::string_view table_name) {
  if (!env.schema || env.schema->triggers().empty()) return false;
  const std::string wanted = normalize_ident(table_name);
  for (const auto& [name, trigger] : env.schema->triggers()) {
    if (trigger->table_name == wanted) return true;
  }
  return false;
}

EngineStatus compile_trigger_program(vdbe::ProgramBuilder&, const ExprEnv&, const TriggerContext& context) {
  return meridra::common::Err{EngineError::parse("triggers are not supported yet on " + context.table->name)};
}

}  // namespace quorl::core
