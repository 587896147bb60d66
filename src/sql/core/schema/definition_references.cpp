/*
 * Finds and rewrites column references inside an expression tree. One recursive template serves
 * const and mutable trees, handing each reference to a callback as pointers into the tree; the
 * callbacks therefore test a name or overwrite it in place. Keys passed in must already be
 * normalised, since only the tree's side is normalised here.
 */
#include "sql/core/schema/definition_references.hpp"

#include <type_traits>
#include <variant>

#include "sql/core/schema/ident.hpp"
#include "sql/parser/ast/expr_children.hpp"

namespace quorl::core {

namespace {

// A column reference's texts: the table part null for a bare name.
template <class Text>
struct Reference {
  Text* table = nullptr;
  Text* column = nullptr;
};

// Calls `f` with every column reference of `e`, depth first.
template <class E, class F>
void for_each_reference(E& e, F& f) {
  using Text = std::conditional_t<std::is_const_v<E>, const std::string, std::string>;
  if (auto* id = std::get_if<parser::Expr::Id>(&e.v)) f(Reference<Text>{nullptr, &id->id.text});
  if (auto* name = std::get_if<parser::Expr::Name>(&e.v)) f(Reference<Text>{nullptr, &name->name.text});
  if (auto* q = std::get_if<parser::Expr::Qualified>(&e.v)) f(Reference<Text>{&q->table.text, &q->column.text});
  if (auto* d = std::get_if<parser::Expr::DoublyQualified>(&e.v)) {
    // The database part is not passed on, so main.t.c is treated exactly like t.c.
    f(Reference<Text>{&d->table.text, &d->column.text});
  }
  parser::for_each_child_expr(e, [&](auto& child) {
    for_each_reference(child, f);
    return true;
  });
}

}  // namespace

bool expression_names_column(const parser::Expr& e, std::string_view column_key) {
  bool found = false;
  // Once found is set the remaining names are no longer normalised, though the walk still visits
  // them.
  auto look = [&](Reference<const std::string> r) { found = found || normalize_ident(*r.column) == column_key; };
  for_each_reference(e, look);
  return found;
}

bool rename_column_references(parser::Expr& e, std::string_view table_key, std::string_view from_key,
                              const std::string& to_written) {
  bool changed = false;
  auto rename = [&](Reference<std::string> r) {
    if (normalize_ident(*r.column) != from_key) return;
    // A bare name has no table part and passes. With table t and column c, both c and t.c are
    // renamed while u.c is left alone.
    if (r.table && normalize_ident(*r.table) != table_key) return;
    *r.column = to_written;
    changed = true;
  };
  for_each_reference(e, rename);
  return changed;
}

bool rename_table_qualifiers(parser::Expr& e, std::string_view from_key, const std::string& to_written) {
  bool changed = false;
  auto rename = [&](Reference<std::string> r) {
    if (!r.table || normalize_ident(*r.table) != from_key) return;
    *r.table = to_written;
    changed = true;
  };
  for_each_reference(e, rename);
  return changed;
}

}  // namespace quorl::core
