/*
 * Peels COLLATE wrappers off a key term from the outside in; only the first is looked up, so an
 * unknown inner collation raises no error.
 */
#include "sql/core/schema/key_term.hpp"

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

EngineResult<KeyTerm> split_key_term(const parser::Expr& term) {
  // `column` points into `term`, which must outlive the result.
  KeyTerm out{&term, std::nullopt};
  while (auto* collate = std::get_if<parser::Expr::Collate>(&out.column->v)) {
    if (!out.collation) {
      MERIDRA_TRY(Collation c, collation_from_name(dequote_identifier(collate->collation)));
      out.collation = c;
    }
    out.column = collate->expr.get();
  }
  return out;
}

}  // namespace quorl::core
