#include "sql/core/ext/vtab/pragma_cursor.hpp"

#include "common/numbers.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::format_int;

PragmaVirtualTableCursor::PragmaVirtualTableCursor(const PragmaVirtualTable& table,
                                                   std::shared_ptr<ModuleConnection> connection)
    : pragma_name_(table.pragma_name),
      connection_(std::move(connection)),
      visible_column_count_(table.visible_column_count),
      max_arg_count_(table.max_arg_count),
      has_pragma_arg_(table.has_pragma_arg) {}

namespace {

// Doubling an inner double quote keeps it from ending the identifier early: a"b is written as
// "a""b".
void append_quoted_identifier(std::string& sql, std::string_view name) {
  sql += '"';
  for (char c : name) {
    if (c == '"') sql += '"';
    sql += c;
  }
  sql += '"';
}

}  // namespace

std::string pragma_statement_text(std::string_view pragma_name, const std::optional<std::string>& argument,
                                  const std::optional<std::string>& schema) {
  std::string sql = "PRAGMA ";
  if (schema) {
    append_quoted_identifier(sql, *schema);
    sql += '.';
  }
  // The name goes in as it is, without quotes; only the schema and the argument are quoted.
  sql += pragma_name;
  if (argument) {
    sql += '=';
    append_quoted_identifier(sql, *argument);
  }
  return sql;
}

EngineResult<bool> PragmaVirtualTableCursor::filter(std::vector<Value> args) {
  if (args.size() > max_arg_count_) {
    return Err{EngineError::parse("Too many arguments for pragma " + pragma_name_ + ": expected at most " +
                                  format_int(static_cast<std::int64_t>(max_arg_count_)) + ", got " +
                                  format_int(static_cast<std::int64_t>(args.size())))};
  }
  // A value that is not text, NULL included, gives nullopt and so counts as an argument not given.
  auto text_of = [](const Value& v) -> std::optional<std::string> {
    if (!v.is_text()) return std::nullopt;
    return std::string(v.text_bytes());
  };
  std::optional<std::string> argument;
  std::optional<std::string> schema;
  if (args.size() == 1) {
    (has_pragma_arg_ ? argument : schema) = text_of(args[0]);
  } else if (args.size() == 2) {
    argument = text_of(args[0]);
    schema = text_of(args[1]);
  }
  argument_ = std::move(argument);
  schema_ = std::move(schema);
  MERIDRA_TRY(std::unique_ptr<ModuleStatement> statement,
              connection_->prepare_statement(pragma_statement_text(pragma_name_, argument_, schema_)));
  statement_ = std::move(statement);
  return next();
}

EngineResult<bool> PragmaVirtualTableCursor::next() {
  if (!statement_) return Err{EngineError::internal("Statement is missing")};
  for (;;) {
    MERIDRA_TRY(StepResult r, statement_->step());
    switch (r) {
      case StepResult::Done: return false;
      case StepResult::Row: ++row_counter_; return true;
      // The step is waiting for I/O, so run_once moves that along and the loop repeats the step; a
      // failing run_once ends the call.
      case StepResult::IO: MERIDRA_CHECK(statement_->run_once()); continue;
      // A locked or interrupted PRAGMA has produced no row: that is a failure, not a row.
      case StepResult::Busy: return Err{EngineError::busy()};
      case StepResult::Interrupt: return Err{EngineError::internal("PRAGMA statement was interrupted")};
    }
  }
}

EngineResult<Value> PragmaVirtualTableCursor::column(std::size_t index) const {
  if (index >= visible_column_count_) {
    // The hidden columns in their declared order: arg (a pragma that takes one), then schema.
    std::size_t hidden = index - visible_column_count_;
    if (has_pragma_arg_ && hidden == 0) return argument_ ? Value::text(*argument_) : Value::null();
    // Skips the argument's slot so that 0 means the schema in both layouts. With 6 visible columns
    // and an argument, index 7 starts as hidden 1 and becomes 0; hidden 0 has already returned, so
    // the subtraction cannot wrap.
    if (has_pragma_arg_) --hidden;
    if (hidden == 0 && max_arg_count_ > 0) return schema_ ? Value::text(*schema_) : Value::null();
    return Value::null();
  }
  if (!statement_) return Err{EngineError::internal("Statement is missing")};
  // The prepared statement may have fewer columns than visible_column_count_ promises, so the
  // index is checked against both.
  if (!statement_->has_row() || index >= statement_->column_count()) {
    return Err{EngineError::internal("No row available")};
  }
  return statement_->row_value(index);
}

}  // namespace quorl::core
