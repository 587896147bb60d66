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

// A program may serve other connections when nothing in it belongs to this one: a virtual table is an
// instance of its module on this connection.
bool shareable(const core::vdbe::Program& program) {
  for (const core::vdbe::CursorKind& kind : program.cursor_kinds) {
    if (kind.type.kind == core::vdbe::CursorType::Kind::VirtualTable) return false;
  }
  return true;
}

}  // namespace

EngineResult<Connection::TranslationBasis> Connection::translation_basis() {
  MERIDRA_CHECK(follow_committed_schema());
  TranslationBasis basis;
  MERIDRA_TRY(basis.schema, translation_schema());
  core::DatabaseHeader& header = *pager_->header_handle();
  std::lock_guard guard(header.lock);
  basis.schema_cookie = header.schema_cookie;
  return basis;
}

EngineResult<core::vdbe::Program> Connection::translate_program(parser::ParsedStatement statement, QueryMode mode,
                                                                const TranslationBasis& basis) {
  core::TranslateInputs inputs;
  inputs.schema = basis.schema;
  inputs.connection = shared_from_this();
  inputs.extensions = this;
  inputs.schema_cookie = basis.schema_cookie;
  inputs.mode = mode == QueryMode::Explain ? core::TranslationMode::Explain : core::TranslationMode::Normal;
  return core::translate(std::move(statement), inputs);
}

EngineResult<std::unique_ptr<Statement>> Connection::translate_statement(parser::ParsedStatement statement,
                                                                         QueryMode mode, std::string_view text) {
  MERIDRA_TRY(TranslationBasis basis, translation_basis());
  MERIDRA_TRY(core::vdbe::Program program, translate_program(std::move(statement), mode, basis));
  return statement_of(std::make_shared<const core::vdbe::Program>(std::move(program)));
}

std::unique_ptr<Statement> Connection::statement_of(std::shared_ptr<const core::vdbe::Program> program) {
  return std::make_unique<Statement>(std::move(program), database_->mv_store(), pager_, shared_from_this());
}

ProgramCache* Connection::shared_programs() const {
  if (!database_->program_cache()) return nullptr;
  for (std::size_t i = 1; i < attached_.size(); ++i) {
    if (slot(i)) return nullptr;
  }
  return database_->program_cache().get();
}

EngineResult<std::unique_ptr<Statement>> Connection::prepare(std::string_view sql) {
  QUORL_TRACE_SPAN("prepare");
  if (sql.empty()) return Err{no_statements()};
  // A text seen before on a database sharing its programs skips parsing and translation. The key is the
  // whole text: its first command, which is what a statement runs, follows from it.
  ProgramCache* programs = shared_programs();
  TranslationBasis basis;
  if (programs) {
    MERIDRA_TRY(basis, translation_basis());
    if (auto kept = programs->find(sql, basis.schema.get(), basis.schema_cookie)) return statement_of(std::move(kept));
  }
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
  if (!programs || !first->command.statement.get<parser::ParsedStatement::Select>()) {
    return translate_statement(std::move(first->command.statement), QueryMode::Normal, first->text);
  }
  MERIDRA_TRY(core::vdbe::Program program,
              translate_program(std::move(first->command.statement), QueryMode::Normal, basis));
  if (!shareable(program)) return statement_of(std::make_shared<const core::vdbe::Program>(std::move(program)));
  // The kept program must not hold this connection alive nor run on it for another statement.
  program.connection.reset();
  auto shared = std::make_shared<const core::vdbe::Program>(std::move(program));
  programs->insert(sql, basis.schema_cookie, shared);
  return statement_of(std::move(shared));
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
  MERIDRA_CHECK(follow_committed_schema());
  MERIDRA_TRY(std::shared_ptr<const core::Schema> schema, schema_->try_read());
  return core::explain_query_plan_statement(*schema, std::move(statement), this);
}

}  // namespace quorl
