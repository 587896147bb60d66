/*
 * Turns sort and group terms that stand for result columns into forms the planner can use. A
 * simple SELECT has an ordinal or alias replaced in place by a copy of the column's expression,
 * while a compound SELECT has its terms reduced to numeric literals holding 1-based positions.
 * Both routes share the same ordinal parser and range check, and the same first-match alias
 * lookup. Result columns must be complete before these functions run, since ordinals count into
 * them.
 */
#include "sql/core/translate/planner/order_by_terms.hpp"

#include <string>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/plan/collate_operand.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;

EngineError parse_int_error(const char* why) { return EngineError(EngineError::Kind::ParseIntError, why); }

// The pointer borrows text from inside `e`, so it must be read before that node is overwritten.
const std::string* numeric_literal_text(const Expr& e) {
  auto* l = std::get_if<Expr::Literal>(&e.v);
  if (!l || l->literal.kind != parser::Literal::Kind::Numeric) return nullptr;
  return &l->literal.text;
}

// Accepts 1 to `count`: with three result columns, 3 passes while 0 and 4 are refused. Callers may
// therefore subtract 1 without wrapping.
EngineResult<std::size_t> checked_ordinal(const std::string& text, std::size_t count) {
  MERIDRA_TRY(std::uint64_t v, parse_ordinal_text(text));
  if (v == 0 || v > count) return Err{EngineError::parse("invalid column index: " + std::to_string(v))};
  return static_cast<std::size_t>(v);
}

// The index of the first result column whose AS name is `name` (normalised; ASCII case ignored).
std::optional<std::size_t> aliased_result_column(const std::vector<ResultSetColumn>& columns, std::string_view name) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].alias && equals_ignore_ascii_case(*columns[i].alias, name)) return i;
  }
  return std::nullopt;
}

}  // namespace

EngineResult<std::uint64_t> parse_ordinal_text(std::string_view text) {
  // One sign is dropped, so "+2" gives 2, while "++2" fails at the second plus. A lone "+" reports
  // an invalid digit, not an empty string.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty()) return Err{parse_int_error("invalid digit found in string")};
  }
  if (text.empty()) return Err{parse_int_error("cannot parse integer from empty string")};
  std::uint64_t v = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return Err{parse_int_error("invalid digit found in string")};
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, because unsigned arithmetic would wrap silently. For
    // 18446744073709551615 the last digit 5 meets a limit of 1844674407370955161, which v equals,
    // so it passes; a last digit of 6 lowers the limit by one and fails.
    if (v > (UINT64_MAX - d) / 10) return Err{parse_int_error("number too large to fit in target type")};
    v = v * 10 + d;
  }
  return v;
}

EngineResult<std::vector<OrderByItem>> resolve_order_by_terms(std::vector<parser::SortedColumn> terms,
                                                              const SelectPlan& first_arm) {
  std::vector<OrderByItem> out;
  out.reserve(terms.size());
  const auto& columns = first_arm.result_columns;
  for (auto& term : terms) {
    std::size_t ordinal = 0;
    if (auto* id = std::get_if<Expr::Id>(&term.expr.v)) {
      const std::string name = normalize_ident(id->id.text);
      // An AS name comes before the name a column has from its table, as in a simple SELECT.
      std::optional<std::size_t> found = aliased_result_column(columns, name);
      // The lookup gives a 0-based index; positions in the output are 1-based.
      if (found) ++*found;
      for (std::size_t i = 0; i < columns.size() && !found; ++i) {
        auto n = result_column_name(columns[i], first_arm.table_references);
        if (n && equals_ignore_ascii_case(*n, name)) found = i + 1;
      }
      if (!found) {
        return Err{EngineError::parse("ORDER BY term does not match any column in the result set: " + id->id.text)};
      }
      ordinal = *found;
    } else if (auto* text = numeric_literal_text(term.expr)) {
      MERIDRA_TRY(ordinal, checked_ordinal(*text, columns.size()));
    } else {
      return Err{EngineError::parse(
          "ORDER BY terms in a compound SELECT must be a result column name or an ordinal position")};
    }
    out.push_back(OrderByItem{Expr::literal(parser::Literal::Kind::Numeric, std::to_string(ordinal)),
                              term.order.value_or(SortDirection::Asc)});
  }
  return out;
}

const Expr* bare_sort_name(const Expr& term) {
  const Expr& operand = collate_operand(term);
  return operand.is<Expr::Id>() ? &operand : nullptr;
}

Expr* bare_sort_name(Expr& term) {
  Expr& operand = collate_operand(term);
  return operand.is<Expr::Id>() ? &operand : nullptr;
}

void resolve_result_column_alias(Expr& term, const std::vector<ResultSetColumn>& result_columns) {
  Expr* bare = bare_sort_name(term);
  if (!bare) return;
  const auto found = aliased_result_column(result_columns, normalize_ident(bare->as<Expr::Id>().id.text));
  // Only the name node is overwritten, and with a copy, because the result column still needs its
  // own expression.
  if (found) *bare = parser::copy_expr(result_columns[*found].expr);
}

EngineStatus resolve_result_column_ordinal(Expr& e, const std::vector<ResultSetColumn>& result_columns) {
  auto* text = numeric_literal_text(e);
  if (!text) return meridra::common::Unit{};
  MERIDRA_TRY(std::size_t ordinal, checked_ordinal(*text, result_columns.size()));
  e = parser::copy_expr(result_columns[ordinal - 1].expr);
  return meridra::common::Unit{};
}

}  // namespace quorl::core
