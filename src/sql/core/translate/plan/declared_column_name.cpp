#include "sql/core/translate/plan/declared_column_name.hpp"

namespace quorl::core {

const Column* result_column_source(const ResultSetColumn& column, const TableReferences& refs) {
  auto* ref = std::get_if<Expr::Column>(&column.expr.v);
  const Table* source = ref ? refs.find_table(ref->table) : nullptr;
  return source ? source->get_column_at(ref->column) : nullptr;
}

std::optional<std::string> declared_result_column_name(const ResultSetColumn& column, const TableReferences& refs) {
  if (!column.alias) {
    const Column* from = result_column_source(column, refs);
    if (from && !from->declared_name.empty()) return from->declared_name;
  }
  return result_column_name(column, refs);
}

}  // namespace quorl::core
