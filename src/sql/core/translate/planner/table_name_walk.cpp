/*
 * Walks a parsed SELECT, expression or trigger command and passes the names of its FROM items and
 * table-valued calls to a callback, each with its kind. Control recurses through select, core,
 * from, source and expr: source reports names, and expr leads back into select for subqueries. The
 * shared state is ctes_, a stack of WITH names that select pushes and pops and that source
 * consults to tell a CTE from a table. A failing status ends the walk, and each entry function
 * starts with a fresh walker.
 */
#include "sql/core/translate/planner/table_name_walk.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"

namespace quorl::core {

namespace {

using meridra::common::Unit;
using parser::Expr;

class TableNameWalk {
 public:
  explicit TableNameWalk(const TableNameVisit& visit) : visit_(visit) {}

  EngineStatus select(parser::Select& s) {
    // Kept so that the pop at the end matches the push made here; a SELECT without WITH adds no
    // frame.
    const bool with = s.with.has_value();
    if (with) {
      ctes_.emplace_back();
      for (parser::CommonTableExpr& cte : s.with->ctes) {
        if (cte.select) MERIDRA_CHECK(select(*cte.select));
        // The name joins the frame only after its body is walked. In WITH a AS (SELECT * FROM b),
        // b AS (SELECT * FROM a), the first body's b is reported as Table and the second body's a
        // as Cte. A nested select has popped its own frame by now, so back() is this SELECT's
        // again.
        ctes_.back().push_back(normalize_ident(cte.tbl_name.text));
      }
    }
    MERIDRA_CHECK(core(s.body.select));
    if (s.body.compounds) {
      for (parser::CompoundSelect& arm : *s.body.compounds) MERIDRA_CHECK(core(arm.select));
    }
    if (s.order_by) MERIDRA_CHECK(terms(*s.order_by));
    if (s.limit) {
      MERIDRA_CHECK(expr(s.limit->expr));
      MERIDRA_CHECK(box(s.limit->offset));
    }
    // The frame goes last because the compound arms and the subqueries of ORDER BY and LIMIT may
    // still name these CTEs.
    if (with) ctes_.pop_back();
    return Unit{};
  }

  // Reports nothing itself: it looks for nodes that hold a subquery and sends each to select, with
  // the CTE frames of the surrounding queries still on the stack.
  EngineStatus expr(Expr& e) {
    return visit_expr_mut(e, [&](Expr& node) -> EngineStatus {
      if (auto* exists = std::get_if<Expr::Exists>(&node.v); exists && exists->select) return select(*exists->select);
      if (auto* in = std::get_if<Expr::InSelect>(&node.v); in && in->rhs) return select(*in->rhs);
      if (auto* sub = std::get_if<Expr::Subquery>(&node.v); sub && sub->select) return select(*sub->select);
      return Unit{};
    });
  }

  EngineStatus command(parser::TriggerCommand& c) {
    if (auto* update = std::get_if<std::unique_ptr<parser::TriggerCommand::Update>>(&c.v)) {
      parser::TriggerCommand::Update& u = **update;
      if (u.from) MERIDRA_CHECK(from(*u.from));
      for (parser::SetClause& set : u.sets) MERIDRA_CHECK(expr(set.expr));
      return box(u.where_clause);
    }
    if (auto* insert = std::get_if<std::unique_ptr<parser::TriggerCommand::Insert>>(&c.v)) {
      parser::TriggerCommand::Insert& i = **insert;
      if (i.select) MERIDRA_CHECK(select(*i.select));
      // Upsert clauses form a linked list, followed until next is null. The conflict target's
      // terms and condition come before the SET values and WHERE of the same clause.
      for (parser::Upsert* clause = i.upsert.get(); clause; clause = clause->next.get()) {
        if (clause->index) {
          MERIDRA_CHECK(terms(clause->index->targets));
          MERIDRA_CHECK(box(clause->index->where_clause));
        }
        // A clause without a DO part has no more expressions to walk, but the clauses linked after
        // it still do, so the loop goes on rather than returning.
        if (!clause->do_clause) continue;
        for (parser::SetClause& set : clause->do_clause->sets) MERIDRA_CHECK(expr(set.expr));
        MERIDRA_CHECK(box(clause->do_clause->where_clause));
      }
      return i.returning ? columns(*i.returning) : EngineStatus(Unit{});
    }
    if (auto* del = std::get_if<std::unique_ptr<parser::TriggerCommand::Delete>>(&c.v)) {
      return box((*del)->where_clause);
    }
    auto& chosen = std::get<parser::TriggerCommand::SelectCmd>(c.v);
    return chosen.select ? select(*chosen.select) : EngineStatus(Unit{});
  }

