#include "sql/core/translate/planner/from_clause.hpp"

#include <set>
#include <string>

#include "sql/core/schema/database_qualifier.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/stored_text_names.hpp"
#include "sql/core/schema/view_trigger_entry.hpp"
#include "sql/core/translate/plan/declared_column_name.hpp"
#include "sql/core/translate/plan/plan_copy.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/ctes.hpp"
#include "sql/core/translate/planner/nested_select.hpp"
#include "sql/core/translate/planner/stored_text_binding.hpp"
#include "sql/core/translate/planner/where_limit.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
using parser::JoinType;
using parser::TableSource;

std::optional<std::string> alias_identifier(const std::optional<parser::Alias>& alias) {
  if (!alias) return std::nullopt;
  // Stored normalised, so that a qualified reference written in any case or quoting finds the table.
  return normalize_ident(alias->name.text);
}

JoinedTable schema_joined_table(Table table, std::string identifier, TableReferenceId id) {
  return JoinedTable{AccessOperation{AccessOperation::Scan{}}, std::move(table), std::move(identifier), id,
                     std::nullopt, ColumnUsedMask{}};
}

// Whether the name reaches the temporary database's schema table (sqlite_temp_schema, or any schema
// table's name under the qualifier temp).
bool names_temp_schema_table(std::optional<std::string_view> database, const std::string& name) {
  const bool temp_name = name == "sqlite_temp_schema" || name == "sqlite_temp_master";
  if (!database) return temp_name;
  return database_key(*database) == "temp" && (temp_name || name == "sqlite_schema" || name == "sqlite_master");
}

// The temporary database's schema table while that database is not made yet (it is made by the first
// object created in it): a table of the schema table's columns without rows.
const View& unmade_temp_schema_table() {
  static const View view = [] {
    auto parsed = parse_create_view_entry(
        "CREATE VIEW sqlite_temp_schema(type, name, tbl_name, rootpage, sql) AS "
        "SELECT NULL, NULL, NULL, NULL, NULL WHERE 0",
        "sqlite_temp_schema");
    MERIDRA_INVARIANT(parsed.ok(), "the empty temporary schema table parses");
    return std::move(parsed).value();
  }();
  return view;
}

struct FromPlanner {
  PlanningContext& ctx;
  std::vector<WhereTerm>& terms;
  TableReferences& refs;
  // The first table of the parenthesized join being planned (0 outside any): the left side of a join
  // inside one is the tables of that join alone.
  std::size_t group_start = 0;

  // `database`: the database that stores the view, whose rule its names are read by.
  EngineStatus plan_view(const View& view, std::string identifier, std::optional<std::uint32_t> database) {
    if (ctx.counter.view_depth >= TableReferenceCounter::kMaxViewDepth) {
      return Err{EngineError::parse("too many levels of view nesting (possible circular view definition)")};
    }
    const std::uint32_t depth = ++ctx.counter.view_depth;
    // A view's body names the schema's tables, never the CTEs of the statement that reads the view.
    auto planned = [&]() -> EngineResult<Plan> {
      CteScopeGuard no_ctes(ctx, nullptr, ctx.defining_cte);
      MERIDRA_TRY(parser::Select body, view_select_as_read(ctx.schema, view, database));
      const std::optional<std::uint32_t> reader_database = ctx.stored_text_database;
      ctx.stored_text_database = database ? stored_text_database(ctx.schema, *database) : std::nullopt;
      EngineResult<Plan> plan = prepare_select_plan(ctx, std::move(body), {}, QueryDestination::pending_coroutine());
      ctx.stored_text_database = reader_database;
      return plan;
    }();
    if (ctx.counter.view_depth > 0) --ctx.counter.view_depth;
    if (!planned.ok()) return Err{std::move(planned).error()};
    JoinedTable table =
        new_from_clause_subquery(identifier, std::move(planned).value(), std::nullopt, ctx.counter.take());
    MERIDRA_CHECK(check_subquery_nesting(table));
    auto* sub = table.table.subquery();
    sub->view_depth = depth;
    if (view.explicit_column_names) {
      const auto& names = *view.explicit_column_names;
      if (names.size() != sub->columns.size()) {
        return Err{EngineError::parse("expected " + std::to_string(names.size()) + " columns for " + view.name +
                                      " but got " + std::to_string(sub->columns.size()))};
      }
      for (std::size_t i = 0; i < names.size(); ++i) {
        sub->columns[i].name = unquoted_name_key(names[i]);
        sub->columns[i].declared_name = names[i];
      }
    } else if (sub && view.select) {
      // A column the view's SELECT gives no name is named by its expression as written.
      const std::vector<std::string> written = written_result_texts(view.select->body.select);
      for (std::size_t i = 0; i < sub->columns.size() && i < written.size(); ++i) {
        Column& column = sub->columns[i];
        if (column.name && !column.name->empty()) continue;
        column.name = unquoted_name_key(written[i]);
        column.declared_name = written[i];
      }
    }
    refs.push_joined_table(std::move(table));
    return Unit{};
  }

