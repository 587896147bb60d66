/*
 * Turns the CREATE TABLE text of a schema row into a BTreeTable. Table constraints are read first,
 * then the columns with their own constraints, and both feed the same primary key list. Flags that
 * depend on the complete key, such as is_rowid_alias, are set in a later pass over the columns.
 * Foreign keys are collected along the way and built at the end, when their numbering and the
 * declared column names are known. The first error leaves the parse, and no partial table is
 * returned.
 */
#include "sql/core/schema/create_table_entry.hpp"

#include <optional>
#include <utility>

#include "common/trace.hpp"
#include "common/unicode.hpp"
#include "sql/core/schema/column_definition.hpp"
#include "sql/core/schema/entry_reader.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/key_term.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using CC = parser::ColumnConstraint;
using TC = parser::TableConstraint;
using KeyEntry = std::pair<std::string, SortOrder>;

const char* action_name(parser::RefAction a) {
  switch (a) {
    case parser::RefAction::SetNull: return "SET NULL";
    case parser::RefAction::SetDefault: return "SET DEFAULT";
    case parser::RefAction::Cascade: return "CASCADE";
    case parser::RefAction::Restrict: return "RESTRICT";
    case parser::RefAction::NoAction: return "NO ACTION";
  }
  return "NO ACTION";
}

// An absent direction compares unequal to Desc and so means ascending.
SortOrder order_of(const std::optional<parser::SortDirection>& d) {
  return d == parser::SortDirection::Desc ? SortOrder::Desc : SortOrder::Asc;
}

EngineError expressions_prohibited() {
  return EngineError::parse("expressions prohibited in PRIMARY KEY and UNIQUE constraints");
}

// The column a PRIMARY KEY or UNIQUE term names: an identifier, or (PRIMARY KEY only) a string literal
// with its single quotes stripped.
EngineResult<std::string> key_term_name(const parser::Expr& e, bool allow_string) {
  if (auto* id = std::get_if<parser::Expr::Id>(&e.v)) return normalize_ident(id->id.text);
  if (auto* name = std::get_if<parser::Expr::Name>(&e.v)) return normalize_ident(name->name.text);
  if (auto* lit = std::get_if<parser::Expr::Literal>(&e.v); lit && allow_string &&
                                                             lit->literal.kind == parser::Literal::Kind::String) {
    // Strips every leading and trailing quote, so 'a' gives a; a text made only of quotes ends up
    // empty.
    std::string_view t = lit->literal.text;
    while (!t.empty() && t.front() == '\'') t.remove_prefix(1);
    while (!t.empty() && t.back() == '\'') t.remove_suffix(1);
    return std::string(t);
  }
  return Err{expressions_prohibited()};
}

// ty_str keeps the five standard type words upper-cased and any other name as written.
std::string declared_type_text(const std::optional<parser::Type>& type) {
  if (!type) return {};
  // Gives the standard words one spelling: "integer" becomes "INTEGER", while "varchar" stays as
  // written. The rowid alias test in parse_create_table_entry compares with "INTEGER" exactly and
  // relies on this.
  const std::string upper = meridra::common::to_upper_utf8(type->name);
  for (const char* word : {"INT", "INTEGER", "TEXT", "BLOB", "REAL"}) {
    if (upper == word) return upper;
  }
  return type->name;
}

// A foreign key waiting for its id. `clause` is not owned: it points into the parsed statement,
// which must outlive the entry.
struct PendingForeignKey {
  std::vector<std::string> from_cols;
  const parser::ForeignKeyClause* clause;
};

}  // namespace

// Expects from_cols to be normalised by the caller and leaves declared_from_cols empty, because
// the child table's columns are not available here. Actions and the match name that the clause
// omits keep the defaults of ForeignKeyDef, and a repeated one takes the last value.
ForeignKeyDef foreign_key_from_clause(std::uint32_t id, std::vector<std::string> from_cols,
                                      const parser::ForeignKeyClause& clause) {
  ForeignKeyDef fk;
  fk.id = id;
  fk.from_cols = std::move(from_cols);
  fk.to_table = normalize_ident(clause.tbl_name.text);
  fk.declared_to_table = dequote_identifier(clause.tbl_name.text);
  // Without a column list both to_cols and declared_to_cols stay empty.
  if (clause.columns) {
    fk.to_cols = collect_unquoted_names(*clause.columns);
    for (const parser::IndexedColumn& c : *clause.columns) {
      fk.declared_to_cols.push_back(dequote_identifier(c.col_name.text));
    }
  }
  for (const parser::ForeignKeyArg& arg : clause.args) {
    switch (arg.kind) {
      case parser::ForeignKeyArg::Kind::OnDelete: fk.on_delete = action_name(arg.action); break;
      case parser::ForeignKeyArg::Kind::OnUpdate: fk.on_update = action_name(arg.action); break;
      case parser::ForeignKeyArg::Kind::Match: fk.match_clause = arg.name.text; break;
      // Accepted, but ForeignKeyDef has no field for it, so it leaves no trace.
      case parser::ForeignKeyArg::Kind::OnInsert: break;
    }
  }
  return fk;
}

