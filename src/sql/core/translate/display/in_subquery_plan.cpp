#include "sql/core/translate/display/in_subquery_plan.hpp"

#include <algorithm>
#include <vector>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/display/explain_query_plan.hpp"
#include "sql/core/translate/optimizer/expression_select.hpp"
#include "sql/core/translate/optimizer/in_subquery_lookup.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/write/tables_written.hpp"

namespace quorl::core {
namespace {

using meridra::common::Unit;

// The expressions of a statement that it evaluates, each with the tables it sees; WHERE terms a seek took
// are left out.
struct Scope {
  const TableReferences* refs = nullptr;
  std::vector<const Expr*> exprs;
  // Evaluated while the statement writes (an UPDATE's SET, a RETURNING): a table the statement may write
  // is read from the list built at the first evaluation, never looked up as it stands.
  bool while_writing = false;
};

void add_terms(Scope& s, const std::vector<WhereTerm>& terms) {
  for (const WhereTerm& t : terms) {
    if (!t.consumed) s.exprs.push_back(&t.expr);
  }
}

void add_select(std::vector<Scope>& out, const SelectPlan& p) {
  Scope s{&p.table_references, {}};
  for (const ResultSetColumn& c : p.result_columns) s.exprs.push_back(&c.expr);
  add_terms(s, p.where_clause);
  if (p.group_by && p.group_by->having) {
    for (const Expr& e : *p.group_by->having) s.exprs.push_back(&e);
  }
  out.push_back(std::move(s));
}

std::vector<Scope> scopes_of(const Plan& plan) {
  std::vector<Scope> out;
  if (auto* s = plan.select()) {
    add_select(out, *s);
  } else if (auto* c = plan.compound()) {
    for (auto& [arm, op] : c->left) add_select(out, arm);
    add_select(out, c->right_most);
  } else if (auto* d = std::get_if<DeletePlan>(&plan.v)) {
    Scope s{&d->table_references, {}};
    add_terms(s, d->where_clause);
    out.push_back(std::move(s));
    Scope r{&d->table_references, {}, true};
    for (const ResultSetColumn& c : d->result_columns) r.exprs.push_back(&c.expr);
    out.push_back(std::move(r));
  } else if (auto* u = std::get_if<UpdatePlan>(&plan.v)) {
    Scope set{&u->table_references, {}, true};
    for (const auto& [col, e] : u->set_clauses) set.exprs.push_back(&e);
    out.push_back(std::move(set));
    Scope s{&u->table_references, {}};
    add_terms(s, u->where_clause);
    out.push_back(std::move(s));
    Scope r{&u->table_references, {}, true};
    if (u->returning) {
      for (const ResultSetColumn& c : *u->returning) r.exprs.push_back(&c.expr);
    }
    out.push_back(std::move(r));
  }
  return out;
}

// How one subquery meets its left value; empty when it cannot be planned here.
std::string in_subquery_line(const Expr::InSelect& in, const TableReferences& refs, const Schema& schema,
                             const std::vector<std::string>& written) {
  // The copy's own tables are numbered past every table it can see.
  std::size_t last = 0;
  for (auto& t : refs.joined_tables) last = std::max(last, t.internal_id.value);
  for (auto& o : refs.outer_query_refs) last = std::max(last, o.internal_id.value);
  TableReferenceCounter counter{last + 1, 0};
  auto plan = plan_expression_select(schema, nullptr, counter, refs, *in.rhs);
  if (!plan.ok() || plan->result_columns.size() != 1) return {};
  const InSubqueryComparison comparison =
      in_subquery_comparison(expr_comparison_affinity(*in.lhs, &refs), expr_collation(*in.lhs, &refs), *plan);
  auto lookup = in_subquery_lookup(*plan, comparison, schema);
  if (lookup && std::find(written.begin(), written.end(), normalize_ident(lookup->table->name)) != written.end()) {
    lookup.reset();
  }
  if (lookup) {
    const std::string& name = plan->table_references.joined_tables.front().identifier;
    if (!lookup->index) return "SEARCH " + name + " USING INTEGER PRIMARY KEY (rowid=?)";
    return "SEARCH " + name + " USING INDEX " + lookup->index->name + " (" + lookup->index->columns.front().name +
           "=?)";
  }
  // The subquery's own plan, its lines joined: "QUERY PLAN" first, then one line per table.
  std::string text = explain_query_plan_text(Plan{std::move(*plan)});
  std::string reads;
  std::size_t at = text.find('\n');
  while (at != std::string::npos && at + 1 < text.size()) {
    const std::size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    line.erase(0, std::min(line.find_first_not_of(" |`-"), line.size()));
    if (!line.empty()) reads += (reads.empty() ? "" : ", ") + line;
    at = end;
  }
  return "LIST: " + (reads.empty() ? std::string("CONSTANT ROW") : reads);
}

}  // namespace

std::string in_subqueries_plan_text(const Plan& plan, const Schema& schema, std::string_view written_table) {
  std::string out;
  const std::vector<std::string> written =
      written_table.empty() ? std::vector<std::string>{} : tables_a_write_may_change(schema, written_table);
  static const std::vector<std::string> none;
  for (const Scope& s : scopes_of(plan)) {
    for (const Expr* e : s.exprs) {
      (void)visit_expr(*e, [&](const Expr& n) -> EngineStatus {
        if (auto* in = std::get_if<Expr::InSelect>(&n.v); in && in->lhs && in->rhs) {
          const std::string line = in_subquery_line(*in, *s.refs, schema, s.while_writing ? written : none);
          if (!line.empty()) out += "  - " + line + "\n";
        }
        return Unit{};
      });
    }
  }
  return out.empty() ? out : "IN SUBQUERY:\n" + out;
}

}  // namespace quorl::core
