/*
 * Walks parsed expressions, selects, upserts and trigger commands in place, finds column
 * references qualified by NEW, OLD or excluded, and hands them to an action. The
 * for_each_row_reference overloads and the walk helpers call one another as the tree nests, and an
 * error from the action ends the whole walk. The rewrite functions run that walk with the action
 * built by to_registers, which swaps a reference for the register read that row_register works
 * out. trigger_command_to_statement copies a command's parts first and rewrites the copies, so a
 * stored command can be translated again with other registers.
 */
#include "sql/core/translate/trigger/row_references.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/types/ascii.hpp"
#include "sql/parser/ast/copy.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;

// NEW or OLD exactly as the bare word, in any letter case (a quoted name is a table's), and excluded
// where the walk reads a proposed row.
std::optional<RowWord> row_word(const parser::Name& name, const RowWords& words) {
  // A word whose flag is off falls through to nullopt, and the reference then stays an ordinary
  // table-qualified name. With trigger on and excluded off, new.a is a row reference and
  // excluded.a is left alone.
  if (words.trigger && equals_ignore_ascii_case(name.text, "new")) return RowWord::New;
  if (words.trigger && equals_ignore_ascii_case(name.text, "old")) return RowWord::Old;
  if (words.excluded && equals_ignore_ascii_case(name.text, "excluded")) return RowWord::Excluded;
  return std::nullopt;
}

// Returns a reference into `refs`, so the result must not outlive it. The optional is empty when
// the event has no such row, and callers test it before reading registers.
const std::optional<RowRegisters>& row_of(RowWord word, const RowReferences& refs) {
  return word == RowWord::New ? refs.new_row : word == RowWord::Old ? refs.old_row : refs.excluded_row;
}

// The register of NEW.c, OLD.c or excluded.c, with the column's affinity and collation (BINARY when it
// declares none: a column's collation, even that one, is the comparison's unless the other side's is
// explicit); the rowid's affinity is INTEGER.
EngineResult<parser::Expr::Register> row_register(RowWord word, const parser::Name& column, const RowReferences& refs) {
  const std::optional<RowRegisters>& row = row_of(word, refs);
  // Messages use this fixed spelling whatever case the query used, so new.x is reported as NEW.x.
  const char* written = word == RowWord::New ? "NEW" : word == RowWord::Old ? "OLD" : "excluded";
  const std::string shown = std::string(written) + "." + column.text;
  // The row is tested before the table is touched: refs.table is dereferenced below without a null
  // check, so whoever sets a row must set the table too.
  if (!row) return Err{EngineError::parse("no such column: " + shown)};
  const std::string wanted = normalize_ident(column.text);
  for (std::size_t i = 0; i < refs.table->columns.size(); ++i) {
    const Column& column = refs.table->columns[i];
    // Unnamed columns cannot be referenced and are skipped, but they still count in `i`, which
    // keeps the register offset right. With first_column_reg 5, the column at index 2 is read from
    // register 7, or from rowid_reg if it is the rowid alias.
    if (!column.name || normalize_ident(*column.name) != wanted) continue;
    // The rowid alias's value is the rowid; its own register may hold the NULL its record stores.
    return parser::Expr::Register{column.is_rowid_alias ? row->rowid_reg : row->first_column_reg + i,
                                  affinity_letter(column.affinity()),
                                  collation_name(column.collation.value_or(Collation::Binary))};
  }
  // Tried only after the declared columns, so a table's own column called rowid wins over the
  // built-in name.
  if (is_rowid_name(wanted)) return parser::Expr::Register{row->rowid_reg, affinity_letter(Affinity::Integer), ""};
  return Err{EngineError::parse("no such column: " + shown)};
}

// An absent optional clause, such as a missing WHERE, counts as success.
EngineStatus walk_box(parser::ExprBox& e, const RowReferenceWalk& f) {
  return e ? for_each_row_reference(*e, f) : EngineStatus(Unit{});
}

EngineStatus walk_list(parser::ExprList& list, const RowReferenceWalk& f) {
  for (parser::Expr& e : list) MERIDRA_CHECK(for_each_row_reference(e, f));
  return Unit{};
}

// Declared ahead because the two functions recurse into each other: a source may be a
// parenthesised FROM clause, and a FROM clause is made of sources.
EngineStatus walk_from(parser::FromClause& from, const RowReferenceWalk& f);

