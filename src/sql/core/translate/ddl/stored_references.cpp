#include "sql/core/translate/ddl/stored_references.hpp"

#include <algorithm>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/order_by_terms.hpp"

namespace quorl::core {

namespace {

using meridra::common::Unit;
using parser::Expr;

// One source of a query's names: a FROM item or a write's target.
struct Source {
  std::string exposed;  // the name a qualifier reaches it by, normalised; empty for a subquery without alias
  bool table = false;   // the item names the table
  bool aliased = false;  // reached by another name than the table's own
  bool qualified_only = false;  // an upsert's excluded row: unqualified names never reach it
  std::optional<std::vector<std::string>> columns;  // normalised; none where they cannot be told
};

struct Scope {
  std::vector<Source> sources;
  std::vector<std::string> aliases;  // the result columns' aliases, normalised
  bool opaque = false;               // names here are result columns (a compound's ORDER BY)
};

struct CteName {
  std::string name;
  std::optional<std::vector<std::string>> columns;
};

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The names a SELECT gives its columns (its first arm's), none where a * leaves them unknown. An
// expression's column is named by its text, which no single name equals.
std::optional<std::vector<std::string>> derived_columns(const parser::Select& select) {
  const parser::SelectCore& core = select.body.select;
  std::vector<std::string> out;
  if (auto* rows = std::get_if<std::vector<parser::ExprList>>(&core.v)) {
    const std::size_t count = rows->empty() ? 0 : rows->front().size();
    for (std::size_t i = 0; i < count; ++i) out.push_back("column" + std::to_string(i + 1));
    return out;
  }
  for (const parser::SelectColumn& column : std::get<std::unique_ptr<parser::SelectInner>>(core.v)->columns) {
    auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&column.v);
    if (!e) return std::nullopt;
    if (e->alias) out.push_back(normalize_ident(e->alias->name.text));
    else if (auto* id = std::get_if<Expr::Id>(&e->expr.v)) out.push_back(normalize_ident(id->id.text));
    else if (auto* q = std::get_if<Expr::Qualified>(&e->expr.v)) out.push_back(normalize_ident(q->column.text));
    else if (auto* d = std::get_if<Expr::DoublyQualified>(&e->expr.v)) out.push_back(normalize_ident(d->column.text));
    else out.emplace_back();
  }
  return out;
}

class Walk {
 public:
  Walk(const ReferenceWalkSetup& setup, FoundReferences& found) : setup_(setup), found_(found) {}

  EngineStatus select(parser::Select& s) {
    const bool with = s.with.has_value();
    if (with) {
      ctes_.emplace_back();
      for (parser::CommonTableExpr& cte : s.with->ctes) {
        CteName name{normalize_ident(cte.tbl_name.text), std::nullopt};
        found_.other_sources.push_back(name.name);
        if (cte.columns) name.columns = collect_unquoted_names(*cte.columns);
        else if (cte.select) name.columns = derived_columns(*cte.select);
        // A common table expression's body sees the ones before it (and itself, when recursive).
        if (s.with->recursive) ctes_.back().push_back(name);
        if (cte.select) MERIDRA_CHECK(select(*cte.select));
        if (!s.with->recursive) ctes_.back().push_back(std::move(name));
      }
    }
    const bool compound = s.body.compounds && !s.body.compounds->empty();
    MERIDRA_CHECK(core(s.body.select, compound ? nullptr : &s.order_by));
    if (compound) {
      for (parser::CompoundSelect& arm : *s.body.compounds) MERIDRA_CHECK(core(arm.select, nullptr));
      if (s.order_by) MERIDRA_CHECK(opaque_terms(*s.order_by));
    }
    if (s.limit) {
      MERIDRA_CHECK(expr(s.limit->expr, false));
      if (s.limit->offset) MERIDRA_CHECK(expr(*s.limit->offset, false));
    }
    if (with) ctes_.pop_back();
    return Unit{};
  }

