/*
 * Vets a SELECT found in a trigger body and turns an accepted one into its RAISE.
 * check_trigger_select reports the first part that breaks the allowed form, then tests the RAISE
 * itself; validate_trigger_select repeats that check before it emits anything. The parsed
 * statement stays as it was, because NEW and OLD are rewritten in a copy of the message.
 */
#include "sql/core/translate/trigger/trigger_select.hpp"

#include "sql/core/translate/expr/raise.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;

// Which part of a trigger-body SELECT is not SELECT RAISE(...), none when it is.
const char* unsupported_part(const parser::Select& select) {
  // The first hit is the one reported: a SELECT with both WITH and FROM is refused for its WITH
  // clause.
  if (select.with) return "WITH clause";
  if (select.body.compounds && !select.body.compounds->empty()) return "compound SELECT";
  if (select.order_by || select.limit) return "ORDER BY / LIMIT";
  auto* inner = std::get_if<std::unique_ptr<parser::SelectInner>>(&select.body.select.v);
  if (!inner) return "VALUES";
  const parser::SelectInner& core = **inner;
  if (core.from) return "FROM clause";
  if (core.where_clause) return "WHERE clause";
  if (core.group_by || core.window_clause) return "GROUP BY / WINDOW clause";
  // The count is tested first, so columns[0] exists when its kind is looked at.
  if (core.columns.size() != 1 || !std::holds_alternative<parser::SelectColumn::ExprColumn>(core.columns[0].v)) {
    return "expected exactly one RAISE(...) result column";
  }
  const auto& column = std::get<parser::SelectColumn::ExprColumn>(core.columns[0].v);
  if (!column.expr.is<parser::Expr::Raise>()) return "result column is not a RAISE(...) call";
  return nullptr;
}

// The RAISE of a SELECT that passed unsupported_part.
const parser::Expr::Raise& the_raise(const parser::Select& select) {
  // std::get throws on another alternative, hence the need for unsupported_part to have returned
  // null.
  const auto& inner = *std::get<std::unique_ptr<parser::SelectInner>>(select.body.select.v);
  return std::get<parser::SelectColumn::ExprColumn>(inner.columns[0].v).expr.as<parser::Expr::Raise>();
}

}  // namespace

EngineStatus check_trigger_select(const parser::Select& select, std::string_view trigger_name) {
  if (const char* part = unsupported_part(select)) {
    return Err{
        EngineError::parse("unsupported SELECT in body of trigger " + std::string(trigger_name) + ": " + part +
                           ". Only `SELECT RAISE(...)` is supported; put row filters in the trigger's WHEN clause")};
  }
  const auto& raise = the_raise(select);
  MERIDRA_CHECK(raise_message(raise.resolve, raise.message.get()));
  return Unit{};
}

EngineStatus validate_trigger_select(vdbe::ProgramBuilder& b, const parser::Select& select, const RowReferences& refs,
                                     std::string_view trigger_name) {
  MERIDRA_CHECK(check_trigger_select(select, trigger_name));
  const auto& raise = the_raise(select);
  // RAISE(IGNORE) carries no message, so the copy may be null and is then not rewritten.
  parser::ExprBox message = parser::copy_expr_box(raise.message);
  if (message) MERIDRA_CHECK(rewrite_row_references(*message, refs));
  MERIDRA_CHECK(translate_raise(b, raise.resolve, message.get(), b.alloc_register()));
  return Unit{};
}

}  // namespace quorl::core
