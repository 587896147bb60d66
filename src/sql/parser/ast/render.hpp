// Display text of bound syntax trees for query plans. Unlike the canonical writer it resolves Column and
// RowId references through a RenderContext lent by the caller, and it places its own separators (no space
// before a call's parenthesis, NOT NULL for the postfix test, != for inequality). Nothing parses it back.
#pragma once

#include <cstddef>
#include <string>

#include "sql/parser/ast/select.hpp"

namespace quorl::parser {

// What rendering asks of the caller: the identifier (name or alias) of a table reference, and the name of
// one of its columns; the empty text when unknown. The planner implements it over its table references.
class RenderContext {
 public:
  virtual ~RenderContext() = default;
  virtual std::string table_identifier(TableReferenceId id) const = 0;
  virtual std::string column_name(TableReferenceId id, size_t column) const = 0;
};

std::string render_sql(const Expr& e, const RenderContext& ctx);
std::string render_sql(const Select& s, const RenderContext& ctx);
std::string render_sql(const With& w, const RenderContext& ctx);

}  // namespace quorl::parser
