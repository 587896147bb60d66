/*
 * Prints a plan as text, choosing the layout by the kind of statement: SELECT, compound SELECT,
 * DELETE or UPDATE. Table lines are made from a tree prefix, a verb and the access path, and go
 * through Writer, which reports after each line whether the stream still works. That result is
 * handed up through the helpers, so output ends at the first failed line.
 */
#include "sql/core/translate/display/explain_query_plan.hpp"

#include <algorithm>
#include <sstream>
#include <string>

#include "sql/core/translate/plan/table_references.hpp"

namespace quorl::core {
namespace {

// Refers to the caller's stream without owning it, so the stream must outlive the Writer.
struct Writer {
  std::ostream& out;
  bool line(const std::string& s) {
    out << s << '\n';
    return static_cast<bool>(out);
  }
};

// Draws the branch for table i of n, each table one level deeper than the one before, as loops
// nest. For n = 3 the prefixes are "|--", "   |--" and "   |  `--"; a single table gets "`--"
// alone.
std::string prefix(std::size_t i, std::size_t n) {
  const char* branch = i + 1 == n ? "`--" : "|--";
  if (i == 0) return branch;
  std::string p = "   ";
  for (std::size_t k = 1; k < i; ++k) p += "|  ";
  return p + branch;
}

std::string scan_name(const JoinedTable& t) {
  std::string name(t.table.name());
  if (name != t.identifier) return name + " AS " + t.identifier;
  return t.identifier;
}

const char* comparison_text(parser::Operator op) {
  switch (op) {
    case parser::Operator::Greater: return ">?";
    case parser::Operator::GreaterEquals: return ">=?";
    case parser::Operator::Less: return "<?";
    case parser::Operator::LessEquals: return "<=?";
    default: return "=?";
  }
}

// "(a=? AND b>? AND b<?)": the comparisons a seek stands for, each on its key column (the two bounds of a
// range both on the last); `column` names key entry i.
template <class ColumnName>
std::string constraints_text(const SeekDef& def, ColumnName column) {
  // With key columns a and b and the operators =, > and <, the index i runs 0, 1, 2 but is capped
  // at 1, giving "(a=? AND b>? AND b<?)". Without operators the text stays empty, with no
  // parentheses.
  std::string out;
  for (std::size_t i = 0; i < def.constraint_ops.size(); ++i) {
    out += (i ? " AND " : "(") + column(std::min(i, def.key.size() - 1)) + comparison_text(def.constraint_ops[i]);
  }
  return out.empty() ? out : out + ")";
}

// "SEARCH x USING INDEX i (a=?)", "SEARCH x USING PRIMARY KEY (a=?)" (a WITHOUT ROWID table's own key)
// or "SEARCH x USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)" with a verb.
std::string search_text(const std::string& verb, const JoinedTable& t) {
  auto* s = std::get_if<AccessOperation::Seek>(&t.op.v);
  // The seek's own index comes first, then the key index of the table. If neither exists, or the
  // operation is not a Seek, key is null and the text below speaks of the rowid.
  const std::shared_ptr<Index> key = s ? (s->index ? s->index : table_key_index(t.table)) : nullptr;
  if (key) {
    const auto& columns = key->columns;
    auto name = [&](std::size_t i) { return i < columns.size() ? columns[i].name : std::string("?"); };
    const std::string bounds = constraints_text(s->seek_def, name);
    const std::string how = s->index ? " USING INDEX " + s->index->name : std::string(" USING PRIMARY KEY");
    return verb + t.identifier + how + (bounds.empty() ? "" : " " + bounds);
  }
  const std::string bounds = s ? constraints_text(s->seek_def, [](std::size_t) { return std::string("rowid"); })
                               : std::string("(rowid=?)");
  return verb + t.identifier + " USING INTEGER PRIMARY KEY " + bounds;
}

// The tables in the order their loops nest (the optimizer's join order; the FROM order before it ran).
bool write_tables(Writer& w, const TableReferences& refs, const std::vector<JoinOrderMember>& join_order,
                  const char* first_scan_verb) {
  const auto& tables = refs.joined_tables;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // The join order is used only when it has an entry for each table and the entry is in range;
    // otherwise position i means the FROM order. With join_order {2, 0, 1}, the third table of the
    // FROM clause is printed first.
    const bool ordered = join_order.size() == tables.size() && join_order[i].original_idx < tables.size();
    const std::size_t at = ordered ? join_order[i].original_idx : i;
    const JoinedTable& t = tables[at];
    std::string text;
    // The caller's verb applies only to a scan in first place; later scans say SCAN, and other
    // operations say SEARCH.
    if (t.op.is_scan()) text = std::string(i == 0 ? first_scan_verb : "SCAN ") + scan_name(t);
    else text = search_text("SEARCH ", t);
    if (!w.line(prefix(i, tables.size()) + text)) return false;
  }
  return true;
}

bool write_select(Writer& w, const SelectPlan& p) {
  return w.line("QUERY PLAN") && write_tables(w, p.table_references, p.join_order, "SCAN ");
}

bool write_order_by(Writer& w, const std::vector<OrderByItem>& items) {
  if (!w.line("ORDER BY:")) return false;
  for (auto& i : items) {
    if (!w.line(std::string("  - ") + i.expr.display() + " " + parser::sort_direction_text(i.direction))) return false;
  }
  return true;
}

}  // namespace

bool explain_query_plan(const Plan& plan, std::ostream& out) {
  Writer w{out};
  if (auto* s = plan.select()) return write_select(w, *s);
  if (auto* c = plan.compound()) {
    // Each arm prints its own QUERY PLAN heading and tables, followed by the operator that joins
    // it to the next arm. The last arm has no operator after it and is therefore kept apart as
    // right_most.
    for (auto& [arm, op] : c->left) {
      if (!write_select(w, arm) || !w.line(parser::compound_operator_text(op))) return false;
    }
    if (!write_select(w, c->right_most)) return false;
    if (c->limit && !w.line("LIMIT: " + std::to_string(*c->limit))) return false;
    if (c->offset && !w.line("OFFSET: " + std::to_string(*c->offset))) return false;
    if (c->order_by && !write_order_by(w, *c->order_by)) return false;
    return true;
  }
  if (auto* d = std::get_if<DeletePlan>(&plan.v)) {
    if (!w.line("QUERY PLAN")) return false;
    // A DELETE shows just its first table, always as a last branch; with no tables the heading
    // stands alone.
    if (d->table_references.joined_tables.empty()) return true;
    const JoinedTable& t = d->table_references.joined_tables.front();
    if (t.op.is_scan()) return w.line("`--DELETE FROM " + scan_name(t));
    return w.line("`--" + search_text("DELETE FROM ", t));
  }
  // The other kinds have returned by now, so the plan must hold an UpdatePlan: std::get throws for
  // anything else. The empty join order passed below makes the tables follow the FROM order.
  auto& u = std::get<UpdatePlan>(plan.v);
  if (!w.line("QUERY PLAN") || !write_tables(w, u.table_references, {}, "UPDATE ")) return false;
  if (u.order_by && !write_order_by(w, *u.order_by)) return false;
  if (u.limit && !w.line("LIMIT: " + std::to_string(*u.limit))) return false;
  if (u.returning) {
    if (!w.line("RETURNING:")) return false;
    for (auto& c : *u.returning) {
      if (!w.line("  - " + c.expr.display())) return false;
    }
  }
  return true;
}

std::string explain_query_plan_text(const Plan& plan) {
  std::ostringstream out;
  explain_query_plan(plan, out);
  return out.str();
}

}  // namespace quorl::core
