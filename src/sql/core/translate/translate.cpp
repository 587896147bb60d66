#include "sql/core/translate/translate.hpp"

#include "common/trace.hpp"
#include "sql/core/translate/parameter_numbering.hpp"
#include "sql/core/translate/pragma/translate_pragma.hpp"
#include "sql/core/translate/statement_dispatch.hpp"

namespace quorl::core {

bool counts_changes(const parser::ParsedStatement& statement) {
  using S = parser::ParsedStatement;
  return statement.get<S::Delete>() || statement.get<S::Insert>() || statement.get<S::Update>();
}

std::optional<vdbe::ChangeTarget> change_target(const parser::ParsedStatement& statement, const Schema& schema) {
  using S = parser::ParsedStatement;
  using Kind = vdbe::ChangeTarget::Kind;
  const parser::QualifiedName* name = nullptr;
  Kind kind = Kind::Insert;
  if (auto* i = statement.get<S::Insert>()) {
    name = &i->tbl_name;
  } else if (auto* u = statement.get<S::Update>()) {
    name = &u->tbl_name, kind = Kind::Update;
  } else if (auto* d = statement.get<S::Delete>()) {
    name = &d->tbl_name, kind = Kind::Delete;
  }
  if (!name) return std::nullopt;
  std::optional<std::string_view> database;
  if (name->db_name) database = name->db_name->text;
  // A view or a virtual table has no b-tree of its own: nothing is counted (an unknown name fails
  // translation anyway).
  const std::shared_ptr<const Table> table = schema.get_table_in_database(database, name->name.text);
  const std::shared_ptr<BTreeTable> btree = table ? table->btree_table() : nullptr;
  if (!btree) return std::nullopt;
  return vdbe::ChangeTarget{kind, btree->db_index, btree->root_page};
}

EngineResult<vdbe::Program> translate(parser::ParsedStatement statement, const TranslateInputs& inputs) {
  QUORL_TRACE_SPAN("translate");
  const bool change_counting = counts_changes(statement);
  const std::optional<vdbe::ChangeTarget> target = change_target(statement, *inputs.schema);
  vdbe::ProgramBuilder b(vdbe::BuilderOptions{1, 2, 2, inputs.mode == TranslationMode::Explain});
  b.connection = inputs.connection;
  b.emit_prologue();
  b.schema_version = inputs.schema_cookie;
  MERIDRA_CHECK(number_statement_parameters(statement, b.parameters));
  if (auto* pragma = statement.get<parser::ParsedStatement::Pragma>()) {
    MERIDRA_TRY(vdbe::ProgramBuilder filled, translate_pragma(*inputs.schema, *pragma, inputs.extensions, std::move(b)));
    return std::move(filled).build(inputs.schema, inputs.connection, change_counting);
  }
  MERIDRA_TRY(vdbe::ProgramBuilder filled, translate_inner(*inputs.schema, std::move(statement), inputs.extensions,
                                                           inputs.mode, std::move(b)));
  vdbe::Program program = std::move(filled).build(inputs.schema, inputs.connection, change_counting);
  program.change_target = target;
  return program;
}

}  // namespace quorl::core
