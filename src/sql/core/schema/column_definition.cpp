/*
 * Builds a Column from a parsed definition, for added columns and for those a virtual-table module
 * declares. Both builders settle the name and type first, then run the shared apply_constraints,
 * whose first_wins flag carries the difference in how repeated constraints are treated. Both
 * consume the definition, because a DEFAULT expression is moved out of it. The type and collation
 * helpers are also used when a stored CREATE TABLE is read.
 */
#include "sql/core/schema/column_definition.hpp"

#include "common/overloaded.hpp"
#include "common/invariant.hpp"
#include "sql/core/schema/ident.hpp"

namespace quorl::core {

namespace {

using meridra::common::Overloaded;

using CC = parser::ColumnConstraint;

// Requires a collation name that is already known to be valid: a failed lookup breaks the
// invariant instead of returning an error. Callers that read unchecked text use collation_of.
Collation checked_collation(const parser::Name& name) {
  EngineResult<Collation> c = collation_of(name);
  MERIDRA_INVARIANT(c.ok(), "collation should have been set correctly in create table");
  return *c;
}

}  // namespace

ColumnType column_type_of(const std::optional<parser::Type>& type) {
  if (!type) return ColumnType::Null;
  return column_type_from_declared(std::string_view(type->name));
}

EngineResult<Collation> collation_of(const parser::Name& name) {
  return collation_from_name(dequote_identifier(name.text));
}

namespace {

// Applies the column constraints in order. With `first_wins` (module declarations) the first DEFAULT,
// COLLATE and UNIQUE ... ON CONFLICT count; otherwise a later one replaces an earlier one.
void apply_constraints(Column& column, std::vector<parser::NamedColumnConstraint>& constraints, bool first_wins) {
  // Tracks whether an ON CONFLICT clause was seen, since unique_conflict starts as Abort and
  // cannot show whether that was written. With first_wins, UNIQUE ON CONFLICT ABORT followed by
  // UNIQUE ON CONFLICT IGNORE stays Abort.
  bool conflict_set = false;
  for (parser::NamedColumnConstraint& named : constraints) {
    std::visit(Overloaded{
                   [&](CC::PrimaryKey&) { column.primary_key = true; },
                   [&](CC::NotNull& n) {
                     // An explicit NULL constraint changes nothing; in particular it does not undo
                     // an earlier NOT NULL.
                     if (n.nullable) return;
                     column.notnull = true;
                     if (n.conflict_clause) column.notnull_conflict = *n.conflict_clause;
                   },
                   [&](CC::Unique& u) {
                     column.unique = true;
                     if (u.conflict_clause && !(first_wins && conflict_set))
                       column.unique_conflict = *u.conflict_clause;
                     conflict_set = conflict_set || u.conflict_clause.has_value();
                   },
                   [&](CC::Default& d) {
                     if (!(first_wins && column.default_expr)) {
                       column.default_expr = std::make_shared<const parser::Expr>(std::move(d.expr));
                     }
                   },
                   [&](CC::Collate& c) {
                     if (!(first_wins && column.collation)) column.collation = checked_collation(c.collation_name);
                   },
                   [&](CC::Generated&) { column.is_generated = true; },
                   [](auto&) {},
               },
               named.constraint.v);
  }
}

}  // namespace

Column column_from_definition(parser::ColumnDefinition&& definition) {
  Column column;
  column.name = definition.col_name.text;
  column.ty_str = definition.col_type ? definition.col_type->name : std::string();
  column.ty = column_type_of(definition.col_type);
  apply_constraints(column, definition.constraints, false);
  // Must follow apply_constraints, which sets primary_key.
  column.is_rowid_alias = column.primary_key && column.ty == ColumnType::Integer;
  return column;
}

Column column_from_module_definition(parser::ColumnDefinition&& definition) {
  Column column;
  if (definition.col_type) {
    std::string& type = definition.col_type->name;
    // Has to happen before the type class is computed, or the marker would count as part of the
    // type. "INTEGER HIDDEN" becomes "INTEGER " and, trimmed, "INTEGER". Only the first occurrence
    // is removed.
    if (const std::size_t at = type.find("HIDDEN"); at != std::string::npos) {
      column.hidden = true;
      type.erase(at, 6);
      while (!type.empty() && type.back() == ' ') type.pop_back();
      while (!type.empty() && type.front() == ' ') type.erase(0, 1);
      // A type that was nothing but the marker is treated as undeclared, which gives class Null
      // and an empty ty_str.
      if (type.empty()) definition.col_type.reset();
    }
  }
  column.name = normalize_ident(definition.col_name.text);
  column.ty = column_type_of(definition.col_type);
  column.ty_str = definition.col_type ? definition.col_type->name : std::string();
  apply_constraints(column, definition.constraints, true);
  column.is_rowid_alias = false;
  return column;
}

}  // namespace quorl::core
