// Statement preparation (Connection::prepare) and command execution (Connection::query, run_cmd).
#include <cstdio>

#include "common/invariant.hpp"
#include "common/trace.hpp"
#include "common/unicode.hpp"
#include "sql/core/api/connection.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/translate/explain_statement.hpp"
#include "sql/core/translate/translate.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl {

using meridra::common::Err;

namespace {

EngineError no_statements() {
  return EngineError::invalid_argument("The supplied SQL string contains no statements");
}

struct FirstCommand {
  parser::ParsedCommand command;
  std::string_view text;  // from the first byte to just past the command, blanks trimmed
};

// The first command of the text, none when it holds only blanks and comments.
EngineResult<std::optional<FirstCommand>> read_first_command(std::string_view sql) {
  parser::SqlStatementReader reader(sql);
  parser::SqlStatementReader::Next next = reader.next();
  if (auto* error = std::get_if<parser::SqlFrontEndError>(&next)) {
    return Err{EngineError(EngineError::Kind::LexerError, error->display())};
  }
  auto& command = std::get<std::optional<parser::ParsedCommand>>(next);
  if (!command) return std::optional<FirstCommand>();
  const std::size_t end = reader.offset();
  MERIDRA_INVARIANT(end <= sql.size(), "invariant: sql is valid UTF-8 bytes slice");
  std::string_view text = meridra::common::trim_unicode_whitespace(sql.substr(0, end));
  return std::optional<FirstCommand>(FirstCommand{std::move(*command), text});
}

}  // namespace

EngineResult<std::unique_ptr<Statement>> Connection::translate_statement(parser::ParsedStatement statement,
                                                                         QueryMode mode, std::string_view text) {
  core::TranslateInputs inputs;
  MERIDRA_TRY(inputs.schema, translation_schema());
  inputs.connection = shared_from_this();
  inputs.extensions = this;
  {
    core::DatabaseHeader& header = *pager_->header_handle();
    std::lock_guard guard(header.lock);
    inputs.schema_cookie = header.schema_cookie;
  }
  inputs.mode = mode == QueryMode::Explain ? core::TranslationMode::Explain : core::TranslationMode::Normal;
  MERIDRA_TRY(core::vdbe::Program program, core::translate(std::move(statement), inputs));
  auto shared = std::make_shared<core::vdbe::Program>(std::move(program));
  return std::make_unique<Statement>(std::move(shared), database_->mv_store(), pager_);
}

EngineResult<std::unique_ptr<Statement>> Connection::prepare(std::string_view sql) {
  QUORL_TRACE_SPAN("prepare");
  if (sql.empty()) return Err{no_statements()};
  MERIDRA_TRY(std::optional<FirstCommand> first, read_first_command(sql));
  if (!first) return Err{no_statements()};
  switch (first->command.kind) {
    case parser::ParsedCommand::Kind::ExplainQueryPlan:
      return Err{EngineError::parse(
          "EXPLAIN QUERY PLAN is not supported via Connection::prepare(); use Connection::query() or "
          "Connection::execute() instead")};
    case parser::ParsedCommand::Kind::Explain:
      return translate_statement(std::move(first->command.statement), QueryMode::Explain, first->text);
    case parser::ParsedCommand::Kind::Plain: break;
  }
  return translate_statement(std::move(first->command.statement), QueryMode::Normal, first->text);
}

EngineResult<std::unique_ptr<Statement>> Connection::query(std::string_view sql) {
  QUORL_TRACE_SPAN("query");
  MERIDRA_TRY(std::optional<FirstCommand> first, read_first_command(sql));
  if (!first) return std::unique_ptr<Statement>();
  return run_cmd(std::move(first->command), first->text);
}

EngineResult<std::unique_ptr<Statement>> Connection::run_cmd(parser::ParsedCommand command, std::string_view text) {
  QUORL_TRACE_SPAN("run_cmd");
  if (command.kind == parser::ParsedCommand::Kind::ExplainQueryPlan) {
    MERIDRA_TRY(std::string plan, explain_query_plan_text(std::move(command.statement)));
    std::fwrite(plan.data(), 1, plan.size(), stdout);
    return std::unique_ptr<Statement>();
  }
  const QueryMode mode = command.kind == parser::ParsedCommand::Kind::Explain ? QueryMode::Explain : QueryMode::Normal;
  return translate_statement(std::move(command.statement), mode, text);
}

EngineResult<std::string> Connection::explain_query_plan_text(parser::ParsedStatement statement) {
  MERIDRA_TRY(std::shared_ptr<const core::Schema> schema, schema_->try_read());
  return core::explain_query_plan_statement(*schema, std::move(statement), this);
}

}  // namespace quorl
