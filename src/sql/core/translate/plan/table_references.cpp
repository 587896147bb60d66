/*
 * Answers questions about a plan's tables by following a TableReferenceId or a column position to
 * the schema entry behind it: names to show, declared types, key columns and index coverage. Most
 * results fall back to an empty or null value when the table or column is unknown, so callers must
 * be ready for that. new_from_clause_subquery goes the other way and turns a finished plan into a
 * table: it derives each column with result_column_name and column_type_for_expr, records the
 * nesting depth, and then takes ownership of the plan. check_subquery_nesting relies on that
 * recorded depth.
 */
#include "sql/core/translate/plan/table_references.hpp"

#include <algorithm>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

namespace {

// The first level that knows the id wins, so the order of the levels matters. Null levels are
// skipped.
const Table* find_in_levels(const std::vector<const TableReferences*>& levels, TableReferenceId id) {
  for (auto* level : levels) {
    if (!level) continue;
    if (auto* t = level->find_table(id)) return t;
  }
  return nullptr;
}

// A compound select takes its column names and types from its first arm. Null for a plan that is
// neither form.
const SelectPlan* columns_source(const Plan& plan) {
  if (auto* s = plan.select()) return s;
  if (auto* c = plan.compound()) return &c->first_arm();
  return nullptr;
}

// The type whose name gives the affinity: a column of a subquery that is not a plain column reference
// (a CAST, the rowid, a COLLATE ...) is declared so, and compares as its expression does inline.
ColumnType type_of_affinity(Affinity a) {
  switch (a) {
    case Affinity::Integer: return ColumnType::Integer;
    case Affinity::Text: return ColumnType::Text;
    case Affinity::Real: return ColumnType::Real;
    case Affinity::Numeric: return ColumnType::Numeric;
    case Affinity::Blob: break;
  }
  return ColumnType::Blob;
}

}  // namespace

std::string find_table_reference_by_internal_id(const std::vector<const TableReferences*>& levels,
                                                TableReferenceId id, std::size_t column) {
  const Table* t = find_in_levels(levels, id);
  if (!t) return {};
  const Column* c = t->get_column_at(column);
  if (!c || !c->name) return {};
  return *c->name;
}

// Each level is searched completely, joined tables and then outer references, before the next one
// is tried. An unknown id gives an empty string.
std::string PlanRenderContext::table_identifier(TableReferenceId id) const {
  for (auto* level : levels_) {
    if (!level) continue;
    if (auto* t = level->find_joined(id)) return t->identifier;
    for (auto& o : level->outer_query_refs) {
      if (o.internal_id == id) return o.identifier;
    }
  }
  return {};
}

std::string PlanRenderContext::column_name(TableReferenceId id, std::size_t column) const {
  return find_table_reference_by_internal_id(levels_, id, column);
}

const std::optional<parser::DistinctNames>& using_names_of(const JoinedTable& t) {
  // The result is a reference, so a table without join info needs an empty value that outlives the
  // call.
  static const std::optional<parser::DistinctNames> none;
  return t.join_info ? t.join_info->using_names : none;
}

bool merged_by_using(const std::optional<parser::DistinctNames>& using_names, std::string_view column_name) {
  if (!using_names) return false;
  return std::any_of(using_names->begin(), using_names->end(), [&](const parser::Name& n) {
    // Only the listed name is normalised here. The caller must pass column_name already
    // normalised, or a quoted name would not match.
    return equals_ignore_ascii_case(normalize_ident(n.text), column_name);
  });
}

std::optional<std::size_t> rowid_alias_column(const Table& table) {
  auto& cols = table.column_list();
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (cols[i].is_rowid_alias) return i;
  }
  return std::nullopt;
}

std::shared_ptr<Index> table_key_index(const Table& table) {
  const std::shared_ptr<BTreeTable> bt = table.btree_table();
  if (!bt || bt->has_rowid) return nullptr;
  return Index::without_rowid_primary_key(*bt);
}

// Zero for the same tables that get a null table_key_index, so the two results can be tested
// interchangeably.
std::size_t table_key_width(const Table& table) {
  const std::shared_ptr<BTreeTable> bt = table.btree_table();
  if (!bt || bt->has_rowid) return 0;
  return without_rowid_key_columns(*bt).size();
}

std::optional<std::string> result_column_name(const ResultSetColumn& column, const TableReferences& refs) {
  if (column.alias) return column.alias;
  if (auto* c = std::get_if<Expr::Column>(&column.expr.v)) {
    const Table* t = refs.find_table(c->table);
    if (!t) return std::nullopt;
    const Column* col = t->get_column_at(c->column);
    // An unnamed column gives no name even if the select list wrote one, because this test comes
    // before written_name is looked at.
    if (!col || !col->name) return std::nullopt;
    // As the select list writes it, else (a * of the table) as the table declares it.
    if (column.written_name) return column.written_name;
    return col->declared_name.empty() ? col->name : col->declared_name;
  }
  if (auto* r = std::get_if<Expr::RowId>(&column.expr.v)) {
    if (column.written_name) return column.written_name;
    const Table* t = refs.find_table(r->table);
    if (!t) return std::nullopt;
    // Only a primary key of one column can stand for the rowid. With id INTEGER PRIMARY KEY as
    // that alias, a rowid reference without an alias or written name is called id; with a
    // two-column key it is called rowid.
    if (auto bt = t->btree_table(); bt && bt->primary_key_columns.size() == 1) {
      auto found = bt->get_column(bt->primary_key_columns[0].first);
      if (found && found->second->is_rowid_alias && found->second->name) {
        return found->second->declared_name.empty() ? found->second->name : found->second->declared_name;
      }
    }
    return std::string("rowid");
  }
  return std::nullopt;
}

