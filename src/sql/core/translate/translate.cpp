#include "sql/core/translate/translate.hpp"

#include "common/trace.hpp"
#include "sql/core/translate/parameter_numbering.hpp"
#include "sql/core/translate/pragma/translate_pragma.hpp"
#include "sql/core/translate/statement_dispatch.hpp"

namespace quorl::core {

bool counts_changes(const parser::ParsedStatement& statement) {
  using S = parser::ParsedStatement;
  return statement.get<S::CreateIndex>() || statement.get<S::Delete>() || statement.get<S::Insert>() ||
         statement.get<S::Update>();
}

EngineResult<vdbe::Program> translate(parser::ParsedStatement statement, const TranslateInputs& inputs) {
  QUORL_TRACE_SPAN("translate");
  const bool change_counting = counts_changes(statement);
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
  return std::move(filled).build(inputs.schema, inputs.connection, change_counting);
}

}  // namespace quorl::core
