/*
 * Routes a parsed statement to the translator for its kind, handing over the statement and the
 * builder by move and returning the filled builder or the error.
 */
#include "sql/core/translate/statement_dispatch.hpp"

#include "sql/core/translate/select_translate.hpp"
#include "sql/core/translate/statements/statement_arms.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_inner(const Schema& schema, parser::ParsedStatement statement,
                                                   const ExtensionLookup* extensions, TranslationMode,
                                                   vdbe::ProgramBuilder b) {
  using S = parser::ParsedStatement;
  // `select` points into `statement`, so its tree is moved out and the statement is not used again
  // on this path.
  if (auto* select = statement.get<S::Select>()) {
    MERIDRA_TRY(auto done, translate_select(schema, std::move(*select->select), extensions, std::move(b),
                                            QueryDestination::result_rows()));
    return std::move(done.first);
  }
  return translate_statement_arm(schema, std::move(statement), extensions, std::move(b));
}

}  // namespace quorl::core
