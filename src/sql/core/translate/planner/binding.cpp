#include "sql/core/translate/planner/binding.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;

// The first column of `columns` named `name` (ASCII case ignored); unnamed columns never match.
std::optional<std::size_t> find_column(const std::vector<Column>& columns, std::string_view name) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name && equals_ignore_ascii_case(*columns[i].name, name)) return i;
  }
  return std::nullopt;
}

Expr column_ref(TableReferenceId table, std::size_t position, const Column& column) {
  return Expr{Expr::Column{std::nullopt, table, position, column.is_rowid_alias}};
}

struct Match {
  TableReferenceId table;
  std::size_t position;
  bool rowid_alias;
};

const std::optional<parser::DistinctNames>& using_names_of(const OuterQueryReference& o) { return o.using_names; }

template <class T>
const T& entry_of(const T& t) {
  return t;
}
template <class T>
const T& entry_of(const T* t) {
  return *t;
}

// The single match of `name` among `tables`, none, or "Column {} is ambiguous". A column that a USING
// join merges into a left table's column is not a match of its own: the left table's column answers
// (were it missing, which planning rules out, the merged one would stand in).
template <class Tables>
EngineResult<std::optional<Match>> unique_match(const Tables& tables, std::string_view name, std::string_view written) {
  std::optional<Match> found;
  bool found_merged = false;
  for (auto& entry : tables) {
    const auto& t = entry_of(entry);
    auto pos = find_column(t.table.column_list(), name);
    if (!pos) continue;
    // One table under two names (an INSERT's target and its alias) is one match.
    if (found && found->table == t.internal_id) continue;
    const bool merged = merged_by_using(using_names_of(t), name);
    if (found) {
      if (merged) continue;
      if (!found_merged) return Err{EngineError::parse("Column " + std::string(written) + " is ambiguous")};
    }
    found = Match{t.internal_id, *pos, t.table.column_list()[*pos].is_rowid_alias};
    found_merged = merged;
  }
  return found;
}

// The match of `name` among the enclosing queries' tables: the nearest query that has the column answers,
// and only its tables can make the name ambiguous.
EngineResult<std::optional<Match>> nearest_outer_match(const std::vector<OuterQueryReference>& outer,
                                                       std::string_view name, std::string_view written) {
  std::optional<std::uint32_t> nearest;
  for (auto& o : outer) {
    if (find_column(o.table.column_list(), name) && (!nearest || o.level < *nearest)) nearest = o.level;
  }
  if (!nearest) return std::optional<Match>{};
  std::vector<const OuterQueryReference*> level;
  for (auto& o : outer) {
    if (o.level == *nearest) level.push_back(&o);
  }
  return unique_match(level, name, written);
}

struct Binder {
  BindingContext ctx;

  EngineResult<WalkControl> bind_id(Expr& e) {
    const std::string written = e.as<Expr::Id>().id.text;
    if (equals_ignore_ascii_case(written, "true") || equals_ignore_ascii_case(written, "false")) {
      return WalkControl::SkipChildren;
    }
    const std::string name = normalize_ident(written);
    auto& refs = ctx.refs;
    // A declared column comes first: a column named oid or _rowid_ hides that name of the rowid.
    MERIDRA_TRY(auto joined, unique_match(refs.joined_tables, name, written));
    std::optional<Match> match = joined;
    // A table without rowids (a subquery, a view, WITHOUT ROWID) has none to give.
    if (!match && !refs.joined_tables.empty() &&
        (refs.joined_tables.size() != 1 || table_has_rowid(refs.joined_tables.front().table))) {
      MERIDRA_TRY(auto rowid, resolve_rowid_alias_reference(name, refs.joined_tables.front().internal_id, refs));
      if (rowid) {
        e = std::move(*rowid);
        return WalkControl::SkipChildren;
      }
    }
    if (!match) {
      MERIDRA_TRY(auto outer, nearest_outer_match(refs.outer_query_refs, name, written));
      match = outer;
    }
    if (match) {
      MERIDRA_CHECK(refs.set_column_used(match->table, match->position));
      e = Expr{Expr::Column{std::nullopt, match->table, match->position, match->rowid_alias}};
      return WalkControl::SkipChildren;
    }
    if (ctx.result_columns) {
      for (auto& rc : *ctx.result_columns) {
        auto rc_name = result_column_name(rc, refs);
        if (rc_name && equals_ignore_ascii_case(*rc_name, name)) {
          e = parser::copy_expr(rc.expr);
          return WalkControl::SkipChildren;
        }
      }
    }
    return Err{EngineError::parse("Column " + written + " not found")};
  }

  // table.column against the joined tables, then the outer references.
  EngineResult<WalkControl> bind_qualified(Expr& e, const parser::Name& table, const parser::Name& column) {
    const std::string t = normalize_ident(table.text);
    auto& refs = ctx.refs;
    TableReferenceId id;
    const Table* found = nullptr;
    for (auto& j : refs.joined_tables) {
      if (j.identifier == t) {
        id = j.internal_id;
        found = &j.table;
        break;
      }
    }
    if (!found) {
      for (auto& o : refs.outer_query_refs) {
        if (o.identifier == t) {
          id = o.internal_id;
          found = &o.table;
          break;
        }
      }
    }
    if (!found) return Err{EngineError::parse("Table " + t + " not found")};
    const std::string c = normalize_ident(column.text);
    auto pos = find_column(found->column_list(), c);
    if (!pos && is_rowid_name(c) && table_has_rowid(*found)) {
      e = Expr{Expr::RowId{std::nullopt, id}};
      return WalkControl::SkipChildren;
    }
    if (!pos) return Err{EngineError::parse("Column " + c + " not found")};
    MERIDRA_CHECK(refs.set_column_used(id, *pos));
    e = column_ref(id, *pos, found->column_list()[*pos]);
    return WalkControl::SkipChildren;
  }

  EngineResult<WalkControl> operator()(Expr& e) {
    if (e.is<Expr::Id>()) return bind_id(e);
    if (auto* q = std::get_if<Expr::Qualified>(&e.v)) {
      parser::Name table = q->table, column = q->column;
      return bind_qualified(e, table, column);
    }
    if (auto* d = std::get_if<Expr::DoublyQualified>(&e.v)) {
      if (!ctx.schema.is_known_database(d->schema.text)) {
        return Err{EngineError::parse("unknown database " + d->schema.text)};
      }
      parser::Name table = d->table, column = d->column;
      return bind_qualified(e, table, column);
    }
    return WalkControl::Continue;
  }
};

}  // namespace

bool table_has_rowid(const Table& t) {
  if (t.virtual_table()) return true;
  auto bt = t.btree_table();
  return bt && bt->has_rowid;
}

EngineResult<std::optional<Expr>> resolve_rowid_alias_reference(std::string_view normalized_name,
                                                                 TableReferenceId first_table,
                                                                 const TableReferences& refs) {
  if (!is_rowid_name(normalized_name)) return std::optional<Expr>{};
  if (refs.joined_tables.size() != 1) return Err{EngineError::parse("ROWID is ambiguous")};
  return std::optional<Expr>{Expr{Expr::RowId{std::nullopt, first_table}}};
}

EngineStatus bind_column_references(Expr& e, BindingContext ctx) {
  return visit_expr_mut(e, Binder{ctx});
}

}  // namespace quorl::core
