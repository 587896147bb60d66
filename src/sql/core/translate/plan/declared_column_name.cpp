/*
 * Works out the names that plain column references give to result columns. Before binding,
 * written_column_name takes the name from the select list; after binding, kept_written_name
 * decides whether that name still fits the column actually read. Both bound lookups go through
 * column_read_by, which resolves the table by its id in the query's TableReferences.
 */
#include "sql/core/translate/plan/declared_column_name.hpp"

#include <algorithm>

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

namespace {

// Only a bound Expr::Column counts: a rowid read is an Expr::RowId and gives null here, which is
// why kept_written_name handles it first.
const Column* column_read_by(const Expr& e, const TableReferences& refs) {
  auto* ref = std::get_if<Expr::Column>(&e.v);
  const Table* source = ref ? refs.find_table(ref->table) : nullptr;
  return source ? source->get_column_at(ref->column) : nullptr;
}

}  // namespace

const Column* result_column_source(const ResultSetColumn& column, const TableReferences& refs) {
  return column_read_by(column.expr, refs);
}

std::optional<std::string> declared_result_column_name(const ResultSetColumn& column, const TableReferences& refs) {
  return result_column_name(column, refs);
}

// Knows only the unbound name forms, so it must run before binding; an already bound Expr::Column
// falls through to none.
std::optional<std::string> written_column_name(const parser::Expr& unbound) {
  if (auto* id = std::get_if<Expr::Id>(&unbound.v)) return dequote_identifier(id->id.text);
  if (auto* q = std::get_if<Expr::Qualified>(&unbound.v)) return dequote_identifier(q->column.text);
  if (auto* d = std::get_if<Expr::DoublyQualified>(&unbound.v)) return dequote_identifier(d->column.text);
  return std::nullopt;
}

std::optional<std::string> kept_written_name(std::optional<std::string> written, const Expr& bound,
                                             const TableReferences& refs) {
  if (!written) return std::nullopt;
  // The rowid of a table without a rowid alias column shows the name it is read by.
  if (auto* rowid = std::get_if<Expr::RowId>(&bound.v)) {
    const Table* source = refs.find_table(rowid->table);
    const std::shared_ptr<BTreeTable> table = source ? source->btree_table() : nullptr;
    const bool aliased = table && std::any_of(table->columns.begin(), table->columns.end(),
                                              [](const Column& c) { return c.is_rowid_alias; });
    return aliased ? std::nullopt : written;
  }
  // The keys only decide whether the names match; the text returned is the written one, with its
  // letter case.
  const Column* from = column_read_by(bound, refs);
  if (!from || !from->name || unquoted_name_key(*written) != unquoted_name_key(*from->name)) return std::nullopt;
  return written;
}

std::vector<std::string> written_result_texts(const parser::SelectCore& core) {
  std::vector<std::string> out;
  auto* inner = std::get_if<std::unique_ptr<parser::SelectInner>>(&core.v);
  if (!inner) return out;
  for (const auto& item : (*inner)->columns) {
    auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&item.v);
    // Texts collected so far are dropped too: for SELECT a + 1, * the result is empty, since a *
    // stands for several columns and later positions would no longer line up.
    if (!e) return {};
    out.push_back(e->expr.display());
  }
  return out;
}

}  // namespace quorl::core