EngineResult<BTreeTable> parse_create_table_entry(std::string_view sql, std::uint64_t root_page) {
  // `command` owns the syntax tree. `create`, `body` and the clause pointers gathered below all
  // refer into it, so it has to stay alive until the foreign keys are built.
  MERIDRA_TRY(std::optional<parser::ParsedCommand> command, parse_first_statement(sql));
  auto* create = plain_statement<parser::ParsedStatement::CreateTable>(command);
  if (!create) {
    return Err{EngineError::corrupt("malformed sqlite_schema entry: expected a CREATE TABLE statement, got: " +
                                    std::string(sql))};
  }
  BTreeTable table;
  table.name = normalize_ident(create->tbl_name.name.text);
  table.declared_name = dequote_identifier(create->tbl_name.name.text);
  QUORL_TRACE_EVENT(trace, "quorl_core::schema::table", "Creating table " + table.name);
  // Null when there is no body as well as when the body is of another kind, such as AS SELECT;
  // neither carries the column list needed here.
  auto* body = create->body ? std::get_if<parser::TableBody::ColumnsAndConstraints>(&create->body->v) : nullptr;
  if (!body) {
    return Err{EngineError::corrupt(
        "malformed sqlite_schema entry: CREATE TABLE ... AS SELECT must not appear in persisted schema text for "
        "table '" +
        table.name + "'")};
  }
  table.root_page = root_page;
  table.sql = std::string(sql);

  std::vector<PendingForeignKey> pending;
  bool any_unique_constraint = false;
  std::vector<UniqueSet> unique_sets;
  if (body->constraints) {
    for (const parser::NamedTableConstraint& named : *body->constraints) {
      const TC& c = named.constraint;
      if (auto* pk = std::get_if<TC::PrimaryKey>(&c.v)) {
        // Only a written clause replaces the Abort default. A column's PRIMARY KEY clause is read
        // later and would override this one.
        if (pk->conflict_clause) table.primary_key_conflict = *pk->conflict_clause;
        table.has_autoincrement = table.has_autoincrement || pk->auto_increment;
        for (const parser::SortedColumn& term : pk->columns) {
          MERIDRA_TRY(KeyTerm key, split_key_term(term.expr));
          MERIDRA_TRY(std::string name, key_term_name(*key.column, true));
          table.primary_key_columns.emplace_back(std::move(name), order_of(term.order));
          // Pushed once per key column to keep both lists in step. A PRIMARY KEY written on a
          // column adds to the key list only, which is why the collations may be the shorter list.
          table.primary_key_collations.push_back(key.collation);
        }
      } else if (auto* unique = std::get_if<TC::Unique>(&c.v)) {
        // Lets unique_sets stay unset for a table without a table-level UNIQUE, as opposed to set
        // and empty.
        any_unique_constraint = true;
        UniqueSet set;
        set.resolve = unique->conflict_clause.value_or(resolve::Abort);
        for (const parser::SortedColumn& term : unique->columns) {
          MERIDRA_TRY(KeyTerm key, split_key_term(term.expr));
          // Passing false makes a string literal an error in UNIQUE, while the PRIMARY KEY branch
          // accepts one.
          MERIDRA_TRY(std::string name, key_term_name(*key.column, false));
          set.columns.emplace_back(std::move(name), order_of(term.order));
          set.collations.push_back(key.collation);
        }
        unique_sets.push_back(std::move(set));
      } else if (auto* fk = std::get_if<TC::ForeignKey>(&c.v)) {
        pending.push_back({collect_unquoted_names(fk->columns), &fk->clause});
      }
    }
  }

  // Kept apart from `pending` so that REFERENCES clauses on columns are numbered after the
  // table-level foreign keys.
  std::vector<PendingForeignKey> column_references;
  for (parser::ColumnDefinition& def : body->columns) {
    Column column;
    column.name = normalize_ident(def.col_name.text);
    column.declared_name = dequote_identifier(def.col_name.text);
    column.ty_str = declared_type_text(def.col_type);
    column.ty = column_type_of(def.col_type);
    // Set when the column has a PRIMARY KEY constraint. The key entry is added after the
    // constraint loop, so a column contributes at most one from its own constraints.
    std::optional<SortOrder> key_order;
    for (parser::NamedColumnConstraint& named : def.constraints) {
      CC& c = named.constraint;
      if (auto* pk = std::get_if<CC::PrimaryKey>(&c.v)) {
        key_order = order_of(pk->order);
        if (pk->conflict_clause) table.primary_key_conflict = *pk->conflict_clause;
        table.has_autoincrement = table.has_autoincrement || pk->auto_increment;
      } else if (auto* nn = std::get_if<CC::NotNull>(&c.v)) {
        if (!nn->nullable) {
          column.notnull = true;
          if (nn->conflict_clause) column.notnull_conflict = *nn->conflict_clause;
        }
      } else if (auto* u = std::get_if<CC::Unique>(&c.v)) {
        column.unique = true;
        column.unique_conflict = u->conflict_clause.value_or(resolve::Abort);
      } else if (auto* d = std::get_if<CC::Default>(&c.v)) {
        // Moves the expression out of the syntax tree, so the definition must not be read for its
        // default afterwards.
        column.default_expr = std::make_shared<const parser::Expr>(std::move(d->expr));
      } else if (auto* col = std::get_if<CC::Collate>(&c.v)) {
        // An unknown name in the stored text is returned as an error here, unlike in
        // apply_constraints, which treats it as a broken invariant.
        MERIDRA_TRY(Collation collation, collation_of(col->collation_name));
        column.collation = collation;
      } else if (auto* ref = std::get_if<CC::ForeignKey>(&c.v)) {
        column_references.push_back({{*column.name}, &ref->clause});
      } else if (std::holds_alternative<CC::Generated>(c.v)) {
        column.is_generated = true;
      }
    }
    // Must come before the column is moved into the table on the next line.
    if (key_order) table.primary_key_columns.emplace_back(*column.name, *key_order);
    table.columns.push_back(std::move(column));
  }

  table.has_rowid = !body->options.has(parser::TableOptions::WITHOUT_ROWID);
  table.is_strict = body->options.has(parser::TableOptions::STRICT);
  // Needs its own pass: whether a column is the sole key is known only after the last column,
  // since a later one may add itself to the key.
  for (Column& column : table.columns) {
    if (!column.name) continue;
    for (const KeyEntry& key : table.primary_key_columns) {
      if (key.first == *column.name) column.primary_key = true;
    }
    // id INTEGER PRIMARY KEY is an alias. id INT PRIMARY KEY is not, because its ty_str is "INT",
    // and neither is a column of PRIMARY KEY (a, b) or of a WITHOUT ROWID table. A lone key that
    // is no alias gets an automatic index instead, so this flag also affects how many index rows
    // are expected.
    column.is_rowid_alias = table.has_rowid && table.primary_key_columns.size() == 1 &&
                            table.primary_key_columns[0].first == *column.name && column.ty == ColumnType::Integer &&
                            column.ty_str == "INTEGER";
  }

  // Fixes the ids, which are positions in the joined list. With b REFERENCES p on a column and
  // FOREIGN KEY (a) REFERENCES q on the table, q gets id 0 and p id 1, although p is written
  // first.
  pending.insert(pending.end(), column_references.begin(), column_references.end());
  for (std::size_t i = 0; i < pending.size(); ++i) {
    ForeignKeyDef fk =
        foreign_key_from_clause(static_cast<std::uint32_t>(i), std::move(pending[i].from_cols), *pending[i].clause);
    // The child columns as this table declares them (a REFERENCES clause may name them in any case).
    for (const std::string& from : fk.from_cols) {
      auto column = table.get_column(from);
      // A name that matches no column is kept as it is, so declared_from_cols has the same length
      // as from_cols.
      fk.declared_from_cols.push_back(column ? column->second->declared_name : from);
    }
    table.foreign_keys.push_back(std::move(fk));
  }

  if (any_unique_constraint) {
    std::vector<UniqueSet> kept;
    for (UniqueSet& set : unique_sets) {
      // Drops a set that repeats the one kept just before it in columns, collations and conflict
      // resolution: UNIQUE (a), UNIQUE (a) leaves one set, and automatic_index_keys then sees one
      // key. If any of the three differs, both sets stay.
      if (!kept.empty() && kept.back().columns == set.columns && kept.back().collations == set.collations &&
          kept.back().resolve == set.resolve) {
        continue;
      }
      kept.push_back(std::move(set));
    }
    table.unique_sets = std::move(kept);
  }
  return table;
}

}  // namespace quorl::core
