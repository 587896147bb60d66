/*
 * Turns a plan back into SQL-like text by collecting clause strings in a list and joining them
 * with single spaces. plan_to_text picks the statement kind and builds a PlanRenderContext from
 * that plan's table references, which then travels down to the rendering of expressions. A SELECT
 * and the arms of a compound go through select_plan_to_text, while DELETE and UPDATE write their
 * own heads; the WHERE and the ORDER BY, LIMIT, OFFSET tail come from common helpers. A FROM
 * subquery leads back into plan_to_text through base_text.
 */
#include "sql/core/translate/display/plan_display.hpp"

#include <span>

#include "common/invariant.hpp"
#include "sql/core/schema/joined_table_display.hpp"
#include "sql/parser/ast/render.hpp"

namespace quorl::core {
namespace {

// The separator goes in front of each part but the first, so an empty list gives an empty string
// and {"a", "b"} with ", " gives "a, b".
std::string join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// The table name by kind, without alias.
std::string base_text(const JoinedTable& t) {
  // A subquery is rendered through plan_to_text and so gets a context over its own tables, not the
  // enclosing SELECT's. One that carries no plan shows as "()".
  if (auto* sub = t.table.subquery()) return sub->plan ? "(" + plan_to_text(*sub->plan) + ")" : "()";
  return std::string(t.table.name());
}

// The FROM entries of one SELECT as the shared join-list display sees them.
class SelectTablesView : public JoinedTablesView {
 public:
  // The view keeps references to the plan and the context, so both must outlive it. The CTE names
  // are copied because name_list returns a span, which needs contiguous strings that live as long
  // as the view.
  SelectTablesView(const SelectPlan& plan, const PlanRenderContext& ctx) : plan_(plan), ctx_(ctx) {
    if (plan.with) {
      for (auto& c : plan.with->ctes) names_.push_back(c.tbl_name.text);
    }
  }
  std::size_t joined_table_count() const override { return plan_.table_references.joined_tables.size(); }
  std::string_view joined_table_identifier(std::size_t entry) const override {
    return plan_.table_references.joined_tables[entry].identifier;
  }
  bool joined_table_is_outer(std::size_t entry) const override {
    return plan_.table_references.joined_tables[entry].is_outer_join_rhs();
  }
  // The core:: qualification is needed: inside the class the plain name finds this member, which
  // hides the free function that does the work.
  std::string table_reference_sql_text(std::size_t entry) const override {
    return core::table_reference_sql_text(plan_.table_references.joined_tables[entry], ctx_);
  }
  std::span<const std::string> name_list() const override { return names_; }