  EngineStatus expr(Expr& e, bool aliases) {
    return visit_expr_mut(e, [&](Expr& node) -> EngineResult<WalkControl> {
      if (auto* q = std::get_if<Expr::Qualified>(&node.v)) qualified(q->table, &q->column);
      if (auto* d = std::get_if<Expr::DoublyQualified>(&node.v)) doubly_qualified(*d);
      if (auto* id = std::get_if<Expr::Id>(&node.v)) unqualified(id->id.text, aliases);
      if (auto* in = std::get_if<Expr::InTable>(&node.v)) (void)named_source(in->rhs, &in->rhs.name.text, nullptr);
      parser::Select* inner = nullptr;
      if (auto* ex = std::get_if<Expr::Exists>(&node.v)) inner = ex->select.get();
      if (auto* in = std::get_if<Expr::InSelect>(&node.v)) inner = in->rhs.get();
      if (auto* sub = std::get_if<Expr::Subquery>(&node.v)) inner = sub->select.get();
      if (inner) MERIDRA_CHECK(select(*inner));
      return WalkControl::Continue;
    });
  }

  EngineStatus command(parser::TriggerCommand& c) {
    if (auto* update = std::get_if<std::unique_ptr<parser::TriggerCommand::Update>>(&c.v)) {
      parser::TriggerCommand::Update& u = **update;
      scopes_.emplace_back();
      const bool table = push_target(u.tbl_name);
      if (u.from) MERIDRA_CHECK(from(*u.from));
      for (parser::SetClause& set : u.sets) {
        if (table) column_list(set.col_names);
        MERIDRA_CHECK(expr(set.expr, false));
      }
      if (u.where_clause) MERIDRA_CHECK(expr(*u.where_clause, false));
      scopes_.pop_back();
      return Unit{};
    }
    if (auto* insert = std::get_if<std::unique_ptr<parser::TriggerCommand::Insert>>(&c.v)) {
      parser::TriggerCommand::Insert& i = **insert;
      // The rows an INSERT reads do not see the table it writes.
      if (i.select) MERIDRA_CHECK(select(*i.select));
      scopes_.emplace_back();
      const bool table = push_target(i.tbl_name);
      Source excluded = scopes_.back().sources.back();
      excluded.exposed = "excluded";
      excluded.aliased = true;
      excluded.qualified_only = true;
      scopes_.back().sources.push_back(std::move(excluded));
      // An upsert reads the proposed row as excluded: the target renamed so would be read as that row.
      if (i.upsert) found_.other_sources.push_back("excluded");
      if (table && i.col_names) column_list(*i.col_names);
      for (parser::Upsert* clause = i.upsert.get(); clause; clause = clause->next.get()) {
        if (clause->index) {
          MERIDRA_CHECK(terms(clause->index->targets, false));
          if (clause->index->where_clause) MERIDRA_CHECK(expr(*clause->index->where_clause, false));
        }
        if (!clause->do_clause) continue;
        for (parser::SetClause& set : clause->do_clause->sets) {
          if (table) column_list(set.col_names);
          MERIDRA_CHECK(expr(set.expr, false));
        }
        if (clause->do_clause->where_clause) MERIDRA_CHECK(expr(*clause->do_clause->where_clause, false));
      }
      if (i.returning) MERIDRA_CHECK(columns(*i.returning));
      scopes_.pop_back();
      return Unit{};
    }
    if (auto* del = std::get_if<std::unique_ptr<parser::TriggerCommand::Delete>>(&c.v)) {
      scopes_.emplace_back();
      (void)push_target((*del)->tbl_name);
      if ((*del)->where_clause) MERIDRA_CHECK(expr(*(*del)->where_clause, false));
      scopes_.pop_back();
      return Unit{};
    }
    auto& chosen = std::get<parser::TriggerCommand::SelectCmd>(c.v);
    return chosen.select ? select(*chosen.select) : EngineStatus(Unit{});
  }

 private:
  const CteName* find_cte(const std::string& name) const {
    for (auto frame = ctes_.rbegin(); frame != ctes_.rend(); ++frame) {
      for (const CteName& cte : *frame) {
        if (cte.name == name) return &cte;
      }
    }
    return nullptr;
  }

  // The innermost source a qualifier reaches.
  const Source* find_source(const std::string& exposed) const {
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      for (const Source& source : scope->sources) {
        if (!source.exposed.empty() && source.exposed == exposed) return &source;
      }
    }
    return nullptr;
  }

  bool table_in_reach() const {
    for (const Scope& scope : scopes_) {
      for (const Source& source : scope.sources) {
        if (source.table) return true;
      }
    }
    return false;
  }

