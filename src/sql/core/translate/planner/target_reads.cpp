/*
 * Searches a parsed SELECT or expression for a FROM item or IN operand that may name a given
 * table, and stops descending once it finds one. select, core, from, source and expr recurse
 * through the tree, and names_target decides on each name. A name that turns out to be a view
 * sends the search into that view's body through view_reads_target, which calls select again.
 * view_depth_ is the state shared along that path and bounds it. Doubtful cases answer true.
 */
#include "sql/core/translate/planner/target_reads.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/plan/table_reference_counter.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/stored_text_binding.hpp"

namespace quorl::core {

namespace {

// CTE names are not tracked here: a FROM item that reads a CTE is looked up in the schema like any
// other name, so a CTE that shares the target's name counts as a read.
class Finder {
 public:
  Finder(const Schema& schema, const BTreeTable& table) : schema_(schema), table_(table) {}

  bool select(const parser::Select& s) {
    if (s.with) {
      for (const auto& cte : s.with->ctes) {
        if (cte.select && select(*cte.select)) return true;
      }
    }
    if (core(s.body.select)) return true;
    if (s.body.compounds) {
      for (const auto& arm : *s.body.compounds) {
        if (core(arm.select)) return true;
      }
    }
    if (s.order_by) {
      for (const auto& term : *s.order_by) {
        if (expr(term.expr)) return true;
      }
    }
    if (s.limit && (expr(s.limit->expr) || expr_box(s.limit->offset))) return true;
    return false;
  }

  bool expr(const parser::Expr& e) {
    bool hit = false;
    (void)visit_expr(e, [&](const parser::Expr& node) -> EngineStatus {
      // Once a read is found the remaining nodes are skipped. Without this, a later subquery that
      // does not read the table would set hit back to false.
      if (hit) return meridra::common::Unit{};
      if (auto* ex = std::get_if<parser::Expr::Exists>(&node.v)) hit = ex->select && select(*ex->select);
      if (auto* in = std::get_if<parser::Expr::InSelect>(&node.v)) hit = in->rhs && select(*in->rhs);
      if (auto* sub = std::get_if<parser::Expr::Subquery>(&node.v)) hit = sub->select && select(*sub->select);
      // IN with a table name on its right reads that table directly, with no SELECT to descend
      // into.
      if (auto* in = std::get_if<parser::Expr::InTable>(&node.v)) hit = names_target(in->rhs);
      return meridra::common::Unit{};
    });
    return hit;
  }

 private:
  bool core(const parser::SelectCore& c) {
    if (auto* rows = std::get_if<std::vector<parser::ExprList>>(&c.v)) {
      for (const auto& row : *rows) {
        for (const auto& e : row) {
          if (expr(e)) return true;
        }
      }
      return false;
    }
    const parser::SelectInner& inner = *std::get<std::unique_ptr<parser::SelectInner>>(c.v);
    for (const auto& column : inner.columns) {
      if (auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&column.v); e && expr(e->expr)) return true;
    }
    if (inner.from && from(*inner.from)) return true;
    if (expr_box(inner.where_clause)) return true;
    if (inner.group_by) {
      for (const auto& e : inner.group_by->exprs) {
        if (expr(e)) return true;
      }
      if (expr_box(inner.group_by->having)) return true;
    }
    return false;
  }

  bool from(const parser::FromClause& f) {
    if (f.select && source(*f.select)) return true;
    if (f.joins) {
      for (const auto& join : *f.joins) {
        if (source(join.table)) return true;
        if (join.constraint) {
          if (auto* on = std::get_if<parser::Expr>(&join.constraint->v); on && expr(*on)) return true;
        }
      }
    }
    return false;
  }

  bool source(const parser::TableSource& t) {
    if (auto* table = std::get_if<parser::TableSource::Table>(&t.v)) return names_target(table->name);
    if (auto* call = std::get_if<parser::TableSource::TableCall>(&t.v)) {
      if (call->args) {
        for (const auto& e : *call->args) {
          if (expr(e)) return true;
        }
      }
      return false;
    }
    if (auto* sub = std::get_if<parser::TableSource::SubSelect>(&t.v)) return sub->select && select(*sub->select);
    const auto& nested = std::get<parser::TableSource::Sub>(t.v);
    return nested.from && from(*nested.from);
  }

  // Resolves the name through the schema first, so that a view is followed into its body instead
  // of being judged by its own name.
  bool names_target(const parser::QualifiedName& name) {
    std::optional<std::string_view> db;
    if (name.db_name) db = name.db_name->text;
    std::shared_ptr<const Table> found = schema_.get_table_in_database(db, name.name.text);
    // With no schema entry only the spelling is left to compare, in its normalized form.
    if (!found) return normalize_ident(name.name.text) == table_.name;
    if (found->kind() == Table::Kind::View) {
      // The view's database goes along because the names in its body are read from there, not from
      // where the outer query stands.
      return view_reads_target(*found, schema_.table_database(db, name.name.text));
    }
    // Either the same table object or an equal name is enough, so a namesake in another database
    // also counts as the target.
    return found->btree_table().get() == &table_ || found->name() == table_.name;
  }

  // A view reads what its body reads, its names read as the view's database stores them. A body that
  // cannot be read, or views nested deeper than planning follows them (a loop of views in a damaged
  // schema), count as reading the table.
  bool view_reads_target(const Table& table, std::optional<std::uint32_t> database) {
    const std::shared_ptr<View> view = table.view();
    // The depth is tested before the body is opened: with a limit of 2, two nested views are
    // opened and a third answers true. Two views that read each other end here as well instead of
    // recursing forever.
    if (!view || view_depth_ >= TableReferenceCounter::kMaxViewDepth) return true;
    EngineResult<parser::Select> body = view_select_as_read(schema_, *view, database);
    if (!body.ok()) return true;
    ++view_depth_;
    // The result is stored so that the depth is lowered before returning. The counter thus
    // measures nesting, not how many views were seen, and two views side by side in one FROM start
    // at the same depth.
    const bool reads = select(*body);
    --view_depth_;
    return reads;
  }

  bool expr_box(const parser::ExprBox& e) { return e && expr(*e); }

  const Schema& schema_;
  const BTreeTable& table_;
  // How many view bodies enclose the point being searched; 0 in the statement's own text.
  std::uint32_t view_depth_ = 0;
};

}  // namespace

bool select_may_read_table(const parser::Select& select, const Schema& schema, const BTreeTable& table) {
  return Finder(schema, table).select(select);
}

bool expr_may_read_table(const parser::Expr& e, const Schema& schema, const BTreeTable& table) {
  return Finder(schema, table).expr(e);
}

}  // namespace quorl::core