EngineStatus walk_source(parser::TableSource& source, const RowReferenceWalk& f) {
  if (auto* call = std::get_if<parser::TableSource::TableCall>(&source.v)) {
    return call->args ? walk_list(*call->args, f) : EngineStatus(Unit{});
  }
  if (auto* sub = std::get_if<parser::TableSource::SubSelect>(&source.v)) {
    return sub->select ? for_each_row_reference(*sub->select, f) : EngineStatus(Unit{});
  }
  if (auto* nested = std::get_if<parser::TableSource::Sub>(&source.v)) {
    return nested->from ? walk_from(*nested->from, f) : EngineStatus(Unit{});
  }
  // Any other kind of source has no expression to visit here.
  return Unit{};
}

EngineStatus walk_from(parser::FromClause& from, const RowReferenceWalk& f) {
  if (from.select) MERIDRA_CHECK(walk_source(*from.select, f));
  if (from.joins) {
    for (auto& join : *from.joins) {
      MERIDRA_CHECK(walk_source(join.table, f));
      if (join.constraint) {
        // A join constraint that is not an expression is passed over, as there is nothing in it to
        // rewrite.
        if (auto* on = std::get_if<parser::Expr>(&join.constraint->v)) MERIDRA_CHECK(for_each_row_reference(*on, f));
      }
    }
  }
  return Unit{};
}

// Handles one arm of a select: either rows of VALUES, whose expressions are walked row by row, or
// an ordinary SELECT core. ORDER BY and LIMIT belong to the whole select and are walked by the
// caller.
EngineStatus walk_core(parser::SelectCore& core, const RowReferenceWalk& f) {
  if (auto* rows = std::get_if<std::vector<parser::ExprList>>(&core.v)) {
    for (auto& row : *rows) MERIDRA_CHECK(walk_list(row, f));
    return Unit{};
  }
  parser::SelectInner& inner = *std::get<std::unique_ptr<parser::SelectInner>>(core.v);
  for (auto& column : inner.columns) {
    // Result columns of another form carry no expression and are skipped.
    if (auto* e = std::get_if<parser::SelectColumn::ExprColumn>(&column.v)) {
      MERIDRA_CHECK(for_each_row_reference(e->expr, f));
    }
  }
  if (inner.from) MERIDRA_CHECK(walk_from(*inner.from, f));
  MERIDRA_CHECK(walk_box(inner.where_clause, f));
  if (inner.group_by) {
    MERIDRA_CHECK(walk_list(inner.group_by->exprs, f));
    MERIDRA_CHECK(walk_box(inner.group_by->having, f));
  }
  return Unit{};
}

EngineStatus walk_upsert(parser::Upsert& upsert, const RowReferenceWalk& f) {
  // Follows the chain of ON CONFLICT clauses through `next`, so a reference in a later clause is
  // reached as well as one in the first.
  for (parser::Upsert* clause = &upsert; clause; clause = clause->next.get()) {
    if (clause->index) {
      for (auto& term : clause->index->targets) MERIDRA_CHECK(for_each_row_reference(term.expr, f));
      MERIDRA_CHECK(walk_box(clause->index->where_clause, f));
    }
    if (clause->do_clause) {
      // Only the assigned value is walked. The names on the left of a SET are targets in the
      // table, not reads of a row.
      for (auto& set : clause->do_clause->sets) MERIDRA_CHECK(for_each_row_reference(set.expr, f));
      MERIDRA_CHECK(walk_box(clause->do_clause->where_clause, f));
    }
  }
  return Unit{};
}

// NEW.c, OLD.c or excluded.c becomes the read of its register.
RowReferenceWalk to_registers(const RowReferences& refs) {
  const RowWords words{refs.trigger_words, refs.excluded_row.has_value()};
  // The action keeps a reference to `refs`, not a copy, so `refs` has to stay alive until the walk
  // is over. The rewrite functions meet this by using the returned walk within a single call.
  return {words, [&refs](parser::Expr& node, RowWord word, const parser::Name& column) -> EngineStatus {
            EngineResult<parser::Expr::Register> reg = row_register(word, column, refs);
            if (!reg.ok()) {
              // With the row there, the only refusal is a column the table does not have (yet).
              const bool row_there = row_of(word, refs).has_value();
              // The node is left as written and the walk goes on, so later references in the same
              // tree are still rewritten or refused.
              if (row_there && refs.later_columns_pass) return Unit{};
              return Err{std::move(reg).error()};
            }
            // This assignment must come last: `column` is a name stored inside `node`, and
            // replacing the node destroys it. The register has been worked out by then.
            node = parser::Expr{std::move(reg).value()};
            return Unit{};
          }};
}

std::optional<parser::FromClause> copy_from(const std::optional<parser::FromClause>& from) {
  if (!from) return std::nullopt;
  return parser::copy_from_clause(*from);
}

}  // namespace

