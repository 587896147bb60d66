/*
 * Rebuilds views and triggers from their stored CREATE text by parsing it again. Both parse
 * functions take the first statement of the text and report any other kind of statement as
 * corruption, since the text comes from a schema row. The parsed tree is consumed: the SELECT, the
 * WHEN expression and the trigger body are moved out of it, while the text itself is copied into
 * the object. Names used as keys are normalised on the way.
 */
#include "sql/core/schema/view_trigger_entry.hpp"

#include <string>

#include "sql/core/schema/entry_reader.hpp"
#include "sql/core/schema/database_qualifier.hpp"
#include "sql/core/schema/ident.hpp"

namespace quorl::core {

using meridra::common::Err;

EngineResult<View> parse_create_view_entry(std::string_view sql, std::string_view name) {
  MERIDRA_TRY(std::optional<parser::ParsedCommand> command, parse_first_statement(sql));
  auto* create = plain_statement<parser::ParsedStatement::CreateView>(command);
  if (!create) {
    return Err{EngineError::corrupt("malformed sqlite_schema entry: expected a CREATE VIEW statement for " +
                                    std::string(name) + ", got: " + std::string(sql))};
  }
  View view;
  view.name = normalize_ident(create->view_name.name.text);
  view.sql = std::string(sql);
  view.select = SelectRef(std::move(create->select));
  // Emplaced before the loop, so the list is present exactly when the statement has one; v("Ab",
  // c) gives Ab and c.
  if (create->columns) {
    view.explicit_column_names.emplace();
    for (const parser::IndexedColumn& c : *create->columns) {
      view.explicit_column_names->push_back(dequote_identifier(c.col_name.text));
    }
  }
  return view;
}

EngineResult<Trigger> parse_create_trigger_entry(std::string_view sql) {
  MERIDRA_TRY(std::optional<parser::ParsedCommand> command, parse_first_statement(sql));
  auto* create = plain_statement<parser::ParsedStatement::CreateTrigger>(command);
  if (!create) {
    return Err{EngineError::corrupt("malformed sqlite_schema entry: expected a CREATE TRIGGER statement, got: " +
                                    std::string(sql))};
  }
  return build_trigger_object(std::move(*create), sql);
}

Trigger build_trigger_object(parser::ParsedStatement::CreateTrigger&& statement, std::string_view sql) {
  Trigger trigger;
  trigger.name = normalize_ident(statement.trigger_name.name.text);
  trigger.table_name = normalize_ident(statement.tbl_name.name.text);
  // Stays absent for an unqualified ON table, which keeps that case distinct from an explicitly
  // named database.
  if (statement.tbl_name.db_name) trigger.table_database = database_key(statement.tbl_name.db_name->text);
  switch (statement.event.kind) {
    case parser::TriggerEvent::Kind::Delete: trigger.event.kind = TriggerEvent::Kind::Delete; break;
    case parser::TriggerEvent::Kind::Insert: trigger.event.kind = TriggerEvent::Kind::Insert; break;
    case parser::TriggerEvent::Kind::Update: trigger.event.kind = TriggerEvent::Kind::Update; break;
    // UPDATE OF has no kind of its own here: UPDATE OF a, b becomes Update with the columns a and
    // b, while a plain UPDATE leaves update_columns absent.
    case parser::TriggerEvent::Kind::UpdateOf: {
      trigger.event.kind = TriggerEvent::Kind::Update;
      trigger.event.update_columns.emplace();
      if (statement.event.columns)
        trigger.event.update_columns = collect_unquoted_name_list(statement.event.columns->names());
      break;
    }
  }
  // A trigger that states no time is a BEFORE trigger.
  switch (statement.time.value_or(parser::TriggerTime::Before)) {
    case parser::TriggerTime::Before: trigger.time = TriggerTime::Before; break;
    case parser::TriggerTime::After: trigger.time = TriggerTime::After; break;
    case parser::TriggerTime::InsteadOf: trigger.time = TriggerTime::InsteadOf; break;
  }
  trigger.when_clause = ExprRef(std::move(statement.when_clause));
  // The body is held through a shared pointer to const, so its holders can share it but not change
  // it.
  trigger.commands = std::make_shared<const std::vector<parser::TriggerCommand>>(std::move(statement.commands));
  trigger.sql = std::string(sql);
  return trigger;
}

}  // namespace quorl::core