  EngineStatus apply_index_hint(const std::optional<parser::IndexHint>& hint, JoinedTable& joined) {
    if (!hint) return Unit{};
    if (hint->kind == parser::IndexHint::Kind::NotIndexed) {
      joined.not_indexed = true;
      return Unit{};
    }
    const std::string index = normalize_ident(hint->name.text);
    for (auto& idx : ctx.schema.get_indices_of(joined.table)) {
      if (idx->name == index) {
        joined.indexed_by = index;
        return Unit{};
      }
    }
    return Err{EngineError::parse("no such index: " + hint->name.text)};
  }

  EngineStatus plan_table(TableSource::Table item) {
    const std::string name = normalize_ident(item.name.name.text);
    auto alias = alias_identifier(item.alias);
    if (const CteScope* cte = item.name.db_name ? nullptr : CteScope::find(ctx.ctes, name)) {
      // Inside another CTE's body the reference shares the definition: the body is read only through a
      // copy, made where that CTE is named, which copies this one too. Anywhere else it is a copy of its
      // own, with fresh table numbers.
      JoinedTable reference =
          ctx.defining_cte ? share_joined_table(cte->definition) : copy_joined_table(cte->definition);
      reference.internal_id = ctx.counter.take();
      if (alias) reference.identifier = *alias;
      if (auto* sub = reference.table.subquery(); sub && sub->plan && !ctx.defining_cte) {
        renumber_subquery_plan_ids(*sub->plan, ctx.counter);
      }
      refs.push_joined_table(std::move(reference));
      return Unit{};
    }
    std::optional<std::string_view> database;
    // The temporary database is there for every connection, made or not.
    const bool temp_made = ctx.schema.is_known_database("temp");
    if (item.name.db_name) {
      const bool temp = database_key(item.name.db_name->text) == "temp";
      if (!ctx.schema.is_known_database(item.name.db_name->text) && !temp) {
        return Err{EngineError::parse("unknown database " + item.name.db_name->text)};
      }
      database = item.name.db_name->text;
    }
    auto table = ctx.schema.get_table_in_database(database, item.name.name.text);
    if (!table && !temp_made && names_temp_schema_table(database, name)) {
      return plan_view(unmade_temp_schema_table(), alias.value_or(name), std::nullopt);
    }
    if (!table) {
      for (auto& outer : refs.outer_query_refs) {
        if (outer.identifier != name) continue;
        if (!outer.table.subquery()) break;
        Table copy = copy_table(outer.table);
        if (auto* sub = copy.subquery(); sub->plan) renumber_subquery_plan_ids(*sub->plan, ctx.counter);
        refs.push_joined_table(
            schema_joined_table(std::move(copy), alias.value_or(outer.identifier), ctx.counter.take()));
        return Unit{};
      }
      return Err{EngineError::parse("Table " + name + " not found")};
    }
    switch (table->kind()) {
      case Table::Kind::View:
        return plan_view(*table->view(), alias.value_or(name),
                         ctx.schema.table_database(database, item.name.name.text));
      case Table::Kind::BTree: {
        JoinedTable joined = schema_joined_table(*table, alias.value_or(name), ctx.counter.take());
        MERIDRA_CHECK(apply_index_hint(item.hint, joined));
        refs.push_joined_table(std::move(joined));
        return Unit{};
      }
      case Table::Kind::Virtual:
        refs.push_joined_table(schema_joined_table(*table, alias.value_or(name), ctx.counter.take()));
        return Unit{};
      default: return Err{EngineError::invalid_argument("Table type not supported")};
    }
  }

