#include "sql/core/translate/trigger/trigger_program.hpp"

#include "sql/core/translate/planner/rewrite.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/stored_text_names.hpp"
#include "sql/core/translate/expr/condition.hpp"
#include "sql/core/translate/trigger/nested_statement.hpp"
#include "sql/core/translate/trigger/row_references.hpp"
#include "sql/core/translate/trigger/trigger_select.hpp"
#include "sql/parser/ast/copy.hpp"
#include "sql/parser/ast/sql_text.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

constexpr std::size_t kMaxTriggerDepth = 32;

bool fires(const Trigger& trigger, const TriggerContext& context, const vdbe::ProgramBuilder& b) {
  if (trigger.time != context.time || trigger.event.kind != context.event) return false;
  if (context.event == TriggerEventKind::Update && trigger.event.update_columns) {
    bool any = false;
    for (const std::string& column : *trigger.event.update_columns) {
      any = any || std::find(context.updated_columns.begin(), context.updated_columns.end(), column) !=
                       context.updated_columns.end();
    }
    if (!any) return false;
  }
  // A trigger never fires itself again while its body is being compiled.
  return std::none_of(b.trigger_stack.begin(), b.trigger_stack.end(),
                      [&](const vdbe::TriggerStackEntry& e) { return e.trigger_name == trigger.name; });
}

// One body statement, translated inline: it continues the outer program (no frame, no transaction of its
// own) and leaves the outer statement's result columns as they were.
EngineStatus translate_body_statement(vdbe::ProgramBuilder& b, const ExprEnv& env, parser::ParsedStatement statement) {
  std::vector<vdbe::ResultSetColumn> outer_columns = std::move(b.result_columns);
  b.result_columns.clear();
  ++b.nesting_depth;
  auto translated = translate_statement(*env.schema, std::move(statement), env.extensions, std::move(b));
  if (!translated.ok()) return Err{std::move(translated).error()};
  b = std::move(translated).value();
  --b.nesting_depth;
  b.result_columns = std::move(outer_columns);
  return Unit{};
}

constexpr std::string_view kRecursionLimit = "too many levels of trigger recursion";

// An error met translating a trigger's WHEN clause or body statement, with the trigger and the part of it
// named: a write that fires the trigger fails with it, and so does the CREATE TRIGGER that would store it.
// An error that names a trigger already (one fired inside this one's body) passes on unchanged, naming the
// innermost.
EngineError in_trigger(EngineError error, const Trigger& trigger, const std::string& part) {
  const std::string& m = error.message();
  if (m.starts_with("trigger ") || m.starts_with(kRecursionLimit) || m.starts_with("unsupported SELECT in body")) {
    return error;
  }
  return EngineError(error.kind(), "trigger " + trigger.name + " cannot run " + part + ": " + m);
}

// Whether an error comes of a name the schema does not hold (yet): a table, or a column. A trigger may be
// made before the tables its body reads or writes, and before the columns it names are added. The
// cause is the message, or what follows a ": " in it (a trigger the body fires names itself first).
bool names_a_missing_object(const EngineError& error) {
  const std::string& m = error.message();
  auto missing = [](std::string_view cause) {
    const bool named = cause.starts_with("Table ") || cause.starts_with("Column ");
    return cause.starts_with("no such table: ") || cause.starts_with("no such column: ") ||
           (named && cause.ends_with(" not found")) ||
           (cause.starts_with("column '") && cause.find("' not found in table '") != std::string_view::npos) ||
           (cause.starts_with("table ") && cause.find(" has no column named ") != std::string_view::npos);
  };
  if (missing(m)) return true;
  for (std::size_t at = m.find(": "); at != std::string::npos; at = m.find(": ", at + 2)) {
    if (missing(std::string_view(m).substr(at + 2))) return true;
  }
  return false;
}

// One part of a trigger checked on its own when the trigger is made: its WHEN clause, or one body
// statement. With `missing_names_pass`, a part that fails only for a missing table or column passes the
// check.
struct CheckedPart {
  bool when_clause = false;
  std::size_t command = 0;
  bool missing_names_pass = true;
};

