/*
 * Adapts the interpreter's result columns to the planner's and parser's helpers, deriving whatever
 * an alias does not settle from the column's expression and the statement's tables.
 */
#include "sql/core/api/column_naming.hpp"

#include "sql/core/translate/plan/table_references.hpp"
#include "sql/parser/ast/copy.hpp"
#include "sql/parser/ast/render.hpp"
#include "sql/parser/ast/sql_text.hpp"

namespace quorl {

std::optional<std::string> result_column_name(const core::vdbe::ResultSetColumn& column,
                                              const core::TableReferences& refs) {
  if (column.alias) return column.alias;
  if (!column.expr) return std::nullopt;
  // The column is const, so its expression is copied into the planner's column type; no alias
  // needs passing on, since one would have returned above.
  return core::result_column_name(
      core::ResultSetColumn{parser::copy_expr(*column.expr), std::nullopt, {}, std::nullopt}, refs);
}

std::string result_column_text(const core::vdbe::ResultSetColumn& column, const core::TableReferences* refs) {
  if (!column.expr) return std::string();
  // Without tables there is nothing to resolve column references through, so the expression is
  // written without a render context.
  if (!refs) return parser::write_expr(*column.expr);
  return parser::render_sql(*column.expr, core::PlanRenderContext({refs}));
}

std::optional<std::string> result_column_decltype(const core::vdbe::ResultSetColumn& column,
                                                  const core::TableReferences& refs) {
  if (!column.expr) return std::nullopt;
  auto type = core::column_type_for_expr(*column.expr, refs);
  if (!type) return std::nullopt;
  return std::move(type->second);
}

}  // namespace quorl