std::optional<std::pair<ColumnType, std::string>> column_type_for_expr(const Expr& e, const TableReferences& refs) {
  // Parentheses are peeled one pair at a time, so ((a)) has the type of a. A list such as (a, b)
  // is not a single column and gives none.
  if (auto* p = std::get_if<Expr::Parenthesized>(&e.v); p && p->exprs.size() == 1) {
    return column_type_for_expr(p->exprs.front(), refs);
  }
  auto* c = std::get_if<Expr::Column>(&e.v);
  if (!c) return std::nullopt;
  const Table* t = refs.find_table(c->table);
  if (!t) return std::nullopt;
  const Column* col = t->get_column_at(c->column);
  if (!col) return std::nullopt;
  return std::make_pair(col->ty, col->ty_str);
}

JoinedTable new_from_clause_subquery(std::string identifier, Plan plan, std::optional<JoinInfo> join_info,
                                     TableReferenceId id) {
  FromClauseSubquery sub;
  // A copy, since identifier itself is moved into the joined table at the end.
  sub.name = identifier;
  if (const SelectPlan* source = columns_source(plan)) {
    sub.columns.reserve(source->result_columns.size());
    for (auto& rc : source->result_columns) {
      Column col;
      col.name = result_column_name(rc, source->table_references);
      // A direct column keeps its declared type text. Any other expression gets a type made from
      // its affinity, and the text is that type's own name.
      if (auto type = column_type_for_expr(rc.expr, source->table_references)) {
        col.ty = type->first;
        col.ty_str = type->second;
      } else {
        col.ty = type_of_affinity(expr_comparison_affinity(rc.expr, &source->table_references));
        col.ty_str = column_type_name(col.ty);
      }
      // A column read through the subquery compares and sorts as the expression it stands for.
      const ExprCollation collation = result_column_expr_collation(plan, sub.columns.size());
      if (collation.kind != ExprCollation::Kind::None) col.collation = collation.collation;
      // Kept in step with columns: entry i tells whether column i has its collation from an
      // explicit COLLATE.
      sub.explicit_collations.push_back(collation.kind == ExprCollation::Kind::Explicit);
      // Must come after the collation lookup, which uses the current size of columns as the
      // position of this result column.
      sub.columns.push_back(std::move(col));
    }
  }
  // One level above the deepest subquery it reads (a CTE read in its FROM clause holds that CTE's plan).
  auto deepest = [&](const SelectPlan& p) {
    // The recorded depth of an inner subquery already includes all below it, so one level is
    // enough to look at. Reading subqueries of depth 1 and 3 raises this one to 2 and then to 4.
    for (const JoinedTable& t : p.table_references.joined_tables) {
      if (const FromClauseSubquery* inner = t.table.subquery()) sub.nesting = std::max(sub.nesting, inner->nesting + 1);
    }
  };
  if (const SelectPlan* s = plan.select()) deepest(*s);
  if (const CompoundSelectPlan* c = plan.compound()) {
    for (const auto& [arm, op] : c->left) deepest(arm);
    deepest(c->right_most);
  }
  // The move has to wait until here: source points into plan, and the columns, collations and
  // nesting are all read from it.
  sub.plan = std::make_shared<Plan>(std::move(plan));
  return JoinedTable{AccessOperation{AccessOperation::Scan{}}, Table::subquery(std::move(sub)), std::move(identifier),
                     id, std::move(join_info), ColumnUsedMask{}};
}

EngineStatus check_subquery_nesting(const JoinedTable& table) {
  const FromClauseSubquery* sub = table.table.subquery();
  // The limit itself is allowed: depth 1000 passes and 1001 is refused. A table that is not a
  // subquery passes.
  if (!sub || sub->nesting <= kMaxSubqueryNesting) return meridra::common::Unit{};
  return meridra::common::Err{EngineError::parse("too many levels of nested subqueries (at most " +
                                                 std::to_string(kMaxSubqueryNesting) + ")")};
}

bool index_is_covering(const JoinedTable& table, const Index& index) {
  auto bt = table.table.btree_table();
  if (!bt) return false;
  // With no recorded column there is nothing to prove coverage with, and when subqueries read the
  // table too the answer is likewise no.
  if (table.col_used_mask.empty() || table.read_by_subqueries) return false;
  ColumnUsedMask index_mask;
  for (auto& ic : index.columns) index_mask.set(ic.pos_in_table);
  // An index entry of a rowid table also holds the rowid, so the alias column counts as covered
  // though the index does not list it. For t(id INTEGER PRIMARY KEY, a, b) with an index on a, the
  // index mask becomes {0, 1}: a statement using id and a is covered, one using a and b is not.
  if (bt->has_rowid && bt->primary_key_columns.size() == 1) {
    auto found = bt->get_column(bt->primary_key_columns[0].first);
    if (found && found->second->is_rowid_alias) {
      // A table read only for its rowid is cheaper through the table itself.
      if (table.col_used_mask.is_only(found->first)) return false;
      index_mask.set(found->first);
    }
  }
  return table.col_used_mask.is_subset_of(index_mask);
}

bool reads_from_covering_index(const JoinedTable& table) {
  // A rowid lookup goes to the table's own B-tree, so no index is read. Other access paths without
  // an index fail the null test below.
  if (std::holds_alternative<AccessOperation::RowidEq>(table.op.v)) return false;
  const auto& index = table.op.index();
  return index && index_is_covering(table, *index);
}

}  // namespace quorl::core