  EngineStatus plan_table_call(TableSource::TableCall call) {
    const std::string name = normalize_ident(call.name.name.text);
    if (!ctx.extensions) return Err{no_such_table_valued_function(name)};
    std::optional<std::string> database;
    if (call.name.db_name) {
      if (!ctx.schema.is_known_database(call.name.db_name->text)) {
        return Err{EngineError::parse("unknown database " + call.name.db_name->text)};
      }
      database = database_key(call.name.db_name->text);
    }
    MERIDRA_TRY(auto vtab, ctx.extensions->table_valued_function(name, call.args, database));
    // The arguments may read the tables to the left and an enclosing query's (pragma_table_info(m.name)); the
    // join order keeps those tables outside the function's loop.
    if (vtab->args) {
      std::vector<ExprRef> bound;
      for (const ExprRef& arg : *vtab->args) {
        if (!arg) return Err{EngineError::internal("table-valued function argument missing")};
        Expr copy = parser::copy_expr(*arg);
        MERIDRA_CHECK(bind_column_references(copy, BindingContext{refs, nullptr, ctx.schema}));
        bound.push_back(std::make_shared<const Expr>(std::move(copy)));
      }
      vtab->args = std::move(bound);
    }
    auto alias = alias_identifier(call.alias);
    refs.push_joined_table(
        schema_joined_table(Table::virtual_table(std::move(vtab)), alias.value_or(name), ctx.counter.take()));
    return Unit{};
  }

  EngineStatus plan_subselect(TableSource::SubSelect sub) {
    MERIDRA_TRY(Plan plan, prepare_select_plan(ctx, std::move(*sub.select), refs.outer_query_refs,
                                               QueryDestination::pending_coroutine()));
    std::string identifier =
        alias_identifier(sub.alias).value_or("subquery_" + std::to_string(refs.joined_tables.size()));
    JoinedTable table =
        new_from_clause_subquery(std::move(identifier), std::move(plan), std::nullopt, ctx.counter.take());
    MERIDRA_CHECK(check_subquery_nesting(table));
    refs.push_joined_table(std::move(table));
    return Unit{};
  }

