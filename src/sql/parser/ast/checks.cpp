/*
 * Applies SQL rules that the grammar alone does not express, returning no value when a tree passes
 * and the first failure found otherwise. The push functions and build_column_list compare an
 * offered item with what is already gathered and append it only once it passes, while
 * check_statement examines a finished tree and sends CREATE TABLE bodies on to
 * check_create_table_body. Column counts come from column_count, and where it cannot tell the
 * number the comparison is skipped. No state is kept between calls.
 */
#include "sql/parser/ast/checks.hpp"

#include <string>

#include "common/invariant.hpp"

namespace quorl::parser {
namespace {

ParseFailure fail(std::string message) { return ParseFailure::custom(std::move(message)); }

// Result columns of a core; unknown (none) when a column is * or table.*.
std::optional<size_t> column_count(const SelectCore& core) {
  // The first row speaks for all of them, because push_values_row refuses a row of another length.
  if (auto* rows = std::get_if<std::vector<ExprList>>(&core.v)) {
    MERIDRA_INVARIANT(!rows->empty(), "a VALUES list holds at least one row");
    return rows->front().size();
  }
  auto& inner = *std::get<std::unique_ptr<SelectInner>>(core.v);
  MERIDRA_INVARIANT(!inner.columns.empty(), "a SELECT core has result columns");
  // A single star makes the whole count unknown: SELECT a, t.* gives none, not 2, as no table
  // definitions are at hand here.
  for (auto& c : inner.columns)
    if (!std::holds_alternative<SelectColumn::ExprColumn>(c.v)) return std::nullopt;
  return inner.columns.size();
}


bool has_primary_key(const ColumnDefinition& c) { return c.has<ColumnConstraint::PrimaryKey>(); }

// A column a statement names anew may not be called rowid: the name stays the rowid's. A stored definition
// that has one (another program's, or a table made by a query) is read as it stands, the column taking
// the name.
std::optional<ParseFailure> check_new_column_name(const Name& name) {
  if (name_eq_text(name, "rowid")) return fail("cannot use reserved word: ROWID");
  return std::nullopt;
}

}  // namespace

// The returned views point into text, so they are valid only while its characters stay alive and
// unchanged. Runs of whitespace yield no empty words, and a blank text yields an empty vector.
std::vector<std::string_view> split_ascii_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !space(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::optional<ParseFailure> check_create_table_body(const TableBody& body, const QualifiedName& name) {
  auto* cc = std::get_if<TableBody::ColumnsAndConstraints>(&body.v);
  if (!cc) return std::nullopt;
  // Starts true, so a list with no columns at all would be refused too.
  bool all_generated = true;
  for (auto& col : cc->columns) {
    if (!col.has<ColumnConstraint::Generated>()) all_generated = false;
  }
  if (all_generated) return fail("must have at least one non-generated column");
  std::string table = name.display();
  if (cc->options.has(TableOptions::STRICT)) {
    for (auto& col : cc->columns) {
      if (!col.col_type) return fail("missing datatype for " + table + "." + col.col_name.display());
      static const char* const allowed[] = {"INT", "INTEGER", "REAL", "TEXT", "BLOB", "ANY"};
      bool ok = false;
      for (auto* a : allowed) ok = ok || equals_ignore_ascii_case(col.col_type->name, a);
      if (!ok)
        return fail("unknown datatype for " + table + "." + col.col_name.display() + ": \"" + col.col_type->name +
                    "\"");
    }
  }
  // The key may be declared on a column or as a table constraint, so both places are searched
  // before refusing.
  if (cc->options.has(TableOptions::WITHOUT_ROWID)) {
    bool pk = false;
    for (auto& col : cc->columns) pk = pk || has_primary_key(col);
    if (cc->constraints)
      for (auto& c : *cc->constraints)
        pk = pk || std::holds_alternative<TableConstraint::PrimaryKey>(c.constraint.v);
    if (!pk) return fail("PRIMARY KEY missing on table " + table);
  }
  return std::nullopt;
}

// A kind of statement without a branch here passes. Within a branch, the order of the tests
// decides which message a statement with several faults gets.
std::optional<ParseFailure> check_statement(const ParsedStatement& stmt, StatementSource source) {
  if (auto* alter = stmt.get<ParsedStatement::AlterTable>()) {
    if (auto* rename = std::get_if<AlterTableAction::RenameColumn>(&alter->action.v)) {
      return check_new_column_name(rename->new_name);
    }
    if (auto* add = std::get_if<AlterTableAction::AddColumn>(&alter->action.v)) {
      if (auto f = check_new_column_name(add->column.col_name)) return f;
      for (auto& c : add->column.constraints) {
        if (std::holds_alternative<ColumnConstraint::Unique>(c.constraint.v)) return fail("Cannot add a UNIQUE column");
        if (std::holds_alternative<ColumnConstraint::PrimaryKey>(c.constraint.v))
          return fail("Cannot add a PRIMARY KEY column");
      }
    }
    return std::nullopt;
  }
  if (auto* ct = stmt.get<ParsedStatement::CreateTable>()) {
    if (ct->temporary && ct->tbl_name.db_name && !name_eq_text(*ct->tbl_name.db_name, "TEMP"))
      return fail("temporary table name must be unqualified");
    auto* cc = std::get_if<TableBody::ColumnsAndConstraints>(&ct->body->v);
    // A stored definition skips just the rowid test; the body checks below still apply to it.
    if (cc && source == StatementSource::Typed) {
      for (auto& col : cc->columns)
        if (auto f = check_new_column_name(col.col_name)) return f;
    }
    return check_create_table_body(*ct->body, ct->tbl_name);
  }
  if (auto* cv = stmt.get<ParsedStatement::CreateView>()) {
    if (!cv->columns) return std::nullopt;
    auto& cols = *cv->columns;
    // Pairs are compared before the count is, so v(a, a) AS SELECT 1 reports the duplicate and not
    // the mismatch of 2 and 1.
    for (size_t i = 0; i < cols.size(); ++i)
      for (size_t j = i + 1; j < cols.size(); ++j)
        if (names_equal(cols[i].col_name, cols[j].col_name))
          return fail("duplicate column name: " + cols[i].col_name.display());
    // Only the first core is counted; push_compound compares later cores with it.
    auto n = column_count(cv->select->body.select);
    if (n && *n != cols.size())
      return fail("expected " + std::to_string(cols.size()) + " columns for " + cv->view_name.display() + " but got " +
                  std::to_string(*n));
    return std::nullopt;
  }
  if (auto* d = stmt.get<ParsedStatement::Delete>()) {
    if (d->order_by && !d->limit) return fail("ORDER BY without LIMIT on DELETE");
    return std::nullopt;
  }
  if (auto* ins = stmt.get<ParsedStatement::Insert>()) {
    if (!ins->columns) return std::nullopt;
    size_t ncols = ins->columns->size();
    // Answered before body.select is dereferenced below.
    if (ins->body.default_values) return fail("0 values for " + std::to_string(ncols) + " columns");
    auto n = column_count(ins->body.select->body.select);
    if (n && *n != ncols)
      return fail(std::to_string(*n) + " values for " + std::to_string(ncols) + " columns");
    return std::nullopt;
  }
  if (auto* u = stmt.get<ParsedStatement::Update>()) {
    if (u->order_by && !u->limit) return fail("ORDER BY without LIMIT on UPDATE");
  }
  return std::nullopt;
}

// from.op holds the join operator that waits for its right-hand table, and this call consumes it.
// With no operator waiting, the table becomes the first source of the clause.
std::optional<ParseFailure> push_join(FromClause& from, TableSource table, std::optional<JoinCondition> cond) {
  auto op = std::move(from.op);
  // Moving from an optional leaves it engaged, so without the reset the next call would find this
  // operator again. It is gone even when the join is then refused.
  from.op.reset();
  if (!op) {
    if (cond) return fail("a JOIN clause is required before ON");
    from.select = std::make_unique<TableSource>(std::move(table));
    return std::nullopt;
  }
  if (!op->comma && op->type && op->type->has(JoinType::NATURAL) && cond)
    return fail("a NATURAL join may not have an ON or USING clause");
  if (!from.joins) from.joins.emplace();
  from.joins->push_back(JoinedSelectTable{*op, std::move(table), std::move(cond)});
  return std::nullopt;
}

// The new core is measured against the first one only. If that has 2 columns, a core of 3 is
// refused; if either count is unknown, the core is accepted.
std::optional<ParseFailure> push_compound(SelectBody& body, SelectCore core, CompoundOperator op) {
  auto a = column_count(body.select);
  auto b = column_count(core);
  if (a && b && *a != *b)
    return fail(std::string("SELECTs to the left and right of ") + compound_operator_text(op) +
                " do not have the same number of result columns");
  if (!body.compounds) body.compounds.emplace();
  body.compounds->push_back(CompoundSelect{op, std::move(core)});
  return std::nullopt;
}

std::optional<ParseFailure> push_values_row(std::vector<ExprList>& rows, ExprList row) {
  // The caller must supply the first row, which sets the length for later ones: after (1, 2), a
  // row (3) is refused.
  MERIDRA_INVARIANT(!rows.empty(), "a VALUES list holds its first row");
  if (row.size() != rows.front().size()) return fail("all VALUES must have the same number of terms");
  rows.push_back(std::move(row));
  return std::nullopt;
}

std::optional<ParseFailure> push_cte(std::vector<CommonTableExpr>& ctes, CommonTableExpr cte) {
  for (auto& c : ctes)
    if (names_equal(c.tbl_name, cte.tbl_name)) return fail("duplicate WITH table name: " + cte.tbl_name.display());
  ctes.push_back(std::move(cte));
  return std::nullopt;
}

std::optional<ParseFailure> build_column_list(ColumnMap& columns, ColumnDefinition column) {
  for (auto& c : columns)
    if (names_equal(c.col_name, column.col_name))
      return fail("duplicate column name: " + unquoted_name_text(column.col_name));
  // The type text of a generated column can end with the words GENERATED ALWAYS, which are not
  // part of the type. INTEGER GENERATED ALWAYS splits into 3 words, and the loop keeps those with
  // i + 2 < 3, leaving INTEGER. If nothing precedes the two words, the type stays present with an
  // empty name.
  if (column.col_type && column.has<ColumnConstraint::Generated>()) {
    auto words = split_ascii_words(column.col_type->name);
    size_t n = words.size();
    // n >= 2 comes first because n - 2 would wrap around for a shorter list.
    if (n >= 2 && equals_ignore_ascii_case(words[n - 2], "generated") &&
        equals_ignore_ascii_case(words[n - 1], "always")) {
      // Built apart from the old name, since the words are views into it and changing it in place
      // could invalidate them.
      std::string name;
      for (size_t i = 0; i + 2 < n; ++i) {
        if (i) name += ' ';
        name += words[i];
      }
      column.col_type->name = std::move(name);
    }
  }
  for (auto& c : column.constraints) {
    if (auto* fk = std::get_if<ColumnConstraint::ForeignKey>(&c.constraint.v)) {
      // A foreign key written on one column can pair with at most one referenced column; leaving
      // the list out is accepted.
      if (fk->clause.columns && fk->clause.columns->size() > 1)
        return fail("foreign key on " + column.col_name.display() + " should reference only one column of table " +
                    fk->clause.tbl_name.display());
    }
  }
  columns.push_back(std::move(column));
  return std::nullopt;
}

}  // namespace quorl::parser
