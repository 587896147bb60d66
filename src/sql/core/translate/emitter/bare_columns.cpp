/*
 * Gathers the column and rowid reads that an aggregate query still needs after its rows are
 * consumed. The entry function walks the expressions concerned with one collector, whose visit
 * decides at each node whether to add a read, add whole tables or leave a subtree alone. Each find
 * goes through add, which drops repeats, so the result keeps the order of first appearance.
 */
#include "sql/core/translate/emitter/bare_columns.hpp"

#include "sql/core/schema/expr_equivalence.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/subquery_reads.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;

struct BareColumnCollector {
  const SelectPlan& plan;
  const Schema& schema;
  std::vector<Expr> out;

  void add(Expr e) {
    for (const Expr& x : out) {
      if (expressions_equivalent(x, e)) return;
    }
    if (plan.group_by) {
      for (const Expr& g : plan.group_by->exprs) {
        if (expressions_equivalent(g, e)) return;
      }
    }
    out.push_back(std::move(e));
  }

  void add_every_column(const JoinedTable& t) {
    const auto& columns = t.table.column_list();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      add(Expr{Expr::Column{std::nullopt, t.internal_id, i, columns[i].is_rowid_alias}});
    }
    // Only b-tree tables with a rowid get this second kind of entry; it is added even when a
    // column is an alias of the rowid.
    if (auto bt = t.table.btree_table(); bt && bt->has_rowid) add(Expr{Expr::RowId{std::nullopt, t.internal_id}});
  }

  bool is_aggregate_call(const Expr& e) const {
    for (const Aggregate& a : plan.aggregates) {
      if (expressions_equivalent(e, a.original_expr)) return true;
    }
    return false;
  }

  EngineResult<WalkControl> visit(const Expr& n) {
    // Has to come before the column tests: in a + max(b), a is added, while b is never reached.
    if (is_aggregate_call(n)) return WalkControl::SkipChildren;
    const auto& refs = plan.table_references;
    // A column that find_joined does not know, such as one of an enclosing query, is left out.
    if (auto* c = std::get_if<Expr::Column>(&n.v); c && refs.find_joined(c->table)) add(parser::copy_expr(n));
    if (auto* r = std::get_if<Expr::RowId>(&n.v); r && refs.find_joined(r->table)) add(parser::copy_expr(n));
    if (n.is<Expr::Exists>() || n.is<Expr::InSelect>() || n.is<Expr::Subquery>()) {
      MERIDRA_TRY(TableBitSet read, tables_read_by_subqueries(n, refs, schema));
      for (std::size_t q = 0; q < refs.joined_tables.size() && TableBitSet::table_position_fits(q); ++q) {
        if (read.contains_table(q)) add_every_column(refs.joined_tables[q]);
      }
    }
    return WalkControl::Continue;
  }

  EngineStatus walk(const Expr& e) {
    return visit_expr(e, [this](const Expr& n) { return visit(n); });
  }
};

}  // namespace

EngineResult<std::vector<Expr>> collect_bare_columns(const SelectPlan& plan, const Schema& schema) {
  BareColumnCollector c{plan, schema, {}};
  if (plan.aggregates.empty() && !plan.group_by) return std::move(c.out);
  for (const ResultSetColumn& col : plan.result_columns) {
    // Columns without an aggregate are skipped, as emit_plain_columns computes them whole.
    if (!col.contains_aggregates.empty()) MERIDRA_CHECK(c.walk(col.expr));
  }
  if (plan.group_by) {
    if (plan.group_by->having) {
      for (const Expr& h : *plan.group_by->having) MERIDRA_CHECK(c.walk(h));
    }
    if (plan.order_by) {
      for (const OrderByItem& o : *plan.order_by) MERIDRA_CHECK(c.walk(o.expr));
    }
  }
  return std::move(c.out);
}

}  // namespace quorl::core