  // The source a table name makes (`token` is its name as written, `hint` its INDEXED BY), noting the
  // references it makes.
  Source named_source(const parser::QualifiedName& name, std::string* token, std::optional<parser::IndexHint>* hint,
                      const std::optional<parser::Alias>& alias = std::nullopt) {
    const std::string key = normalize_ident(name.name.text);
    Source s;
    s.exposed = alias ? normalize_ident(alias->name.text) : key;
    s.aliased = alias.has_value();
    if (alias) found_.other_sources.push_back(s.exposed);
    if (const CteName* cte = name.db_name ? nullptr : find_cte(key)) {
      s.columns = cte->columns;
      return s;
    }
    s.table = setup_.names_table(name);
    if (!setup_.column.empty()) s.columns = setup_.columns_of(name);
    if (!s.table) {
      found_.other_sources.push_back(key);
      return s;
    }
    found_.table_names.push_back(token);
    found_.unqualified_table_name = found_.unqualified_table_name || !name.db_name;
    if (hint && *hint && (*hint)->kind == parser::IndexHint::Kind::IndexedBy) {
      found_.index_hints.push_back(&(*hint)->name.text);
    }
    return s;
  }

  // A write's target as the first source of the current scope; whether it is the table.
  bool push_target(parser::Name& name) {
    scopes_.back().sources.push_back(named_source(parser::QualifiedName::single(name), &name.text, nullptr));
    return scopes_.back().sources.back().table;
  }

  EngineStatus core(parser::SelectCore& c, std::optional<std::vector<parser::SortedColumn>>* order_by) {
    if (auto* rows = std::get_if<std::vector<parser::ExprList>>(&c.v)) {
      for (parser::ExprList& row : *rows) MERIDRA_CHECK(list(row, false));
      return order_by && *order_by ? opaque_terms(**order_by) : EngineStatus(Unit{});
    }
    parser::SelectInner& in = *std::get<std::unique_ptr<parser::SelectInner>>(c.v);
    scopes_.emplace_back();
    if (in.from) MERIDRA_CHECK(from(*in.from));
    for (const parser::SelectColumn& column : in.columns) {
      auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&column.v);
      if (e && e->alias) scopes_.back().aliases.push_back(normalize_ident(e->alias->name.text));
    }
    MERIDRA_CHECK(columns(in.columns));
    if (in.where_clause) MERIDRA_CHECK(expr(*in.where_clause, true));
    if (in.group_by) {
      MERIDRA_CHECK(list(in.group_by->exprs, true));
      if (in.group_by->having) MERIDRA_CHECK(expr(*in.group_by->having, true));
    }
    if (in.window_clause) {
      for (parser::WindowDef& def : *in.window_clause) MERIDRA_CHECK(window(def.window));
    }
    if (order_by && *order_by) MERIDRA_CHECK(sort_terms(**order_by));
    scopes_.pop_back();
    return Unit{};
  }

