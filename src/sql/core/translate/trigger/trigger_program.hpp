// Trigger programs: triggers have no programs of their own. Where a row of INSERT, UPDATE or DELETE must
// fire its table's triggers, compile_trigger_program emits the bodies of every matching trigger inline:
// the WHEN test, then each body command translated as an ordinary statement with NEW and OLD read from
// the registers that hold the row. A trigger never fires itself again while its body runs, and at most 32
// trigger bodies nest.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/core/schema/trigger.hpp"
#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/trigger/row_registers.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

using TriggerEventKind = TriggerEvent::Kind;
using TriggerTiming = TriggerTime;

struct TriggerContext {
  std::optional<RowRegisters> old_row;  // DELETE, UPDATE
  std::optional<RowRegisters> new_row;  // INSERT, UPDATE
  TriggerEventKind event = TriggerEventKind::Insert;
  std::vector<std::string> updated_columns;  // UPDATE: the assigned columns, normalised
  vdbe::BranchOffset skip_row_label;         // abandons the row (RAISE(IGNORE))
  std::shared_ptr<BTreeTable> table;
  TriggerTiming time = TriggerTiming::Before;
  // The OR clause of the statement that fires the trigger: when there is one, the INSERT and UPDATE
  // statements of the body take it in place of their own.
  std::optional<parser::ResolveType> conflict;
};

// Whether any trigger fires for the table (whatever its time and event).
bool has_triggers_for_table(const ExprEnv& env, const BTreeTable& table);

// Emits the bodies of the table's triggers of the context's time and event, in trigger-name order. A WHEN
// clause or body statement that cannot be translated fails with an error that names the trigger and the
// statement ("trigger t2_ins cannot run INSERT INTO log ...: ...").
EngineStatus compile_trigger_program(vdbe::ProgramBuilder& b, const ExprEnv& env, const TriggerContext& context);

// Translates the trigger, stored in `database`, as a row of its event on `table` would fire it, its WHEN
// clause and each body statement into a builder of its own that is then dropped (`outer` lends its
// connection): a trigger that no write could fire is refused when it is made, with the error every such
// write would meet. With `missing_names_pass`, a part that names a table or column the schema does not
// hold yet passes: the table may be made, or the column added, before the trigger fires (which then fails
// naming the trigger). Without it every part must translate as the schema stands.
EngineStatus check_trigger_translates(const vdbe::ProgramBuilder& outer, const ExprEnv& env, const Trigger& trigger,
                                      std::shared_ptr<BTreeTable> table, std::uint32_t database,
                                      bool missing_names_pass = true);
// The same translations, every part as the schema stands: for each part, the WHEN clause first and then
// each body statement in order, whether it translates (a broken internal expectation met on the way
// counts as a failure).
std::vector<bool> trigger_parts_translating(const vdbe::ProgramBuilder& outer, const ExprEnv& env,
                                            const Trigger& trigger, const std::shared_ptr<BTreeTable>& table,
                                            std::uint32_t database);

}  // namespace quorl::core
