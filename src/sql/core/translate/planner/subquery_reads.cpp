#include "sql/core/translate/planner/subquery_reads.hpp"

#include <string>
#include <vector>

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/planner/binding.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
using parser::Select;
using parser::TableSource;

bool declares(const std::vector<Column>& columns, bool has_rowid, std::string_view name) {
  for (const Column& c : columns) {
    if (c.name && equals_ignore_ascii_case(*c.name, name)) return true;
  }
  return has_rowid && is_rowid_name(name);
}

// A FROM item of a subquery: the identifier it is known by, and its columns when known (a schema table
// or view with declared columns); a CTE, a FROM-clause subquery or a table-valued function is opaque.
struct FromItem {
  std::string identifier;
  std::shared_ptr<const Table> table;
};

struct Scope {
  std::vector<FromItem> items;
  std::vector<std::string> ctes;  // names of the WITH clause of this SELECT
};

struct ReadFinder {
  const TableReferences& refs;
  const Schema& schema;
  TableBitSet read;
  std::vector<Scope> scopes;  // the subqueries entered, innermost last

  void mark_joined(auto&& matches) {
    for (std::size_t q = 0; q < refs.joined_tables.size() && TableBitSet::table_position_fits(q); ++q) {
      if (matches(refs.joined_tables[q])) read.add_table(q);
    }
  }

  void bare(std::string_view written) {
    if (equals_ignore_ascii_case(written, "true") || equals_ignore_ascii_case(written, "false")) return;
    const std::string name = normalize_ident(written);
    for (const Scope& s : scopes) {
      for (const FromItem& i : s.items) {
        const bool known = i.table && !i.table->column_list().empty();
        if (known && declares(i.table->column_list(), table_has_rowid(*i.table), name)) return;
      }
    }
    mark_joined([&](const JoinedTable& t) { return declares(t.table.column_list(), table_has_rowid(t.table), name); });
  }

  void qualified(std::string_view written_table) {
    const std::string name = normalize_ident(written_table);
    for (const Scope& s : scopes) {
      for (const FromItem& i : s.items) {
        if (i.identifier == name) return;
      }
    }
    mark_joined([&](const JoinedTable& t) { return t.identifier == name; });
  }

  bool is_cte(const std::string& name) const {
    for (const Scope& s : scopes) {
      for (const std::string& c : s.ctes) {
        if (c == name) return true;
      }
    }
    return false;
  }

  EngineStatus expr(const Expr& e) {
    return visit_expr(e, [&](const Expr& n) -> EngineStatus {
      if (auto* id = std::get_if<Expr::Id>(&n.v)) {
        if (!scopes.empty()) bare(id->id.text);
      } else if (auto* q = std::get_if<Expr::Qualified>(&n.v)) {
        if (!scopes.empty()) qualified(q->table.text);
      } else if (auto* d = std::get_if<Expr::DoublyQualified>(&n.v)) {
        if (!scopes.empty()) qualified(d->table.text);
      } else if (auto* x = std::get_if<Expr::Exists>(&n.v)) {
        return select(*x->select);
      } else if (auto* in = std::get_if<Expr::InSelect>(&n.v)) {
        return select(*in->rhs);
      } else if (auto* s = std::get_if<Expr::Subquery>(&n.v)) {
        return select(*s->select);
      }
      return Unit{};
    });
  }

  EngineStatus exprs(const parser::ExprList& l) {
    for (const Expr& e : l) MERIDRA_CHECK(expr(e));
    return Unit{};
  }

  EngineStatus box(const parser::ExprBox& e) { return e ? expr(*e) : EngineStatus{Unit{}}; }

  // The FROM items of one SELECT core, added to `scope`; the items themselves are kept for the walk of
  // the expressions inside them.
  void collect(const TableSource& source, Scope& scope, std::vector<const TableSource*>& sources) {
    sources.push_back(&source);
    std::visit(
        [&](const auto& item) {
          using T = std::decay_t<decltype(item)>;
          if constexpr (std::is_same_v<T, TableSource::Table>) {
            const std::string name = normalize_ident(item.name.name.text);
            std::shared_ptr<const Table> table;
            if (!is_cte(name)) {
              std::optional<std::string_view> db;
              if (item.name.db_name) db = item.name.db_name->text;
              table = schema.get_table_in_database(db, item.name.name.text);
            }
            scope.items.push_back(
                FromItem{item.alias ? normalize_ident(item.alias->name.text) : name, std::move(table)});
          } else if constexpr (std::is_same_v<T, TableSource::TableCall>) {
            scope.items.push_back(
                FromItem{normalize_ident(item.alias ? item.alias->name.text : item.name.name.text), nullptr});
          } else if constexpr (std::is_same_v<T, TableSource::SubSelect>) {
            scope.items.push_back(
                FromItem{item.alias ? normalize_ident(item.alias->name.text) : std::string(), nullptr});
          } else {
            if (item.alias) scope.items.push_back(FromItem{normalize_ident(item.alias->name.text), nullptr});
            if (item.from) from(*item.from, scope, sources);
          }
        },
        source.v);
  }