  EngineStatus plan_source(TableSource source) {
    return std::visit(
        [&](auto& s) -> EngineStatus {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, TableSource::Table>) return plan_table(std::move(s));
          else if constexpr (std::is_same_v<T, TableSource::TableCall>) return plan_table_call(std::move(s));
          else if constexpr (std::is_same_v<T, TableSource::SubSelect>) return plan_subselect(std::move(s));
          else {
            if (s.alias) return Err{EngineError::parse("table alias is not allowed on a parenthesized join")};
            if (!s.from || !s.from->select) return Err{EngineError::parse("empty parenthesized join")};
            const std::size_t enclosing_start = group_start;
            group_start = refs.joined_tables.size();
            EngineStatus planned = plan_source(std::move(*s.from->select));
            if (planned.ok() && s.from->joins) {
              for (auto& j : *s.from->joins) {
                planned = plan_join(std::move(j));
                if (!planned.ok()) break;
              }
            }
            group_start = enclosing_start;
            return planned;
          }
        },
        source.v);
  }

  // The first left table (FROM order) with a column of that name, and the column's position.
  std::optional<std::pair<std::size_t, std::size_t>> left_column(std::size_t right_pos, const std::string& name) {
    for (std::size_t t = group_start; t < right_pos; ++t) {
      auto& cols = refs.joined_tables[t].table.column_list();
      for (std::size_t c = 0; c < cols.size(); ++c) {
        if (cols[c].name && *cols[c].name == name) return std::make_pair(t, c);
      }
    }
    return std::nullopt;
  }

  EngineStatus plan_using(const parser::DistinctNames& names, std::size_t right_pos, bool outer) {
    for (auto& written : names) {
      const std::string name = normalize_ident(written.text);
      auto left = left_column(right_pos, name);
      std::optional<std::size_t> right;
      auto& rcols = refs.joined_tables[right_pos].table.column_list();
      for (std::size_t c = 0; c < rcols.size() && !right; ++c) {
        if (rcols[c].name && *rcols[c].name == name) right = c;
      }
      if (!left || !right) {
        return Err{
            EngineError::parse("cannot join using column " + written.text + " - column not present in all tables")};
      }
      auto& lt = refs.joined_tables[left->first];
      auto& rt = refs.joined_tables[right_pos];
      Expr eq{Expr::Binary{
          parser::box(Expr{Expr::Column{std::nullopt, lt.internal_id, left->second,
                                        lt.table.column_list()[left->second].is_rowid_alias}}),
          parser::Operator::Equals,
          parser::box(Expr{Expr::Column{std::nullopt, rt.internal_id, *right, rcols[*right].is_rowid_alias}})}};
      terms.push_back(
          WhereTerm{std::move(eq), outer ? std::optional<TableReferenceId>(rt.internal_id) : std::nullopt, false});
      lt.col_used_mask.set(left->second);
      rt.col_used_mask.set(*right);
    }
    return Unit{};
  }

  EngineStatus plan_join(parser::JoinedSelectTable join) {
    const std::size_t right_first = refs.joined_tables.size();
    MERIDRA_CHECK(plan_source(std::move(join.table)));
    const std::size_t right_pos = refs.joined_tables.size() - 1;
    bool outer = false, natural = false;
    if (!join.op.comma && join.op.type) {
      const JoinType& t = *join.op.type;
      if (t.has(JoinType::RIGHT)) {
        // A RIGHT or FULL join keeps the unmatched rows of the left side, which the nested loops of this
        // engine cannot produce; running it as a LEFT join would return other rows.
        return Err{EngineError::parse(t.has(JoinType::LEFT) ? "FULL OUTER JOIN is not supported"
                                                            : "RIGHT OUTER JOIN is not supported")};
      }
      outer = t.has(JoinType::OUTER);
      natural = t.has(JoinType::NATURAL);
    }
    if (natural && join.constraint) {
      return Err{EngineError::parse("NATURAL JOIN cannot be combined with ON or USING clause")};
    }
    // A parenthesized join of several tables on the right: an inner join onto it is a join onto each of
    // its tables, which keep their own joins (a LEFT JOIN inside stays one). The nested loops cannot
    // keep its rows unmatched as a whole, nor tell which of its tables gives a USING column.
    if (right_pos > right_first) {
      if (outer) return Err{EngineError::parse("LEFT JOIN onto a parenthesized join is not supported")};
      if (natural || (join.constraint && !join.constraint->is_on())) {
        return Err{EngineError::parse("USING or NATURAL JOIN onto a parenthesized join is not supported")};
      }
    }
    std::optional<parser::DistinctNames> using_names;
    if (natural) {
      std::set<std::string> left_names;
      for (std::size_t t = group_start; t < right_pos; ++t) {
        for (auto& c : refs.joined_tables[t].table.column_list()) {
          if (c.name && !c.hidden) left_names.insert(*c.name);
        }
      }
      for (auto& c : refs.joined_tables[right_pos].table.column_list()) {
        if (!c.name || c.hidden || !left_names.count(*c.name)) continue;
        parser::Name n(*c.name);
        if (!using_names) using_names = parser::DistinctNames::single(std::move(n));
        else (void)using_names->insert(std::move(n));  // a repeated name of a subquery is joined on once
      }
      // Tables that share no column join on nothing: every pair of rows (a LEFT join keeps a left row
      // whose right side is empty).
    } else if (join.constraint) {
      if (join.constraint->is_on()) {
        ExprList conjuncts;
        split_conjuncts(std::move(std::get<Expr>(join.constraint->v)), conjuncts);
        for (auto& c : conjuncts) MERIDRA_CHECK(bind_column_references(c, BindingContext{refs, nullptr, ctx.schema}));
        const TableReferenceId rid = refs.joined_tables[right_pos].internal_id;
        for (auto& c : conjuncts) {
          terms.push_back(WhereTerm{std::move(c), outer ? std::optional<TableReferenceId>(rid) : std::nullopt, false});
        }
      } else {
        using_names = std::move(std::get<parser::DistinctNames>(join.constraint->v));
      }
    }
    if (using_names) MERIDRA_CHECK(plan_using(*using_names, right_pos, outer));
    if (right_pos == right_first) refs.joined_tables[right_pos].join_info = JoinInfo{outer, std::move(using_names)};
    return Unit{};
  }
};

}  // namespace

EngineStatus plan_from_clause(PlanningContext& ctx, std::optional<parser::FromClause> from,
                              std::vector<WhereTerm>& terms, TableReferences& refs) {
  if (!from || !from->select) return Unit{};
  FromPlanner planner{ctx, terms, refs};
  MERIDRA_CHECK(planner.plan_source(std::move(*from->select)));
  if (from->joins) {
    for (auto& j : *from->joins) MERIDRA_CHECK(planner.plan_join(std::move(j)));
  }
  // Table sets hold 127 tables.
  if (!TableBitSet::table_position_fits(refs.joined_tables.size() - 1)) {
    return Err{EngineError::parse("at most " + std::to_string(TableBitSet::kMaxTables) + " tables in a join")};
  }
  return Unit{};
}

}  // namespace quorl::core