// `database`: where the trigger is stored (1 for TEMP), none when the schema does not know. With `part`,
// only that part is translated.
EngineStatus compile_one(vdbe::ProgramBuilder& b, const ExprEnv& outer_env, const TriggerContext& context,
                         const Trigger& trigger, std::optional<std::uint32_t> database,
                         const CheckedPart* part = nullptr) {
  if (b.trigger_stack.size() >= kMaxTriggerDepth) {
    return Err{EngineError::parse(std::string(kRecursionLimit) + " (limit " + std::to_string(kMaxTriggerDepth) +
                                  ") at trigger " + trigger.name)};
  }
  // The names of a trigger's WHEN and body are read as those of any stored text (stored_text_names.hpp).
  // The schema reaching here may be one narrowed for an enclosing trigger's body. A trigger the schema
  // does not place reads the full schema.
  const Schema& full = outer_env.schema->full_schema();
  const StoredTextSchema names(full, database.value_or(1));
  ExprEnv env{.schema = &names.get(),
              .extensions = outer_env.extensions,
              .cached_exprs = {},
              .cached_expr_refs = outer_env.cached_expr_refs,
              .outer = outer_env.outer,
              .correlation = outer_env.correlation,
              .tables_without_row = outer_env.tables_without_row};
  for (const auto& [expr, reg] : outer_env.cached_exprs) env.cached_exprs.emplace_back(parser::copy_expr(expr), reg);
  const RowReferences refs{context.old_row, context.new_row, context.table.get()};
  const BranchOffset end = b.allocate_label();
  // Each firing is a run of the trigger's program of its own: what its WHEN clause and body keep once (an
  // uncorrelated subquery's value, rows of a view or an IN list, an automatic index) is kept for this
  // firing alone, and read again at the next, which sees this row's NEW and OLD and every write since.
  const BranchOffset first = b.allocate_label();
  b.emit_insn(insn::ResetOnce{.first = first, .end = end});
  b.resolve_label_checked(first);
  if (trigger.when_clause && (!part || part->when_clause)) {
    parser::Expr when = parser::copy_expr(*trigger.when_clause);
    if (EngineStatus rewritten = rewrite_row_references(when, refs); !rewritten.ok()) {
      if (part && part->missing_names_pass && names_a_missing_object(rewritten.error())) return Unit{};
      return Err{in_trigger(std::move(rewritten).error(), trigger, "its WHEN clause")};
    }
    // As the planner rewrites a WHERE term: BETWEEN and the truth tests reach no emitter.
    std::size_t next_parameter = 1;
    MERIDRA_CHECK(rewrite_tree(when, next_parameter));
    const BranchOffset passes = b.allocate_label();
    TableReferences none;
    EngineStatus tested = translate_condition_expr(b, &none, when, ConditionMetadata{false, passes, end}, env);
    if (!tested.ok()) {
      if (part && part->missing_names_pass && names_a_missing_object(tested.error())) return Unit{};
      return Err{in_trigger(std::move(tested).error(), trigger, "its WHEN clause")};
    }
    b.resolve_label_checked(passes);
  }
  // The rows the body changes are not changes of the statement that fired the trigger, and the rowids
  // its INSERTs set as the last inserted one go back when it ends.
  const std::size_t saved = b.alloc_registers(2);
  b.emit_insn(insn::ChangeCounterSnapshot{.reg = saved, .save = true});
  b.trigger_stack.push_back(vdbe::TriggerStackEntry{trigger.name, context.skip_row_label, saved});
  for (std::size_t i = 0; i < trigger.commands->size(); ++i) {
    if (part && (part->when_clause || part->command != i)) continue;
    const parser::TriggerCommand& command = (*trigger.commands)[i];
    EngineStatus done = Unit{};
    if (auto* select = std::get_if<parser::TriggerCommand::SelectCmd>(&command.v)) {
      done = validate_trigger_select(b, *select->select, refs, trigger.name);
    } else {
      auto statement = trigger_command_to_statement(command, refs);
      if (statement.ok() && context.conflict) {
        if (auto* insert = statement->get<parser::ParsedStatement::Insert>()) insert->or_conflict = context.conflict;
        if (auto* update = statement->get<parser::ParsedStatement::Update>()) update->or_conflict = context.conflict;
      }
      done = statement.ok() ? translate_body_statement(b, env, std::move(statement).value())
                            : EngineStatus(Err{std::move(statement).error()});
      if (!done.ok() && part && part->missing_names_pass && names_a_missing_object(done.error())) return Unit{};
      if (!done.ok()) return Err{in_trigger(std::move(done).error(), trigger, parser::write_trigger_command(command))};
    }
    if (!done.ok()) return done;
  }
  b.trigger_stack.pop_back();
  b.emit_insn(insn::ChangeCounterSnapshot{.reg = saved, .save = false});
  b.resolve_label_checked(end);
  return Unit{};
}

}  // namespace