  void from(const parser::FromClause& f, Scope& scope, std::vector<const TableSource*>& sources) {
    if (f.select) collect(*f.select, scope, sources);
    if (f.joins) {
      for (const auto& j : *f.joins) collect(j.table, scope, sources);
    }
  }

  // The FROM-clause subqueries and table-valued function arguments of a core: they do not see the
  // core's own FROM items, so they are walked before those items are in scope.
  EngineStatus item_expressions(const std::vector<const TableSource*>& sources) {
    for (const TableSource* s : sources) {
      if (auto* call = std::get_if<TableSource::TableCall>(&s->v); call && call->args)
        MERIDRA_CHECK(exprs(*call->args));
      if (auto* sub = std::get_if<TableSource::SubSelect>(&s->v); sub && sub->select)
        MERIDRA_CHECK(select(*sub->select));
    }
    return Unit{};
  }

  EngineStatus on_clauses(const parser::FromClause& f) {
    if (f.joins) {
      for (const auto& j : *f.joins) {
        if (j.constraint && j.constraint->is_on()) MERIDRA_CHECK(expr(std::get<Expr>(j.constraint->v)));
      }
    }
    return Unit{};
  }

  EngineStatus core(const parser::SelectCore& c) {
    if (auto* rows = std::get_if<std::vector<parser::ExprList>>(&c.v)) {
      for (const auto& row : *rows) MERIDRA_CHECK(exprs(row));
      return Unit{};
    }
    // Each core of a compound has a scope of its own: one arm's FROM items hide no name of another.
    const parser::SelectInner& inner = *std::get<std::unique_ptr<parser::SelectInner>>(c.v);
    Scope own;
    std::vector<const TableSource*> sources;
    if (inner.from) from(*inner.from, own, sources);
    MERIDRA_CHECK(item_expressions(sources));
    scopes.push_back(std::move(own));
    if (inner.from) MERIDRA_CHECK(on_clauses(*inner.from));
    for (const auto& col : inner.columns) {
      if (auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&col.v)) MERIDRA_CHECK(expr(e->expr));
    }
    MERIDRA_CHECK(box(inner.where_clause));
    if (inner.group_by) {
      MERIDRA_CHECK(exprs(inner.group_by->exprs));
      MERIDRA_CHECK(box(inner.group_by->having));
    }
    if (inner.window_clause) {
      for (const auto& w : *inner.window_clause) MERIDRA_CHECK(window(w.window));
    }
    scopes.pop_back();
    return Unit{};
  }

  EngineStatus window(const parser::Window& w) {
    if (w.partition_by) MERIDRA_CHECK(exprs(*w.partition_by));
    if (w.order_by) {
      for (const auto& o : *w.order_by) MERIDRA_CHECK(expr(o.expr));
    }
    if (w.frame_clause) {
      MERIDRA_CHECK(box(w.frame_clause->start.expr));
      if (w.frame_clause->end) MERIDRA_CHECK(box(w.frame_clause->end->expr));
    }
    return Unit{};
  }

  EngineStatus select(const Select& s) {
    // Subqueries nest no deeper than expressions do; the bound keeps the walk's recursion finite.
    if (scopes.size() > kMaxExprDepth) return Err{expr_too_deep_error()};
    scopes.emplace_back();
    if (s.with) {
      for (const auto& cte : s.with->ctes) scopes.back().ctes.push_back(normalize_ident(cte.tbl_name.text));
      for (const auto& cte : s.with->ctes) {
        if (cte.select) MERIDRA_CHECK(select(*cte.select));
      }
    }
    MERIDRA_CHECK(core(s.body.select));
    if (s.body.compounds) {
      for (const auto& arm : *s.body.compounds) MERIDRA_CHECK(core(arm.select));
    }
    // ORDER BY and LIMIT are walked outside the cores' scopes: a name there counts as a read whenever a
    // joined table declares it.
    if (s.order_by) {
      for (const auto& o : *s.order_by) MERIDRA_CHECK(expr(o.expr));
    }
    if (s.limit) {
      MERIDRA_CHECK(expr(s.limit->expr));
      MERIDRA_CHECK(box(s.limit->offset));
    }
    scopes.pop_back();
    return Unit{};
  }
};

}  // namespace

EngineResult<TableBitSet> tables_read_by_subqueries(const Expr& e, const TableReferences& refs, const Schema& schema) {
  ReadFinder finder{refs, schema, {}, {}};
  MERIDRA_CHECK(finder.expr(e));
  return finder.read;
}

}  // namespace quorl::core