 private:
  const SelectPlan& plan_;
  const PlanRenderContext& ctx_;
  std::vector<std::string> names_;
};

// Each item is the rendered expression, a space and its direction, so the direction is written out
// whether or not the statement spelled it.
std::vector<std::string> order_by_texts(const std::vector<OrderByItem>& items, const PlanRenderContext& ctx) {
  std::vector<std::string> out;
  for (auto& i : items) out.push_back(parser::render_sql(i.expr, ctx) + " " + parser::sort_direction_text(i.direction));
  return out;
}

// Each clause depends on whether its optional is set, not on its value, so a limit of 0 still
// shows as "LIMIT 0". The order of the three tests is the order of the clauses in SQL.
void append_tail(std::vector<std::string>& parts, const std::optional<std::vector<OrderByItem>>& order_by,
                 std::optional<std::int64_t> limit, std::optional<std::int64_t> offset, const PlanRenderContext& ctx) {
  if (order_by) parts.push_back("ORDER BY " + join(order_by_texts(*order_by, ctx), ", "));
  if (limit) parts.push_back("LIMIT " + std::to_string(*limit));
  if (offset) parts.push_back("OFFSET " + std::to_string(*offset));
}

// Terms that a seek consumed are listed too, since `consumed` is not looked at here. Two terms x =
// 1 and y = 2 become "WHERE x = 1 AND y = 2", and an empty list adds no keyword.
void append_where(std::vector<std::string>& parts, const std::vector<WhereTerm>& terms, const PlanRenderContext& ctx) {
  if (terms.empty()) return;
  parts.push_back("WHERE");
  std::vector<std::string> t;
  for (auto& w : terms) t.push_back(parser::render_sql(w.expr, ctx));
  parts.push_back(join(t, " AND "));
}

}  // namespace

// The alias is left out when it equals the table's own name: t under the identifier t stays "t",
// and under the identifier c it becomes "t AS c". The text of a subquery starts with a
// parenthesis, so its identifier normally follows it.
std::string table_reference_sql_text(const JoinedTable& table, const PlanRenderContext& ctx) {
  std::string base = base_text(table);
  if (table.identifier != base) base += " AS " + table.identifier;
  return base;
}

// The context comes from the caller because the arms of a compound are rendered under one context
// that spans them all. WITH and the tail apply to both forms of the body, while a plan with VALUES
// rows skips the columns, FROM, WHERE and GROUP BY.
std::string select_plan_to_text(const SelectPlan& plan, const PlanRenderContext& ctx) {
  std::vector<std::string> parts;
  if (plan.with) parts.push_back(parser::render_sql(*plan.with, ctx));
  if (!plan.values.empty()) {
    std::vector<std::string> rows;
    for (auto& row : plan.values) {
      std::vector<std::string> cells;
      for (auto& e : row) cells.push_back(parser::render_sql(e, ctx));
      // Cells are joined within a row first and the rows after that, so two rows of two cells read
      // "VALUES (1, 2), (3, 4)".
      rows.push_back("(" + join(cells, ", ") + ")");
    }
    parts.push_back("VALUES " + join(rows, ", "));
  } else {
    parts.push_back("SELECT");
    if (plan.distinctness.distinct) parts.push_back("DISTINCT");
    std::vector<std::string> cols;
    for (auto& c : plan.result_columns) {
      std::string text = parser::render_sql(c.expr, ctx);
      if (c.alias) text += " AS " + *c.alias;
      cols.push_back(std::move(text));
    }
    parts.push_back(join(cols, ", "));
    // A SELECT without tables has an empty join order and gets no FROM.
    if (!plan.join_order.empty()) {
      parts.push_back("FROM");
      SelectTablesView view(plan, ctx);
      // p is the place in the chosen join order, and original_idx is the entry's index in
      // joined_tables. With a join order of entries 1, 0 the second table written in the statement
      // is shown first. An entry for which the display returns no text is passed over.
      for (std::size_t p = 0; p < plan.join_order.size(); ++p) {
        if (auto text = joined_table_display_text(view, plan.join_order[p].original_idx, p)) parts.push_back(*text);
      }
    }
    append_where(parts, plan.where_clause, ctx);
    if (plan.group_by) {
      parts.push_back("GROUP BY");
      std::vector<std::string> g;
      auto& exprs = plan.group_by->exprs;
      if (plan.group_by->sort_order) {
        auto& dirs = *plan.group_by->sort_order;
        // The loop stops at the shorter of the two lists, so neither is indexed past its end.
        for (std::size_t i = 0; i < std::min(exprs.size(), dirs.size()); ++i) {
          g.push_back(parser::render_sql(exprs[i], ctx) + " " + parser::sort_direction_text(dirs[i]));
        }
      } else {
        for (auto& e : exprs) g.push_back(parser::render_sql(e, ctx));
      }
      parts.push_back(join(g, ", "));
      // HAVING belongs to the group_by structure, so it can only show after a GROUP BY. Its terms
      // are a list like the WHERE terms and are joined with AND in the same way.
      if (plan.group_by->having) {
        parts.push_back("HAVING");
        std::vector<std::string> h;
        for (auto& e : *plan.group_by->having) h.push_back(parser::render_sql(e, ctx));
        parts.push_back(join(h, " AND "));
      }
    }
  }
  append_tail(parts, plan.order_by, plan.limit, plan.offset, ctx);
  return join(parts, " ");
}

// The kinds are tried in turn and UPDATE is what remains: a new kind of plan needs its own branch
// before that point, or the std::get there throws std::bad_variant_access.
std::string plan_to_text(const Plan& plan) {
  if (auto* s = plan.select()) return select_plan_to_text(*s, PlanRenderContext({&s->table_references}));
  if (auto* c = plan.compound()) {
    // One context covers the tables of each arm, the left ones first and the right-most last. The
    // pointers lead into the plan, which outlives this call.
    std::vector<const TableReferences*> levels;
    for (auto& [arm, op] : c->left) levels.push_back(&arm.table_references);
    levels.push_back(&c->right_most.table_references);
    PlanRenderContext ctx(levels);
    std::vector<std::string> parts;
    // The operator stored with a left arm is the one that follows it: two left arms give arm,
    // operator, arm, operator, and then the right-most arm closes the text.
    for (auto& [arm, op] : c->left) {
      parts.push_back(select_plan_to_text(arm, ctx));
      parts.push_back(parser::compound_operator_text(op));
    }
    parts.push_back(select_plan_to_text(c->right_most, ctx));
    // This is the tail of the compound as a whole, so it comes after the last arm.
    append_tail(parts, c->order_by, c->limit, c->offset, ctx);
    return join(parts, " ");
  }
  if (auto* d = std::get_if<DeletePlan>(&plan.v)) {
    // The check guards the front() below, which is undefined on an empty vector.
    MERIDRA_INVARIANT(!d->table_references.joined_tables.empty(), "Delete Plan should have only one table reference");
    PlanRenderContext ctx({&d->table_references});
    std::vector<std::string> parts{"DELETE FROM " + base_text(d->table_references.joined_tables.front())};
    append_where(parts, d->where_clause, ctx);
    append_tail(parts, d->order_by, d->limit, d->offset, ctx);
    return join(parts, " ");
  }
  auto& u = std::get<UpdatePlan>(plan.v);
  MERIDRA_INVARIANT(!u.table_references.joined_tables.empty(), "UPDATE Plan should have only one table reference");
  PlanRenderContext ctx({&u.table_references});
  const JoinedTable& target = u.table_references.joined_tables.front();
  // The conflict clause stands between UPDATE and the table name, so the head is built up before
  // it enters the parts.
  std::string head = "UPDATE";
  if (u.or_conflict) head += std::string(" OR ") + parser::resolve_type_text(*u.or_conflict);
  std::vector<std::string> parts{head + " " + base_text(target) + " SET"};
  std::vector<std::string> sets;
  for (auto& [col, e] : u.set_clauses) {
    // `col` is a position in the target's column list. A position without a column, or a column
    // without a name, leaves the left side of the assignment empty.
    const Column* c = target.table.get_column_at(col);
    sets.push_back((c && c->name ? *c->name : std::string()) + " = " + parser::render_sql(e, ctx));
  }
  // An assignment to a rowid that has no alias column is held apart from set_clauses, so it is
  // shown last wherever it stood in the statement.
  if (u.rowid_value) sets.push_back("rowid = " + parser::render_sql(*u.rowid_value, ctx));
  parts.push_back(join(sets, ", "));
  append_where(parts, u.where_clause, ctx);
  append_tail(parts, u.order_by, u.limit, u.offset, ctx);
  return join(parts, " ");
}

}  // namespace quorl::core