// Tests the nodes that visit_expr_mut hands over. The selects held by EXISTS, IN and scalar
// subqueries are entered explicitly here, which is how a reference nested several queries deep is
// found.
EngineStatus for_each_row_reference(parser::Expr& e, const RowReferenceWalk& f) {
  return visit_expr_mut(e, [&](parser::Expr& node) -> EngineStatus {
    if (auto* q = std::get_if<parser::Expr::Qualified>(&node.v)) {
      // The action may replace the node that `q` points into, so its result is returned at once
      // and `q` is not read again.
      if (std::optional<RowWord> word = row_word(q->table, f.words)) return f.action(node, *word, q->column);
      return Unit{};
    }
    if (auto* d = std::get_if<parser::Expr::DoublyQualified>(&node.v)) {
      // Only the middle name is tested: main.NEW.x is refused, while a three-part name through an
      // ordinary table is left as it is.
      if (row_word(d->table, f.words)) {
        return Err{EngineError::parse("misuse of aliased row reference " + d->schema.text + "." + d->table.text + "." +
                                      d->column.text)};
      }
      return Unit{};
    }
    if (auto* ex = std::get_if<parser::Expr::Exists>(&node.v)) {
      return ex->select ? for_each_row_reference(*ex->select, f) : EngineStatus(Unit{});
    }
    if (auto* in = std::get_if<parser::Expr::InSelect>(&node.v)) {
      return in->rhs ? for_each_row_reference(*in->rhs, f) : EngineStatus(Unit{});
    }
    if (auto* sub = std::get_if<parser::Expr::Subquery>(&node.v)) {
      return sub->select ? for_each_row_reference(*sub->select, f) : EngineStatus(Unit{});
    }
    return Unit{};
  });
}

// Covers the CTEs, the first arm, the compound arms, ORDER BY and LIMIT with its OFFSET. A new
// clause that can hold expressions has to be added here or in walk_core, or its references would
// reach translation unrewritten.
EngineStatus for_each_row_reference(parser::Select& select, const RowReferenceWalk& f) {
  if (select.with) {
    for (auto& cte : select.with->ctes) {
      if (cte.select) MERIDRA_CHECK(for_each_row_reference(*cte.select, f));
    }
  }
  MERIDRA_CHECK(walk_core(select.body.select, f));
  if (select.body.compounds) {
    for (auto& arm : *select.body.compounds) MERIDRA_CHECK(walk_core(arm.select, f));
  }
  if (select.order_by) {
    for (auto& term : *select.order_by) MERIDRA_CHECK(for_each_row_reference(term.expr, f));
  }
  if (select.limit) {
    MERIDRA_CHECK(for_each_row_reference(select.limit->expr, f));
    MERIDRA_CHECK(walk_box(select.limit->offset, f));
  }
  return Unit{};
}

EngineStatus for_each_row_reference(parser::TriggerCommand& command, const RowReferenceWalk& f) {
  if (auto* update = std::get_if<std::unique_ptr<parser::TriggerCommand::Update>>(&command.v)) {
    for (auto& set : (*update)->sets) MERIDRA_CHECK(for_each_row_reference(set.expr, f));
    if ((*update)->from) MERIDRA_CHECK(walk_from(*(*update)->from, f));
    return walk_box((*update)->where_clause, f);
  }
  if (auto* insert = std::get_if<std::unique_ptr<parser::TriggerCommand::Insert>>(&command.v)) {
    if ((*insert)->select) MERIDRA_CHECK(for_each_row_reference(*(*insert)->select, f));
    return (*insert)->upsert ? walk_upsert(*(*insert)->upsert, f) : EngineStatus(Unit{});
  }
  if (auto* del = std::get_if<std::unique_ptr<parser::TriggerCommand::Delete>>(&command.v)) {
    return walk_box((*del)->where_clause, f);
  }
  // The last alternative is fetched without a test, so a new kind of command needs its own branch
  // above; std::get throws for it otherwise.
  auto& select = std::get<parser::TriggerCommand::SelectCmd>(command.v);
  return select.select ? for_each_row_reference(*select.select, f) : EngineStatus(Unit{});
}

EngineStatus rewrite_row_references(parser::Expr& e, const RowReferences& refs) {
  return for_each_row_reference(e, to_registers(refs));
}

EngineStatus rewrite_select_row_references(parser::Select& select, const RowReferences& refs) {
  return for_each_row_reference(select, to_registers(refs));
}