  EngineStatus columns(std::vector<parser::SelectColumn>& list) {
    for (parser::SelectColumn& column : list) {
      if (auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&column.v)) MERIDRA_CHECK(expr(e->expr, false));
      if (auto* star = std::get_if<parser::SelectColumn::TableStar>(&column.v)) qualified(star->table, nullptr);
    }
    return Unit{};
  }

  EngineStatus window(parser::Window& w) {
    if (w.partition_by) MERIDRA_CHECK(list(*w.partition_by, true));
    if (w.order_by) MERIDRA_CHECK(terms(*w.order_by, true));
    if (w.frame_clause) {
      if (w.frame_clause->start.expr) MERIDRA_CHECK(expr(*w.frame_clause->start.expr, false));
      if (w.frame_clause->end && w.frame_clause->end->expr) MERIDRA_CHECK(expr(*w.frame_clause->end->expr, false));
    }
    return Unit{};
  }

  EngineStatus list(parser::ExprList& exprs, bool aliases) {
    for (Expr& e : exprs) MERIDRA_CHECK(expr(e, aliases));
    return Unit{};
  }

  EngineStatus terms(std::vector<parser::SortedColumn>& sorted, bool aliases) {
    for (parser::SortedColumn& term : sorted) MERIDRA_CHECK(expr(term.expr, aliases));
    return Unit{};
  }

  // A simple SELECT's ORDER BY: a term written as a result column's alias names that column, which the
  // walk reads where it is written; any other term reads names as the WHERE clause does.
  EngineStatus sort_terms(std::vector<parser::SortedColumn>& sorted) {
    for (parser::SortedColumn& term : sorted) {
      const Expr* bare = bare_sort_name(term.expr);
      if (bare && contains(scopes_.back().aliases, normalize_ident(bare->as<Expr::Id>().id.text))) continue;
      MERIDRA_CHECK(expr(term.expr, true));
    }
    return Unit{};
  }

  // A compound's ORDER BY names its result columns, whichever arm's source they come from.
  EngineStatus opaque_terms(std::vector<parser::SortedColumn>& sorted) {
    scopes_.push_back(Scope{{}, {}, true});
    MERIDRA_CHECK(terms(sorted, false));
    scopes_.pop_back();
    return Unit{};
  }

  EngineStatus from(parser::FromClause& f) {
    if (f.select) MERIDRA_CHECK(source(*f.select));
    if (!f.joins) return Unit{};
    for (parser::JoinedSelectTable& join : *f.joins) {
      MERIDRA_CHECK(source(join.table));
      // A NATURAL join or a USING list with the table pairs columns by name: a renamed or dropped column
      // would pair otherwise, or not at all. A NATURAL join pairs the column only where another source
      // of the join has a column of its name (or of the new name), or where that cannot be told.
      bool pairs_column = join.op.type && join.op.type->has(parser::JoinType::NATURAL) && other_source_may_pair();
      if (join.constraint) {
        if (auto* on = std::get_if<Expr>(&join.constraint->v)) MERIDRA_CHECK(expr(*on, false));
        if (auto* names = std::get_if<parser::DistinctNames>(&join.constraint->v)) {
          for (const parser::Name& name : *names) {
            pairs_column = pairs_column || normalize_ident(name.text) == setup_.column;
          }
        }
      }
      if (pairs_column && !setup_.column.empty() && scope_has_table(scopes_.back())) found_.uncertain = true;
    }
    return Unit{};
  }

  // Whether a source of the current scope other than the table has a column of the looked-for name or of
  // the new one, or columns that cannot be told.
  bool other_source_may_pair() const {
    for (const Source& source : scopes_.back().sources) {
      if (source.table) continue;
      if (!source.columns || contains(*source.columns, setup_.column) ||
          (!setup_.new_column.empty() && contains(*source.columns, setup_.new_column))) {
        return true;
      }
    }
    return false;
  }

  static bool scope_has_table(const Scope& scope) {
    return std::any_of(scope.sources.begin(), scope.sources.end(), [](const Source& s) { return s.table; });
  }

  EngineStatus source(parser::TableSource& item) {
    if (auto* table = std::get_if<parser::TableSource::Table>(&item.v)) {
      scopes_.back().sources.push_back(named_source(table->name, &table->name.name.text, &table->hint, table->alias));
      return Unit{};
    }
    if (auto* call = std::get_if<parser::TableSource::TableCall>(&item.v)) {
      if (call->args) MERIDRA_CHECK(list(*call->args, false));
      Source s;
      s.exposed = normalize_ident(call->alias ? call->alias->name.text : call->name.name.text);
      if (call->alias) found_.other_sources.push_back(s.exposed);
      scopes_.back().sources.push_back(std::move(s));
      return Unit{};
    }
    if (auto* sub = std::get_if<parser::TableSource::SubSelect>(&item.v)) {
      // A subquery of the FROM clause sees the enclosing queries, not the items beside it.
      Scope beside = std::move(scopes_.back());
      scopes_.pop_back();
      EngineStatus walked = sub->select ? select(*sub->select) : EngineStatus(Unit{});
      scopes_.push_back(std::move(beside));
      MERIDRA_CHECK(std::move(walked));
      Source s;
      if (sub->alias) {
        s.exposed = normalize_ident(sub->alias->name.text);
        found_.other_sources.push_back(s.exposed);
      }
      if (sub->select) s.columns = derived_columns(*sub->select);
      scopes_.back().sources.push_back(std::move(s));
      return Unit{};
    }
    auto& nested = std::get<parser::TableSource::Sub>(item.v);
    return nested.from ? from(*nested.from) : EngineStatus(Unit{});
  }

  void qualified(parser::Name& table, parser::Name* column) {
    const Source* source = find_source(normalize_ident(table.text));
    if (!source || !source->table) return;
    if (!source->aliased) found_.qualifiers.push_back(&table.text);
    if (column && !setup_.column.empty() && normalize_ident(column->text) == setup_.column) {
      found_.columns.push_back(&column->text);
    }
  }

  void doubly_qualified(Expr::DoublyQualified& d) {
    if (!setup_.names_table(parser::QualifiedName{d.schema, d.table, std::nullopt})) return;
    found_.qualifiers.push_back(&d.table.text);
    if (!setup_.column.empty() && normalize_ident(d.column.text) == setup_.column) {
      found_.columns.push_back(&d.column.text);
    }
  }

  // An unqualified name is the column of the innermost query that has a column of that name, when one
  // source alone there has it. A name of the column's new name reads another source's column, which the
  // rename must leave it: it is uncertain where the table would have that name first (in the query that
  // reads it, or in one further in), or where the walk cannot tell.
  void unqualified(std::string& name, bool aliases) {
    if (setup_.column.empty() || !table_in_reach()) return;
    const std::string key = normalize_ident(name);
    const bool new_name = !setup_.new_column.empty() && key == setup_.new_column && key != setup_.column;
    if (key != setup_.column && !new_name) return;
    for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
      const bool innermost = scope == scopes_.rbegin();
      if (scope->opaque) {
        found_.uncertain = true;
        return;
      }
      const bool alias = aliases && innermost && contains(scope->aliases, key);
      const Source* match = nullptr;
      std::size_t count = 0;
      bool has_table = false;
      for (const Source& source : scope->sources) {
        if (source.qualified_only) continue;
        if (!source.columns) {
          found_.uncertain = true;
          return;
        }
        has_table = has_table || source.table;
        if (contains(*source.columns, key)) {
          ++count;
          match = &source;
        }
      }
      // A column of this query's sources comes before a result column's alias of its name (in WHERE,
      // GROUP BY, HAVING and a sort expression). Where none has it, the alias and the enclosing queries'
      // columns compete; a new name would take the place of the alias.
      if (alias && (count == 0 || new_name)) {
        found_.uncertain = true;
        return;
      }
      if (new_name) {
        if (has_table) {
          found_.uncertain = true;
          return;
        }
        if (count > 0) return;
        continue;
      }
      if (count == 1 && match->table) found_.columns.push_back(&name);
      if (count > 0) return;
    }
    // A new name that nothing has yet would read the table's column.
    if (new_name) found_.uncertain = true;
  }

  void column_list(parser::DistinctNames& names) {
    if (setup_.column.empty()) return;
    for (const parser::Name& name : names) {
      if (normalize_ident(name.text) != setup_.column) continue;
      found_.column_lists.push_back(&names);
      return;
    }
  }

  const ReferenceWalkSetup& setup_;
  FoundReferences& found_;
  std::vector<Scope> scopes_;
  std::vector<std::vector<CteName>> ctes_;
};

}  // namespace

EngineResult<FoundReferences> find_view_references(parser::ParsedStatement::CreateView& view,
                                                   const ReferenceWalkSetup& setup) {
  FoundReferences found;
  Walk walk(setup, found);
  if (view.select) MERIDRA_CHECK(walk.select(*view.select));
  return found;
}

EngineResult<FoundReferences> find_trigger_references(parser::ParsedStatement::CreateTrigger& trigger,
                                                      const ReferenceWalkSetup& setup) {
  FoundReferences found;
  Walk walk(setup, found);
  if (trigger.when_clause) MERIDRA_CHECK(walk.expr(*trigger.when_clause, false));
  for (parser::TriggerCommand& command : trigger.commands) MERIDRA_CHECK(walk.command(command));
  return found;
}

parser::DistinctNames renamed_names(const parser::DistinctNames& names, const std::string& from,
                                    const parser::Name& to) {
  std::optional<parser::DistinctNames> out;
  for (const parser::Name& name : names) {
    const parser::Name kept = normalize_ident(name.text) == from ? to : name;
    // A list naming both the old and the new name keeps the one.
    if (!out) out = parser::DistinctNames::single(kept);
    else (void)out->insert(kept);
  }
  return out ? std::move(*out) : names;
}

}  // namespace quorl::core