bool has_triggers_for_table(const ExprEnv& env, const BTreeTable& table) {
  if (!env.schema || env.schema->triggers().empty()) return false;
  return !env.schema->get_triggers_of(table).empty();
}

EngineStatus compile_trigger_program(vdbe::ProgramBuilder& b, const ExprEnv& env, const TriggerContext& context) {
  if (context.time == TriggerTiming::InsteadOf || !env.schema) return Unit{};
  for (const auto& trigger : env.schema->get_triggers_of(*context.table)) {
    if (!fires(*trigger, context, b)) continue;
    MERIDRA_CHECK(compile_one(b, env, context, *trigger, env.schema->full_schema().trigger_database(*trigger)));
  }
  return Unit{};
}

namespace {

// The parts of a trigger, its WHEN clause first and then each body statement, each translated on its own.
std::vector<CheckedPart> trigger_parts(const Trigger& trigger, bool missing_names_pass) {
  std::vector<CheckedPart> parts{CheckedPart{.when_clause = true, .missing_names_pass = missing_names_pass}};
  for (std::size_t i = 0; i < trigger.commands->size(); ++i) {
    parts.push_back(CheckedPart{.command = i, .missing_names_pass = missing_names_pass});
  }
  return parts;
}

// Translates one part into a builder of its own, lent `outer`'s connection, and drops the program.
EngineStatus translate_part(const vdbe::ProgramBuilder& outer, const ExprEnv& env, const Trigger& trigger,
                            const std::shared_ptr<BTreeTable>& table, std::uint32_t database, const CheckedPart& part) {
  vdbe::ProgramBuilder b;
  b.connection = outer.connection;
  b.schema_version = outer.schema_version;
  TriggerContext context;
  context.event = trigger.event.kind;
  context.time = trigger.time;
  // Stand-in registers for the row: what the body reads of NEW and OLD is only translated here.
  const RowRegisters row{b.alloc_register(), b.alloc_registers(table->columns.size())};
  if (context.event != TriggerEventKind::Insert) context.old_row = row;
  if (context.event != TriggerEventKind::Delete) context.new_row = row;
  if (trigger.event.update_columns) context.updated_columns = *trigger.event.update_columns;
  context.skip_row_label = b.allocate_label();
  context.table = table;
  return compile_one(b, env, context, trigger, database, &part);
}

}  // namespace

EngineStatus check_trigger_translates(const vdbe::ProgramBuilder& outer, const ExprEnv& env, const Trigger& trigger,
                                      std::shared_ptr<BTreeTable> table, std::uint32_t database,
                                      bool missing_names_pass) {
  // Each part in a builder of its own, so that one let pass for a missing name leaves the others checked.
  for (const CheckedPart& part : trigger_parts(trigger, missing_names_pass)) {
    MERIDRA_CHECK(translate_part(outer, env, trigger, table, database, part));
  }
  return Unit{};
}

std::vector<bool> trigger_parts_translating(const vdbe::ProgramBuilder& outer, const ExprEnv& env,
                                            const Trigger& trigger, const std::shared_ptr<BTreeTable>& table,
                                            std::uint32_t database) {
  std::vector<bool> out;
  for (const CheckedPart& part : trigger_parts(trigger, false)) {
    bool translated = false;
    try {
      translated = translate_part(outer, env, trigger, table, database, part).ok();
    } catch (const meridra::common::InvariantError&) {
      // A broken internal expectation met on the way counts as a failure of that part.
    }
    out.push_back(translated);
  }
  return out;
}

}  // namespace quorl::core