 private:
  // A qualified name is never taken for a CTE. For a plain one, a match in any frame is enough:
  // only whether the name is a CTE matters, not which WITH clause declares it.
  bool names_cte(const parser::QualifiedName& name) const {
    if (name.db_name) return false;
    const std::string key = normalize_ident(name.name.text);
    return std::any_of(ctes_.begin(), ctes_.end(), [&](const std::vector<std::string>& frame) {
      return std::find(frame.begin(), frame.end(), key) != frame.end();
    });
  }

  EngineStatus core(parser::SelectCore& c) {
    // A VALUES core holds only rows of expressions, so table names can occur there just inside
    // subqueries.
    if (auto* rows = std::get_if<std::vector<parser::ExprList>>(&c.v)) {
      for (parser::ExprList& row : *rows) MERIDRA_CHECK(list(row));
      return Unit{};
    }
    parser::SelectInner& in = *std::get<std::unique_ptr<parser::SelectInner>>(c.v);
    if (in.from) MERIDRA_CHECK(from(*in.from));
    MERIDRA_CHECK(columns(in.columns));
    MERIDRA_CHECK(box(in.where_clause));
    if (in.group_by) {
      MERIDRA_CHECK(list(in.group_by->exprs));
      MERIDRA_CHECK(box(in.group_by->having));
    }
    if (in.window_clause) {
      for (parser::WindowDef& def : *in.window_clause) MERIDRA_CHECK(window(def.window));
    }
    return Unit{};
  }

  EngineStatus from(parser::FromClause& f) {
    if (f.select) MERIDRA_CHECK(source(*f.select));
    if (!f.joins) return Unit{};
    for (parser::JoinedSelectTable& join : *f.joins) {
      MERIDRA_CHECK(source(join.table));
      if (!join.constraint) continue;
      // Only a constraint that is an expression is walked; any other form is passed over.
      if (auto* on = std::get_if<Expr>(&join.constraint->v)) MERIDRA_CHECK(expr(*on));
    }
    return Unit{};
  }

  EngineStatus source(parser::TableSource& item) {
    if (auto* table = std::get_if<parser::TableSource::Table>(&item.v)) {
      // The kind is settled before the callback runs. If the callback sets db_name, as the binding
      // of stored text does, names_cte would answer false for the same name afterwards.
      visit_(table->name, names_cte(table->name) ? TableNameKind::Cte : TableNameKind::Table);
      return Unit{};
    }
    if (auto* call = std::get_if<parser::TableSource::TableCall>(&item.v)) {
      // A call's name is not compared with the CTE names; its arguments are walked after it is
      // reported, since they may hold subqueries.
      visit_(call->name, TableNameKind::Function);
      return call->args ? list(*call->args) : EngineStatus(Unit{});
    }
    if (auto* sub = std::get_if<parser::TableSource::SubSelect>(&item.v)) {
      return sub->select ? select(*sub->select) : EngineStatus(Unit{});
    }
    // A parenthesized join is the remaining form of FROM item; its inner FROM clause is walked
    // like an outer one, in the same CTE scope.
    auto& nested = std::get<parser::TableSource::Sub>(item.v);
    return nested.from ? from(*nested.from) : EngineStatus(Unit{});
  }

  EngineStatus columns(std::vector<parser::SelectColumn>& items) {
    for (parser::SelectColumn& column : items) {
      if (auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&column.v)) MERIDRA_CHECK(expr(e->expr));
    }
    return Unit{};
  }

  EngineStatus window(parser::Window& w) {
    if (w.partition_by) MERIDRA_CHECK(list(*w.partition_by));
    if (w.order_by) MERIDRA_CHECK(terms(*w.order_by));
    if (w.frame_clause) {
      MERIDRA_CHECK(box(w.frame_clause->start.expr));
      if (w.frame_clause->end) MERIDRA_CHECK(box(w.frame_clause->end->expr));
    }
    return Unit{};
  }

  EngineStatus list(parser::ExprList& exprs) {
    for (Expr& e : exprs) MERIDRA_CHECK(expr(e));
    return Unit{};
  }

  EngineStatus terms(std::vector<parser::SortedColumn>& sorted) {
    for (parser::SortedColumn& term : sorted) MERIDRA_CHECK(expr(term.expr));
    return Unit{};
  }

  EngineStatus box(parser::ExprBox& e) { return e ? expr(*e) : EngineStatus(Unit{}); }

  // A reference, not a copy: the callback must outlive the walker, which holds because each entry
  // function uses a temporary walker within a single call.
  const TableNameVisit& visit_;
  std::vector<std::vector<std::string>> ctes_;  // the CTE names of each WITH clause around, outermost first
};

}  // namespace

EngineStatus for_each_table_name(parser::Select& select, const TableNameVisit& visit) {
  return TableNameWalk(visit).select(select);
}

EngineStatus for_each_table_name(parser::Expr& expr, const TableNameVisit& visit) {
  return TableNameWalk(visit).expr(expr);
}

EngineStatus for_each_table_name(parser::TriggerCommand& command, const TableNameVisit& visit) {
  return TableNameWalk(visit).command(command);
}

}  // namespace quorl::core
