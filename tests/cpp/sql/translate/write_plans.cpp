/*
 * Turns the text of one UPDATE or DELETE into an optimized plan that the write tests can compile
 * and run. The text is parsed, the target table is resolved into a one-entry table list, and every
 * SET, WHERE and RETURNING expression is then bound against that list, so the list has to exist
 * first. The optimizer runs last, over the completed plan. Parse and lookup failures, refused
 * statements and errors from the planner's own steps come back as an error result instead of a
 * plan.
 */
#include "write_plans.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/parser/ast/copy.hpp"
#include "sql/core/translate/optimizer/optimizer.hpp"
#include "sql/core/translate/planner/binding.hpp"
#include "sql/core/translate/planner/where_limit.hpp"
#include "sql/parser/parser/statement_reader.hpp"

namespace quorl::core::testing {
namespace {

using meridra::common::Err;

// The single entry starts as a plain scan with an empty column mask and reference id 1. Only
// b-tree tables are looked up, and a name that finds none ends the planning with an error.
EngineResult<TableReferences> target(const Schema& schema, const parser::QualifiedName& name) {
  auto t = schema.get_btree_table(normalize_ident(name.name.text));
  if (!t) return Err{EngineError::parse("no such table: " + name.name.text)};
  TableReferences refs;
  refs.joined_tables.push_back(JoinedTable{AccessOperation{AccessOperation::Scan{}}, Table::btree(t), t->name,
                                           TableReferenceId{1}, std::nullopt, ColumnUsedMask{}});
  return refs;
}

// An absent clause gives an empty list, while an item that is not an expression, such as `*`, is
// refused with an error.
EngineResult<std::vector<ResultSetColumn>> returning(const std::optional<std::vector<parser::SelectColumn>>& cols,
                                                      TableReferences& refs, const Schema& schema) {
  std::vector<ResultSetColumn> out;
  if (!cols) return out;
  for (auto& c : *cols) {
    auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&c.v);
    if (!e) return Err{EngineError::parse("RETURNING * is not planned by the test planner")};
    // Binding rewrites the expression in place, so it works on a copy and the parsed statement
    // stays as it was read.
    Expr x = parser::copy_expr(e->expr);
    MERIDRA_CHECK(bind_column_references(x, BindingContext{refs, nullptr, schema}));
    out.push_back(ResultSetColumn{std::move(x), std::nullopt, AggregateMask{}});
  }
  return out;
}

// A template because the update and the delete plan are separate types that share the same limit
// step. Without a LIMIT clause the plan is left untouched.
template <class P>
EngineStatus limits(P& plan, const std::unique_ptr<parser::Limit>& limit) {
  if (!limit) return meridra::common::Unit{};
  return set_plan_limit_offset(plan, *limit);
}

}  // namespace

EngineResult<Plan> plan_write(const Schema& schema, const std::string& sql) {
  parser::SqlStatementReader reader(sql);
  auto next = reader.next();
  if (auto* err = std::get_if<parser::SqlFrontEndError>(&next)) return Err{EngineError::parse(err->display())};
  // `stmt` refers into `next`, as do `u` and `d` below, so `next` must stay alive until the plan
  // is finished. Just the first statement of the text is read.
  auto& stmt = std::get<std::optional<parser::ParsedCommand>>(next)->statement;
  Plan plan;
  if (auto* u = stmt.get<parser::ParsedStatement::Update>()) {
    UpdatePlan p;
    MERIDRA_TRY(p.table_references, target(schema, u->tbl_name));
    auto bt = p.table_references.joined_tables.front().table.btree_table();
    bool rowid_changes = false;
    for (auto& set : u->sets) {
      for (auto& name : set.col_names) {
        auto col = bt->get_column(name.text);
        if (!col) return Err{EngineError::parse("no such column: " + name.text)};
        Expr value = parser::copy_expr(set.expr);
        MERIDRA_CHECK(bind_column_references(value, BindingContext{p.table_references, nullptr, schema}));
        // The clause is stored under the column's position in the table, which the index check
        // below compares with `pos_in_table`.
        p.set_clauses.emplace_back(col->first, std::move(value));
        rowid_changes = rowid_changes || col->second->is_rowid_alias;
      }
    }
    for (auto& idx : schema.get_indices(bt->name)) {
      // An index entry carries the rowid of its row, so a new rowid makes the entries of every
      // index stale, whatever columns it covers. With the tests' table p, `SET id = 9` selects
      // both p_code and p_email, while `SET code = '25'` selects p_code and leaves p_email alone.
      bool touched = rowid_changes;
      for (auto& ic : idx->columns) {
        for (auto& [pos, e] : p.set_clauses) touched = touched || pos == ic.pos_in_table;
      }
      if (touched) p.indexes_to_update.push_back(idx);
    }
    MERIDRA_CHECK(
        plan_where_terms(parser::copy_expr_box(u->where_clause), p.table_references, nullptr, p.where_clause, schema));
    MERIDRA_CHECK(limits(p, u->limit));
    // Without RETURNING the field keeps its default instead of receiving the empty list that
    // `returning` would give.
    if (u->returning) {
      MERIDRA_TRY(p.returning, returning(u->returning, p.table_references, schema));
    }
    p.or_conflict = u->or_conflict;
    plan.v = std::move(p);
  } else if (auto* d = stmt.get<parser::ParsedStatement::Delete>()) {
    DeletePlan p;
    MERIDRA_TRY(p.table_references, target(schema, d->tbl_name));
    MERIDRA_CHECK(
        plan_where_terms(parser::copy_expr_box(d->where_clause), p.table_references, nullptr, p.where_clause, schema));
    MERIDRA_CHECK(limits(p, d->limit));
    MERIDRA_TRY(p.result_columns, returning(d->returning, p.table_references, schema));
    plan.v = std::move(p);
  } else {
    return Err{EngineError::parse("not an UPDATE or DELETE")};
  }
  // Has to follow the assignment of `plan.v`, since it works on the whole plan with its WHERE
  // terms and index list already in place.
  MERIDRA_CHECK(optimize_plan(plan, schema));
  return plan;
}

}  // namespace quorl::core::testing