EngineStatus rewrite_upsert_row_references(parser::Upsert& upsert, const RowReferences& refs) {
  return walk_upsert(upsert, to_registers(refs));
}

std::vector<parser::SetClause> copy_set_clauses(const std::vector<parser::SetClause>& sets) {
  std::vector<parser::SetClause> out;
  // The target names are copied as they are and the expression is cloned, so rewriting the copy
  // cannot reach the source.
  for (const auto& set : sets) out.push_back(parser::SetClause{set.col_names, parser::copy_expr(set.expr)});
  return out;
}

std::unique_ptr<parser::Upsert> copy_upsert(const parser::Upsert* upsert) {
  if (!upsert) return nullptr;
  auto out = std::make_unique<parser::Upsert>();
  if (upsert->index) {
    out->index = std::make_unique<parser::UpsertIndex>(parser::UpsertIndex{
        parser::copy_sorted_columns(upsert->index->targets), parser::copy_expr_box(upsert->index->where_clause)});
  }
  if (upsert->do_clause) {
    out->do_clause = std::make_unique<parser::UpsertDo>(
        parser::UpsertDo{upsert->do_clause->nothing, copy_set_clauses(upsert->do_clause->sets),
                         parser::copy_expr_box(upsert->do_clause->where_clause)});
  }
  // Recurses along the chain until the null `next`, which the first line turns into nullptr, so
  // the clauses keep their order.
  out->next = copy_upsert(upsert->next.get());
  return out;
}

EngineResult<parser::ParsedStatement> trigger_command_to_statement(const parser::TriggerCommand& command,
                                                                   const RowReferences& refs) {
  using S = parser::ParsedStatement;
  parser::ParsedStatement out;
  if (auto* update = std::get_if<std::unique_ptr<parser::TriggerCommand::Update>>(&command.v)) {
    const auto& u = **update;
    auto stmt = std::make_unique<S::Update>();
    stmt->or_conflict = u.or_conflict;
    stmt->tbl_name = parser::QualifiedName::single(u.tbl_name);
    stmt->sets = copy_set_clauses(u.sets);
    // Rewrites the fresh copies, never `u.sets`, which belongs to the stored command.
    for (auto& set : stmt->sets) MERIDRA_CHECK(rewrite_row_references(set.expr, refs));
    stmt->from = copy_from(u.from);
    if (stmt->from) MERIDRA_CHECK(walk_from(*stmt->from, to_registers(refs)));
    stmt->where_clause = parser::copy_expr_box(u.where_clause);
    MERIDRA_CHECK(walk_box(stmt->where_clause, to_registers(refs)));
    out.v = std::move(stmt);
  } else if (auto* insert = std::get_if<std::unique_ptr<parser::TriggerCommand::Insert>>(&command.v)) {
    const auto& i = **insert;
    // A trigger's statements deliver no rows of their own.
    if (i.returning) return Err{EngineError::parse("cannot use RETURNING in a trigger")};
    auto stmt = std::make_unique<S::Insert>();
    stmt->or_conflict = i.or_conflict;
    stmt->tbl_name = parser::QualifiedName::single(i.tbl_name);
    stmt->columns = i.col_names;
    // An INSERT command without a select is taken as DEFAULT VALUES.
    stmt->body.default_values = !i.select;
    stmt->body.select = parser::copy_select_box(i.select);
    if (stmt->body.select) MERIDRA_CHECK(rewrite_select_row_references(*stmt->body.select, refs));
    stmt->body.upsert = copy_upsert(i.upsert.get());
    // With no excluded_row in `refs`, SET a = excluded.a + NEW.b has only NEW.b replaced here.
    if (stmt->body.upsert) MERIDRA_CHECK(rewrite_upsert_row_references(*stmt->body.upsert, refs));
    out.v = std::move(stmt);
  } else if (auto* del = std::get_if<std::unique_ptr<parser::TriggerCommand::Delete>>(&command.v)) {
    auto stmt = std::make_unique<S::Delete>();
    stmt->tbl_name = parser::QualifiedName::single((*del)->tbl_name);
    stmt->where_clause = parser::copy_expr_box((*del)->where_clause);
    MERIDRA_CHECK(walk_box(stmt->where_clause, to_registers(refs)));
    out.v = std::move(stmt);
  } else {
    const auto& select = std::get<parser::TriggerCommand::SelectCmd>(command.v);
    S::Select stmt{parser::copy_select_box(select.select)};
    if (stmt.select) MERIDRA_CHECK(rewrite_select_row_references(*stmt.select, refs));
    out.v = std::move(stmt);
  }
  return out;
}

}  // namespace quorl::core
