/*
 * Checks the keys of a CREATE TABLE body on the parsed text alone and reports the first rule
 * broken as a parse error. One entry point counts the primary keys and holds table-level key terms
 * to the table's columns. The other gathers the key columns of a WITHOUT ROWID table into one list
 * and tests that list. Both use key_term_text to tell a plain column name from an expression, and
 * compare names in normalised form.
 */
#include "sql/core/translate/ddl/table_constraints.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/ident.hpp"
#include "sql/core/schema/key_term.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
using CC = parser::ColumnConstraint;
using TC = parser::TableConstraint;

// The column name a key term is written as, when it is a plain name.
std::optional<std::string> key_term_text(const parser::Expr& e) {
  if (auto* id = std::get_if<parser::Expr::Id>(&e.v)) return id->id.text;
  if (auto* name = std::get_if<parser::Expr::Name>(&e.v)) return name->name.text;
  return std::nullopt;
}

// Holds each term of one table-level key to a plain name of a column in the body. A term that
// cannot be split ends the check with the splitter's own error.
EngineStatus check_terms(const parser::TableBody::ColumnsAndConstraints& body,
                         const std::vector<parser::SortedColumn>& terms) {
  for (const parser::SortedColumn& term : terms) {
    MERIDRA_TRY(KeyTerm key, split_key_term(term.expr));
    std::optional<std::string> name = key_term_text(*key.column);
    if (!name) return Err{EngineError::parse("expressions prohibited in PRIMARY KEY and UNIQUE constraints")};
    bool found = false;
    for (const parser::ColumnDefinition& def : body.columns) {
      // Both sides are normalised before they are compared, while the error below quotes the name
      // as the text has it.
      found = found || normalize_ident(def.col_name.text) == normalize_ident(*name);
    }
    if (!found) return Err{EngineError::parse("No such column: " + *name)};
  }
  return Unit{};
}

}  // namespace

EngineStatus check_key_constraints(const parser::TableBody::ColumnsAndConstraints& body, std::string_view table_name) {
  bool primary_key_seen = false;
  auto second_key = [&] {
    return Err{EngineError::parse("table " + std::string(table_name) + " has more than one primary key")};
  };
  if (body.constraints) {
    for (const parser::NamedTableConstraint& named : *body.constraints) {
      if (auto* pk = std::get_if<TC::PrimaryKey>(&named.constraint.v)) {
        if (primary_key_seen) return second_key();
        primary_key_seen = true;
        MERIDRA_CHECK(check_terms(body, pk->columns));
      } else if (auto* unique = std::get_if<TC::Unique>(&named.constraint.v)) {
        MERIDRA_CHECK(check_terms(body, unique->columns));
      }
    }
  }
  // Table constraints were read first, so for t(a PRIMARY KEY, b, PRIMARY KEY(b)) the flag is
  // already set and the mark on column a is what gets refused. Two marked columns meet the same
  // refusal. No term check is needed here, since the mark stands on the column itself.
  for (const parser::ColumnDefinition& def : body.columns) {
    for (const parser::NamedColumnConstraint& named : def.constraints) {
      if (!std::holds_alternative<CC::PrimaryKey>(named.constraint.v)) continue;
      if (primary_key_seen) return second_key();
      primary_key_seen = true;
    }
  }
  return Unit{};
}

EngineStatus check_table_options(const parser::TableBody& body, std::string_view table_name) {
  auto* columns = std::get_if<parser::TableBody::ColumnsAndConstraints>(&body.v);
  if (!columns) return Err{EngineError::parse("WITHOUT ROWID is only valid for ColumnsAndConstraints tables")};
  const std::string table(table_name);

  // Normalised key names in key order: the terms of table constraints first, then columns marked
  // PRIMARY KEY.
  std::vector<std::string> key;
  if (columns->constraints) {
    for (const parser::NamedTableConstraint& named : *columns->constraints) {
      auto* pk = std::get_if<TC::PrimaryKey>(&named.constraint.v);
      if (!pk) continue;
      for (const parser::SortedColumn& term : pk->columns) {
        auto split = split_key_term(term.expr);
        // A term that does not split, or is no plain name, is left out of the list without an
        // error here; check_key_constraints is the function that refuses it.
        if (!split.ok()) continue;
        if (auto name = key_term_text(*split->column)) key.push_back(normalize_ident(*name));
      }
    }
  }
  for (const parser::ColumnDefinition& def : columns->columns) {
    if (def.has<CC::PrimaryKey>()) key.push_back(normalize_ident(def.col_name.text));
  }
  // An empty list means no usable key was found, and such a table has nothing to order its rows
  // by.
  const std::size_t p = key.size();
  if (p == 0) return Err{EngineError::parse("WITHOUT ROWID table '" + table + "' must have a PRIMARY KEY")};

  // The key columns may stand anywhere among the columns: each record holds them first, in key order.
  // A column named twice would be one field of the record counted as two of the key.
  for (std::size_t e = 0; e < p; ++e) {
    bool found = false;
    for (std::size_t i = 0; i < columns->columns.size() && !found; ++i) {
      found = normalize_ident(columns->columns[i].col_name.text) == key[e];
    }
    const std::string prefix = "WITHOUT ROWID table '" + table + "': PRIMARY KEY column '" + key[e] + "' ";
    if (!found) return Err{EngineError::parse(prefix + "not found")};
    // Only the names before position e are searched, so the second mention is the one reported.
    // For PRIMARY KEY(a, b, a) the range is empty at e = 0, holds a at e = 1, and at e = 2 holds a
    // and b, where a is found.
    if (std::find(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(e), key[e]) !=
        key.begin() + static_cast<std::ptrdiff_t>(e)) {
      return Err{EngineError::parse(prefix + "is named twice")};
    }
  }
  // Other unique keys would need index trees of their own beside the row tree, which INSERT does not write.
  bool unique = false;
  // UNIQUE may stand as a table constraint or on a column, so both places are searched before
  // refusing.
  if (columns->constraints) {
    for (const parser::NamedTableConstraint& named : *columns->constraints) {
      unique = unique || std::holds_alternative<TC::Unique>(named.constraint.v);
    }
  }
  for (const parser::ColumnDefinition& def : columns->columns) unique = unique || def.has<CC::Unique>();
  if (unique) {
    return Err{EngineError::parse("WITHOUT ROWID table '" + table + "': UNIQUE constraints are not supported")};
  }
  return Unit{};
}

}  // namespace quorl::core
