// Statement preparation (Connection::prepare) and command execution (Connection::query, run_cmd).
#include "common/trace.hpp"
#include "sql/core/api/connection.hpp"
#include "sql/core/api/literal_form.hpp"
#include "sql/core/api/statement.hpp"
#include "sql/core/api/statement_boundary.hpp"
#include "sql/core/translate/explain_statement.hpp"
#include "sql/core/translate/translate.hpp"
#include "sql/core/vdbe/schema_reload.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl {

using meridra::common::Err;

namespace {

EngineError no_statements() {
  return EngineError::invalid_argument("The supplied SQL string contains no statements");
}

// The first command of the text, none when it holds only blanks and comments; the rest of the text is
// not read.
EngineResult<std::optional<parser::ParsedCommand>> read_first_command(std::string_view sql) {
  parser::SqlStatementReader reader(sql);
  parser::SqlStatementReader::Next next = reader.next();
  if (auto* error = std::get_if<parser::SqlFrontEndError>(&next)) {
    return Err{EngineError(EngineError::Kind::LexerError, error->display())};
  }
  return std::move(std::get<std::optional<parser::ParsedCommand>>(next));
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
  MERIDRA_CHECK(follow_attached_schemas());
  TranslationBasis basis;
  MERIDRA_TRY(basis.schema, translation_schema());
  basis.other_databases.resize(attached_.size());
  for (std::size_t i = 1; i < attached_.size(); ++i) {
    const AttachedDatabase* entry = slot(i);
    if (!entry) continue;
    basis.other_databases[i].identity = entry->identity;
    // The main file under another name is checked by main's Transaction instruction.
    if (entry->same_as_main) continue;
    // Inside a transaction of the database (and in the temporary database, which no one else changes)
    // the schema is the one of its header, this connection's own schema changes and all; outside one, the
    // one it was last read at.
    const bool own = entry->transaction_state != core::vdbe::TransactionState::None || !entry->attached;
    basis.other_databases[i].schema_version =
        own ? std::optional(core::vdbe::header_schema_cookie(*entry->pager)) : entry->schema_cookie;
  }
  core::DatabaseHeader& header = *pager_->header_handle();
  std::lock_guard guard(header.lock);
  basis.schema_cookie = header.schema_cookie;
  return basis;
}

EngineResult<core::vdbe::Program> Connection::translate_program(parser::ParsedStatement statement,
                                                                core::TranslationMode mode,
                                                                const TranslationBasis& basis) {
  core::TranslateInputs inputs;
  inputs.schema = basis.schema;
  inputs.connection = shared_from_this();
  inputs.extensions = this;
  inputs.schema_cookie = basis.schema_cookie;
  inputs.mode = mode;
  MERIDRA_TRY(core::vdbe::Program program,
              at_statement_boundary([&] { return core::translate(std::move(statement), inputs); }));
  program.other_databases = basis.other_databases;
  return program;
}

EngineResult<std::unique_ptr<Statement>> Connection::prepare_parsed(parser::ParsedStatement statement,
                                                                    core::TranslationMode mode) {
  MERIDRA_TRY(TranslationBasis basis, translation_basis());
  MERIDRA_TRY(core::vdbe::Program program, translate_program(std::move(statement), mode, basis));
  return statement_of(std::make_shared<const core::vdbe::Program>(std::move(program)));
}

std::unique_ptr<Statement> Connection::statement_of(std::shared_ptr<const core::vdbe::Program> program) {
  return std::make_unique<Statement>(std::move(program), database_->mv_store(), pager_, shared_from_this());
}

std::unique_ptr<Statement> Connection::prepare_literal_form(std::string_view sql) {
  constexpr std::size_t kLiteralPrograms = 32;
  std::optional<LiteralForm> form = literal_form(sql);
  if (!form) return nullptr;
  auto basis = translation_basis();
  if (!basis.ok()) return nullptr;
  std::shared_ptr<const core::vdbe::Program> program;
  if (auto kept = literal_programs_.find(form->parameterized);
      kept != literal_programs_.end() && kept->second.schema_cookie == basis->schema_cookie &&
      kept->second.schema_undos == schema_undos && kept->second.program->schema == basis->schema) {
    program = kept->second.program;
  } else {
    auto first = read_first_command(form->parameterized);
    if (!first.ok() || !*first || (*first)->kind != parser::ParsedCommand::Kind::Plain) return nullptr;
    auto translated = translate_program(std::move((*first)->statement), core::TranslationMode::Normal, *basis);
    if (!translated.ok() || translated->parameters.count() != form->values.size()) return nullptr;
    // A program writing a virtual table is bound to the module's instance: it serves its own statement only,
    // as such a program is never shared either.
    const bool keep = shareable(*translated);
    // A kept program runs for every statement of the form: it must not hold this connection alive.
    if (keep) translated->connection.reset();
    program = std::make_shared<const core::vdbe::Program>(std::move(translated).value());
    if (keep) {
      if (literal_programs_.size() >= kLiteralPrograms) literal_programs_.clear();
      literal_programs_.insert_or_assign(form->parameterized,
                                         LiteralProgram{basis->schema_cookie, schema_undos, program});
    }
  }
  std::unique_ptr<Statement> statement = statement_of(std::move(program));
  statement->take_literal_values(std::move(form->values));
  return statement;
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
  MERIDRA_CHECK(usable_in_this_process());
  if (sql.empty()) return Err{no_statements()};
  if (std::unique_ptr<Statement> literal = prepare_literal_form(sql)) return literal;
  // A text seen before on a database sharing its programs skips parsing and translation. The key is the
  // whole text: its first command, which is what a statement runs, follows from it.
  ProgramCache* programs = shared_programs();
  TranslationBasis basis;
  if (programs) {
    MERIDRA_TRY(basis, translation_basis());
    if (auto kept = programs->find(sql, basis.schema.get(), basis.schema_cookie)) return statement_of(std::move(kept));
  }
  MERIDRA_TRY(std::optional<parser::ParsedCommand> first, read_first_command(sql));
  if (!first) return Err{no_statements()};
  switch (first->kind) {
    case parser::ParsedCommand::Kind::ExplainQueryPlan:
      return Err{EngineError::parse(
          "EXPLAIN QUERY PLAN is not supported via Connection::prepare(); use Connection::query() or "
          "Connection::execute() instead")};
    case parser::ParsedCommand::Kind::Explain:
      return prepare_parsed(std::move(first->statement), core::TranslationMode::Explain);
    case parser::ParsedCommand::Kind::Plain: break;
  }
  if (!programs || !first->statement.get<parser::ParsedStatement::Select>()) {
    return prepare_parsed(std::move(first->statement), core::TranslationMode::Normal);
  }
  MERIDRA_TRY(core::vdbe::Program program,
              translate_program(std::move(first->statement), core::TranslationMode::Normal, basis));
  if (!shareable(program)) return statement_of(std::make_shared<const core::vdbe::Program>(std::move(program)));
  // The kept program must not hold this connection alive nor run on it for another statement.
  program.connection.reset();
  auto shared = std::make_shared<const core::vdbe::Program>(std::move(program));
  programs->insert(sql, basis.schema_cookie, shared);
  return statement_of(std::move(shared));
}

EngineResult<std::unique_ptr<Statement>> Connection::query(std::string_view sql) {
  QUORL_TRACE_SPAN("query");
  MERIDRA_CHECK(usable_in_this_process());
  query_plan_.clear();
  if (std::unique_ptr<Statement> literal = prepare_literal_form(sql)) return literal;
  MERIDRA_TRY(std::optional<parser::ParsedCommand> first, read_first_command(sql));
  if (!first) return std::unique_ptr<Statement>();
  return run_cmd(std::move(*first));
}

EngineResult<std::unique_ptr<Statement>> Connection::run_cmd(parser::ParsedCommand command) {
  QUORL_TRACE_SPAN("run_cmd");
  if (command.kind == parser::ParsedCommand::Kind::ExplainQueryPlan) {
    MERIDRA_TRY(query_plan_, explain_query_plan_text(std::move(command.statement)));
    return std::unique_ptr<Statement>();
  }
  const core::TranslationMode mode = command.kind == parser::ParsedCommand::Kind::Explain
                                         ? core::TranslationMode::Explain
                                         : core::TranslationMode::Normal;
  return prepare_parsed(std::move(command.statement), mode);
}

EngineResult<std::string> Connection::explain_query_plan_text(parser::ParsedStatement statement) {
  // The plan is that of the statement as it would run: on every database's schema, not main's alone.
  MERIDRA_TRY(TranslationBasis basis, translation_basis());
  const std::shared_ptr<const core::Schema>& schema = basis.schema;
  return at_statement_boundary([&] { return core::explain_query_plan_statement(*schema, std::move(statement), this); });
}

}  // namespace quorl
