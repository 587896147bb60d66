/*
 * Turns an expression tree into instructions that leave its value in a register the caller names.
 * Each call builds a Translator, whose expr() is the recursive entry: it bounds the depth, decides
 * whether constant code may be hoisted, tries registers that already hold the value, and only then
 * dispatches on the node's kind. Operands go back through expr() into fresh registers or straight
 * into the target. Alongside the value, the builder's current_collation tells which collation the
 * last translated expression carries, so a node must set or clear it after its operands, which
 * overwrite it.
 */
#include "sql/core/translate/expr/translate_expr.hpp"

#include "common/saturating_cast.hpp"
#include "common/unicode.hpp"
#include "sql/core/functions/resolve_function.hpp"
#include "sql/core/schema/expr_equivalence.hpp"
#include "sql/core/translate/expr/binary_emit.hpp"
#include "sql/core/translate/expr/expression_subquery.hpp"
#include "sql/core/translate/expr/function_call.hpp"
#include "sql/core/translate/expr/function_lookup.hpp"
#include "sql/core/translate/expr/in_list_lookup.hpp"
#include "sql/core/translate/expr/literal_value.hpp"
#include "sql/core/translate/expr/raise.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/aggregates.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"
#include "sql/core/types/numeric_literal.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

EngineError internal(const char* what) { return EngineError::internal(what); }

// Makes current_collation describe e, keeping apart a collation that was written out and one that
// is implied. An expression with none clears the field, or the collation of whatever was
// translated before would linger.
void set_collation(ProgramBuilder& b, const Expr& e, const TableReferences* refs) {
  ExprCollation c = expr_collation(e, refs);
  switch (c.kind) {
    case ExprCollation::Kind::None: b.current_collation.reset(); break;
    case ExprCollation::Kind::Implicit:
      b.current_collation = std::make_pair(c.collation, vdbe::CollationKind::Implicit);
      break;
    case ExprCollation::Kind::Explicit:
      b.current_collation = std::make_pair(c.collation, vdbe::CollationKind::Explicit);
      break;
  }
}

// The cursor through which a table of an enclosing query, or one of this query read only through an
// index, yields column `column`: its table cursor, or an index cursor of that table holding the column.
std::optional<std::pair<std::size_t, std::optional<std::size_t>>> any_cursor_for(const ProgramBuilder& b,
                                                                                   TableReferenceId id,
                                                                                   std::size_t column) {
  // The table cursor wins when there is one, and the second half of the pair is then empty.
  // Otherwise the first index cursor holding the column is taken, and the second half is the
  // column's position within that index, not within the table.
  if (auto c = b.find_cursor_id(vdbe::CursorKey::table(id))) return std::make_pair(*c, std::optional<std::size_t>{});
  const auto& cursors = b.cursors();
  for (std::size_t i = 0; i < cursors.size(); ++i) {
    const auto& key = cursors[i].key;
    if (!key || !(key->table_reference_id == id) || !key->index) continue;
    const auto& cols = key->index->columns;
    for (std::size_t j = 0; j < cols.size(); ++j) {
      if (cols[j].pos_in_table == column) return std::make_pair(i, std::optional<std::size_t>(j));
    }
  }
  return std::nullopt;
}

struct Translator {
  ProgramBuilder& b;
  // May be null. Literals and operators over them still translate then, but columns, rowids and
  // subqueries return an error.
  const TableReferences* refs;
  const ExprEnv& env;
  // Nesting of expr() calls at this moment, not a count of nodes: it goes up on entry and down on
  // return, so siblings do not add up. The check comes before the recursion, which bounds the use
  // of the native stack.
  std::size_t depth = 0;

  EngineResult<std::size_t> expr(const Expr& e, std::size_t target, bool hoist = true) {
    if (++depth > kMaxExprDepth) return Err{expr_too_deep_error()};
    auto r = hoist ? with_spans(e, target) : without_spans(e, target);
    --depth;
    return r;
  }

  // Translates as usual and then drops the constant spans recorded since the start, those of
  // nested operands included, so that all the code stays where it was emitted. Callers need this
  // where several expressions write one register or where a branch decides which of them runs.
  EngineResult<std::size_t> without_spans(const Expr& e, std::size_t target) {
    const std::size_t spans = b.constant_span_count();
    MERIDRA_TRY(std::size_t r, with_spans(e, target));
    b.truncate_constant_spans(spans);
    return r;
  }

  EngineResult<std::size_t> with_spans(const Expr& e, std::size_t target) {
    std::optional<std::size_t> opened;
    const bool constant = is_constant_expr(e, env.extensions);
    if (constant) opened = b.open_constant_span();
    else b.close_open_constant_spans();
    // A constant is computed once at the program's start; a copy of a register the loop fills (a group's
    // copy of the constant result column) would run there too, before that register holds anything.
    std::optional<std::size_t> cached = constant ? std::nullopt : env.cached_register(e);
    // In a correlated subquery, an expression over the outer row alone may already sit in a
    // register of the enclosing query. This is tried only after this query's own registers, and
    // never for a constant.
    if (!cached && !constant && env.outer && reads_only_enclosing_tables(e)) {
      cached = env.outer_cached_register(e);
      // The copy replaces code that would have read the tables, and the nodes below e are not
      // visited, so their reads are reported here by a walk of the whole expression.
      if (cached) note_tables_read(e);
    }
    // Reported whether or not the value is cached. Only e itself is looked at, since operands
    // report themselves when expr() reaches them.
    if (auto* c = std::get_if<Expr::Column>(&e.v)) env.note_table_read(c->table.value);
    else if (auto* r = std::get_if<Expr::RowId>(&e.v)) env.note_table_read(r->table.value);
    if (cached) {
      b.emit_insn(insn::Copy{.src_reg = *cached, .dst_reg = target, .amount = 0});
      // A cached value skips body(), which would otherwise have set the collation, so it is set
      // here.
      set_collation(b, e, refs);
    } else {
      MERIDRA_CHECK(body(e, target));
    }
    if (opened) b.close_constant_span(*opened);
    return target;
  }

  void note_tables_read(const Expr& e) const {
    (void)visit_expr(e, [&](const Expr& n) -> EngineStatus {
      if (auto* c = std::get_if<Expr::Column>(&n.v)) env.note_table_read(c->table.value);
      else if (auto* r = std::get_if<Expr::RowId>(&n.v)) env.note_table_read(r->table.value);
      return Unit{};
    });
  }

  // Whether the expression reads columns, all of tables of an enclosing query (none of this query's own).
  bool reads_only_enclosing_tables(const Expr& e) const {
    // With outer table o and own table t, o.a + 1 qualifies, o.a + t.b does not, and neither does
    // 1 + 2, which reads no column. A nested subquery counts as the query's own, because the walk
    // does not establish which tables it reads.
    if (!refs) return false;
    bool any = false, own = false;
    (void)visit_expr(e, [&](const Expr& n) -> EngineStatus {
      std::optional<TableReferenceId> id;
      if (auto* c = std::get_if<Expr::Column>(&n.v)) id = c->table;
      else if (auto* r = std::get_if<Expr::RowId>(&n.v)) id = r->table;
      else if (n.is<Expr::Exists>() || n.is<Expr::InSelect>() || n.is<Expr::Subquery>()) own = true;
      if (id) {
        any = true;
        if (refs->find_joined(*id)) own = true;
      }
      return Unit{};
    });
    return any && !own;
  }

  EngineStatus body(const Expr& e, std::size_t target) {
    // Overload resolution picks the node() for the alternative held, so a new kind of expression
    // needs an overload of its own before this compiles.
    return std::visit([&](const auto& n) -> EngineStatus { return this->node(n, e, target); }, e.v);
  }

  EngineStatus node(const Expr::Between&, const Expr&, std::size_t) {
    return Err{internal("expression should have been rewritten in optimizer")};
  }

  EngineStatus node(const Expr::Binary& n, const Expr& e, std::size_t target) {
    const bool shared = expressions_equivalent_deterministic(*n.lhs, *n.rhs);
    const bool arrow = n.op == parser::Operator::ArrowRight || n.op == parser::Operator::ArrowRightShift;
    std::size_t l, r;
    // In x * x the operand is evaluated once and its register serves as both sides. The arrow
    // operators get two adjacent registers even when their operands are equivalent.
    if (shared && !arrow) {
      l = r = b.alloc_register();
      MERIDRA_CHECK(expr(*n.lhs, l));
    } else {
      l = b.alloc_registers(2);
      r = l + 1;
      MERIDRA_CHECK(expr(*n.lhs, l));
      MERIDRA_CHECK(expr(*n.rhs, r));
    }
    // Worked out from the trees after both operands are translated, since each translation leaves
    // its own collation in the builder. The combined one must be in place when the operator is
    // emitted, and it is cleared afterwards because the result does not carry it.
    ExprCollation c = combine_collations(expr_collation(*n.lhs, refs), expr_collation(*n.rhs, refs));
    if (c.kind == ExprCollation::Kind::None) b.current_collation.reset();
    else
      b.current_collation =
          std::make_pair(c.collation, c.kind == ExprCollation::Kind::Explicit ? vdbe::CollationKind::Explicit
                                                                              : vdbe::CollationKind::Implicit);
    MERIDRA_CHECK(emit_binary_operator(b, n.op, l, r, target, *n.lhs, *n.rhs, refs));
    b.current_collation.reset();
    (void)e;
    return Unit{};
  }

  bool expressions_equivalent_deterministic(const Expr& l, const Expr& r);

  EngineStatus node(const Expr::Case& n, const Expr&, std::size_t target) {
    BranchOffset end = b.allocate_label();
    BranchOffset next = b.allocate_label();
    // With a base, r holds it for the whole CASE and r + 1 takes each WHEN value in turn; without
    // one, r takes each condition.
    std::size_t r = b.alloc_registers(n.base ? 2 : 1);
    if (n.base) MERIDRA_CHECK(expr(*n.base, r));
    for (auto& [when, then] : n.when_then_pairs) {
      const std::size_t w = n.base ? r + 1 : r;
      // Not hoisted: the WHEN parts share one register, so if constants were moved to the
      // program's start, only the last one would be left for all the comparisons.
      MERIDRA_CHECK(expr(when, w, false));
      if (n.base) {
        // Each WHEN value is compared as base = value would be: the pair's affinity and collation.
        const ExprCollation c = combine_collations(expr_collation(*n.base, refs), expr_collation(when, refs));
        std::optional<Collation> collation;
        if (c.kind != ExprCollation::Kind::None) collation = c.collation;
        // Jumping on NULL makes a NULL on either side a mismatch, so CASE NULL WHEN NULL THEN 1
        // ELSE 2 END gives 2.
        b.emit_insn(insn::Ne{.lhs = r, .rhs = w, .target_pc = next,
                             .flags = comparison_flags(*n.base, when, refs).with_jump_if_null(),
                             .collation = collation});
      } else {
        // A condition that is NULL skips its THEN just as a false one does.
        b.emit_insn(insn::IfNot{.reg = r, .target_pc = next, .jump_if_null = true});
      }
      // Every THEN and the ELSE write the same target, so they too must stay inside their
      // branches. For CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' END with x = 2, the first Ne jumps to
      // the second pair, which writes 'b' and leaves for `end` past the final Null.
      MERIDRA_CHECK(expr(then, target, false));
      b.emit_insn(insn::Goto{.target_pc = end});
      b.resolve_label_checked(next);
      // Each pair has a label of its own: the one just bound marks where the next pair or the ELSE
      // starts, and the new one serves that next pair.
      next = b.allocate_label();
    }
    if (n.else_expr) MERIDRA_CHECK(expr(*n.else_expr, target, false));
    else b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
    b.resolve_label_checked(end);
    // The last allocated label guards no branch; binding it keeps every label bound.
    b.resolve_label_checked(next);
    b.current_collation.reset();
    return Unit{};
  }

  EngineStatus node(const Expr::Cast& n, const Expr& e, std::size_t target) {
    if (!n.type_name) return Err{internal("CAST without a type name")};
    // CAST is emitted as a two-argument function, whose arguments must lie side by side: the value
    // in r and the upper-cased type name in r + 1.
    const std::size_t r = b.alloc_registers(2);
    MERIDRA_CHECK(expr(*n.expr, r));
    b.emit_insn(insn::String8{.value = meridra::common::to_upper_utf8(n.type_name->name), .dest = r + 1});
    // The name is the same for every row, so its load is marked constant even when the value
    // beside it changes.
    b.mark_last_insn_constant();
    b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = r, .dest = target,
                               .func = FuncCtx{Func(ScalarFunc(ScalarFunc::Cast)), 2}});
    set_collation(b, e, refs);
    return Unit{};
  }

  EngineStatus node(const Expr::Collate& n, const Expr& e, std::size_t target) {
    // The operand goes straight into the target, since COLLATE changes no value. Its collation is
    // then replaced by that of the whole expression, so set_collation has to come last.
    MERIDRA_CHECK(expr(*n.expr, target));
    MERIDRA_CHECK(collation_from_name(n.collation));
    set_collation(b, e, refs);
    return Unit{};
  }

  // A qualified name still unbound here had no table to bind to (a VALUES row, a trigger's INSERT ..
  // VALUES): the SQL names a column that does not exist, as with a bare name.
  EngineStatus node(const Expr::DoublyQualified& n, const Expr&, std::size_t) {
    return Err{EngineError::parse("no such column: " + n.schema.text + "." + n.table.text + "." + n.column.text)};
  }
  EngineStatus node(const Expr::Qualified& n, const Expr&, std::size_t) {
    return Err{EngineError::parse("no such column: " + n.table.text + "." + n.column.text)};
  }

  EngineStatus node(const Expr::Exists& n, const Expr&, std::size_t target) {
    if (!refs) return Err{EngineError::parse("EXISTS subquery requires an enclosing query with table references")};
    MERIDRA_TRY(auto planned, plan_expression_subquery(b, env, *refs, *n.select));
    // The flag asks for existence only; the scalar subquery below passes false through the same
    // emitter to get the value.
    MERIDRA_CHECK(emit_expression_subquery(b, env, std::move(planned), true, target));
    b.current_collation.reset();
    return Unit{};
  }

  EngineStatus node(const Expr::Subquery& n, const Expr&, std::size_t target) {
    if (!refs) return Err{EngineError::parse("scalar subquery requires an enclosing query with table references")};
    MERIDRA_TRY(auto planned, plan_expression_subquery(b, env, *refs, *n.select));
    MERIDRA_CHECK(emit_expression_subquery(b, env, std::move(planned), false, target));
    b.current_collation.reset();
    return Unit{};
  }

  EngineStatus node(const Expr::InSelect& n, const Expr&, std::size_t target) {
    if (!refs) return Err{EngineError::parse("IN (SELECT ...) requires an enclosing query with table references")};
    const std::size_t lhs = b.alloc_register();
    // The left value is computed into its own register before the subquery's code, which then
    // compares against it. The affinity and collation passed on are those of the left operand.
    MERIDRA_CHECK(expr(*n.lhs, lhs));
    MERIDRA_TRY(auto planned, plan_expression_subquery(b, env, *refs, *n.rhs));
    MERIDRA_CHECK(emit_in_subquery(b, env, std::move(planned), lhs, target, n.negated,
                                   expr_comparison_affinity(*n.lhs, refs), expr_collation(*n.lhs, refs)));
    b.current_collation.reset();
    return Unit{};
  }

  EngineStatus node(const Expr::FunctionCall& n, const Expr&, std::size_t target) {
    // Arguments come back through this same Translator, so they count towards the same depth
    // limit, and the function's emitter chooses for each whether it may be hoisted.
    MERIDRA_CHECK(translate_function_call(b, refs, n, target, env, [this](const Expr& x, std::size_t t, bool hoist) {
      return expr(x, t, hoist);
    }));
    b.current_collation.reset();
    return Unit{};
  }

  EngineStatus node(const Expr::FunctionCallStar& n, const Expr&, std::size_t) {
    // count(*) where no aggregate can be (WHERE, GROUP BY) is a misplaced aggregate, not a wrong '*'.
    auto f = resolve_function(function_name_for_lookup(n.name.text), 0);
    if (f.ok() && f->agg()) return Err{EngineError::parse("aggregation function in non-aggregation context")};
    return Err{EngineError::parse(n.name.text + "(*) is invalid: '*' may only be used with an aggregate function")};
  }

  EngineStatus node(const Expr::Id& n, const Expr&, std::size_t) {
    return Err{
        EngineError::parse("no such column: " + n.id.text + " - should this be a string literal in single-quotes?")};
  }

  EngineStatus node(const Expr::Column& n, const Expr& e, std::size_t target) {
    if (!refs) return Err{internal("a column reference needs the statement's table references")};
    // For a table that the environment says has no row to read, the column is NULL and no cursor
    // is touched. The collation is still set, so the column compares as it would with a row.
    if (env.reads_no_row(n.table.value)) {
      set_collation(b, e, refs);
      b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
      return Unit{};
    }
    // Null when the table belongs to an enclosing query; the cursor then has to be searched for
    // among those the builder already has.
    const JoinedTable* joined = refs->find_joined(n.table);
    const Table* table = refs->find_table(n.table);
    if (!table) return Err{internal("table reference should be found")};
    // Guards the indexing of column_list() further down.
    if (n.column >= table->column_list().size()) return Err{EngineError::parse("column index out of bounds")};
    set_collation(b, e, refs);
    switch (table->kind()) {
      case Table::Kind::Virtual:
        b.emit_insn(insn::VColumn{.cursor_id = b.resolve_cursor_id(vdbe::CursorKey::table(n.table)), .column = n.column,
                                  .dest = target});
        return Unit{};
      case Table::Kind::FromClauseSubquery: {
        auto* sub = table->subquery();
        if (!sub->result_columns_start_reg) return Err{internal("Subquery result_columns_start_reg must be set")};
        // The subquery's result columns lie in consecutive registers: with the first in 12, column
        // 2 is copied from 14.
        b.emit_insn(insn::Copy{.src_reg = *sub->result_columns_start_reg + n.column, .dst_reg = target, .amount = 0});
        return Unit{};
      }
      case Table::Kind::View:
        return Err{EngineError::parse("view must be expanded into a subquery before column access")};
      case Table::Kind::Pseudo: return Err{internal("column of a pseudo table")};
      case Table::Kind::BTree: break;
    }
    const Column& column = table->column_list()[n.column];
    std::size_t cursor = 0;
    std::optional<std::size_t> index_position;
    bool rowid_from_table = false;
    if (joined) {
      const auto& index = joined->op.index();
      const bool covering = reads_from_covering_index(*joined);
      // An index entry carries the rowid, so a column that is an alias for it is answered from the
      // index, whether or not the index covers the query's other columns.
      if (index && n.is_rowid_alias) {
        b.emit_insn(insn::IdxRowId{.cursor_id = b.resolve_cursor_id(vdbe::CursorKey::index_of(n.table, index)),
                                   .dest = target});
        return Unit{};
      }
      if (index && covering) {
        cursor = b.resolve_cursor_id(vdbe::CursorKey::index_of(n.table, index));
        // Translates the position in the table into the one in the index: with table (a, b, c) and
        // an index on (c, a), column c is 2 in the table but 0 in the index.
        for (std::size_t j = 0; j < index->columns.size(); ++j) {
          if (index->columns[j].pos_in_table == n.column) index_position = j;
        }
        if (!index_position) {
          return Err{internal("covering index does not contain the column it is read for")};
        }
      } else {
        // Without a covering index the row itself is read, and a rowid alias then comes from the
        // cursor's RowId and not from a stored column.
        cursor = b.resolve_cursor_id(vdbe::CursorKey::table(n.table));
        rowid_from_table = n.is_rowid_alias;
      }
    } else {
      // The table cursor is preferred here as well. If only an index cursor is found, a rowid
      // alias is taken from its entry, and other columns are read at the position found in that
      // index.
      auto found = any_cursor_for(b, n.table, n.column);
      if (!found) return Err{internal("Either index or table cursor must be opened")};
      cursor = found->first;
      index_position = found->second;
      rowid_from_table = n.is_rowid_alias && !index_position;
      if (n.is_rowid_alias && index_position) {
        b.emit_insn(insn::IdxRowId{.cursor_id = cursor, .dest = target});
        return Unit{};
      }
    }
    if (rowid_from_table) {
      b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = target});
      return Unit{};
    }
    // The two calls number columns differently, by position in the index and by position in the
    // table, so the position must match the kind of cursor.
    if (index_position) b.emit_column(cursor, *index_position, target);
    else b.emit_table_column(cursor, n.column, target);
    // Applies to both ways of reading a stored column. The rowid, virtual table and subquery paths
    // have returned before this.
    b.emit_read_affinity(column, target);
    return Unit{};
  }

  EngineStatus node(const Expr::RowId& n, const Expr&, std::size_t target) {
    if (!refs) return Err{internal("a rowid reference needs the statement's table references")};
    b.current_collation.reset();
    if (env.reads_no_row(n.table.value)) {
      b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
      return Unit{};
    }
    if (const JoinedTable* joined = refs->find_joined(n.table)) {
      const auto& index = joined->op.index();
      // Unlike a column that aliases the rowid, this goes to the index only if it covers the
      // query; otherwise the table cursor is tried first.
      if (index && reads_from_covering_index(*joined)) {
        b.emit_insn(insn::IdxRowId{.cursor_id = b.resolve_cursor_id(vdbe::CursorKey::index_of(n.table, index)),
                                   .dest = target});
        return Unit{};
      }
    }
    if (auto c = b.find_cursor_id(vdbe::CursorKey::table(n.table))) {
      b.emit_insn(insn::RowId{.cursor_id = *c, .dest = target});
      return Unit{};
    }
    // A table of an enclosing query read only through an index: the index entry carries the rowid.
    for (std::size_t i = 0; i < b.cursors().size(); ++i) {
      const auto& key = b.cursors()[i].key;
      if (key && key->table_reference_id == n.table && key->index) {
        b.emit_insn(insn::IdxRowId{.cursor_id = i, .dest = target});
        return Unit{};
      }
    }
    return Err{internal("Either index or table cursor must be opened")};
  }

  EngineStatus node(const Expr::InList& n, const Expr&, std::size_t target) {
    b.current_collation.reset();
    // An empty list has a definite answer even for a NULL left side: IN () is 0 and NOT IN () is
    // 1. The left operand is not translated at all.
    if (!n.rhs || n.rhs->empty()) {
      b.emit_insn(insn::Integer{.value = n.negated ? 1 : 0, .dest = target});
      return Unit{};
    }
    const std::size_t l = b.alloc_register();
    MERIDRA_CHECK(expr(*n.lhs, l));
    // The lookup converts the left value in place, which is harmless because l was allocated for
    // this node alone. The values use the unhoisted entry point, as they all pass through one
    // register.
    if (const auto comparison = in_list_lookup_comparison(n, refs)) {
      auto value = [this](const Expr& x, std::size_t t) { return translate_expr_no_constant_opt(b, refs, x, t, env); };
      return emit_in_list_lookup(b, n, *comparison, l, target, value);
    }
    // The first comparison lands in the target and each later one is folded into it, so a NOT IN
    // (1, 2) becomes a <> 1 AND a <> 2. No branch cuts this short; three-valued logic gives the
    // NULL cases: 3 IN (1, NULL) is 0 OR NULL, hence NULL.
    for (std::size_t i = 0; i < n.rhs->size(); ++i) {
      const std::size_t dest = i == 0 ? target : b.alloc_register();
      MERIDRA_CHECK(in_list_element(*n.lhs, l, (*n.rhs)[i], n.negated, dest));
      if (i > 0) {
        if (n.negated) b.emit_insn(insn::And{.lhs = target, .rhs = dest, .dest = target});
        else b.emit_insn(insn::Or{.lhs = target, .rhs = dest, .dest = target});
      }
    }
    b.current_collation.reset();
    return Unit{};
  }

  // One comparison of an IN list as a value: lhs = element (or <>), under the left operand's affinity and
  // collation alone.
  EngineStatus in_list_element(const Expr& lhs, std::size_t l, const Expr& element, bool negated, std::size_t dest) {
    // A register for each element, since constant elements may be hoisted here and would overwrite
    // one another in a shared one.
    const std::size_t c = b.alloc_register();
    MERIDRA_CHECK(expr(element, c));
    const auto [collation, affinity] = in_list_value_comparison(lhs, refs);
    emit_comparison_value(b, negated ? parser::Operator::NotEquals : parser::Operator::Equals, l, c, dest,
                          vdbe::CmpInsFlags{}.with_affinity(affinity), collation);
    return Unit{};
  }

  EngineStatus node(const Expr::InTable&, const Expr&, std::size_t) {
    return Err{EngineError::parse("IN <table> is not supported yet; use IN (SELECT ...)")};
  }

  EngineStatus null_test(const parser::ExprBox& operand, bool is_null, std::size_t target) {
    const std::size_t r = b.alloc_register();
    MERIDRA_CHECK(expr(*operand, r));
    // Writes 1 first and jumps over the 0 when the test holds, so the result is never NULL. The
    // operand needs a register apart from the target, which is overwritten before the test reads
    // it.
    b.emit_insn(insn::Integer{.value = 1, .dest = target});
    BranchOffset l = b.allocate_label();
    if (is_null) b.emit_insn(insn::IsNull{.reg = r, .target_pc = l});
    else b.emit_insn(insn::NotNull{.reg = r, .target_pc = l});
    b.emit_insn(insn::Integer{.value = 0, .dest = target});
    b.resolve_label_checked(l);
    b.current_collation.reset();
    return Unit{};
  }
  EngineStatus node(const Expr::IsNull& n, const Expr&, std::size_t target) { return null_test(n.expr, true, target); }
  EngineStatus node(const Expr::NotNull& n, const Expr&, std::size_t target) {
    return null_test(n.expr, false, target);
  }

  EngineStatus node(const Expr::Like& n, const Expr& e, std::size_t target) {
    auto sub = [this](const Expr& x, std::size_t t) { return expr(x, t); };
    // The pattern match is emitted without regard to the negation, which is applied here to its
    // result; a NULL match stays NULL under Not.
    if (n.negated) {
      const std::size_t r = b.alloc_register();
      MERIDRA_CHECK(translate_pattern_match(b, e, r, sub));
      b.emit_insn(insn::Not{.reg = r, .dest = target});
    } else {
      MERIDRA_CHECK(translate_pattern_match(b, e, target, sub));
    }
    b.current_collation.reset();
    return Unit{};
  }

  EngineStatus node(const Expr::Literal& n, const Expr&, std::size_t target) {
    // Cleared once for all kinds of literal, since the cases below return on their own.
    b.current_collation.reset();
    using K = parser::Literal::Kind;
    switch (n.literal.kind) {
      case K::Numeric: {
        MERIDRA_TRY(Value v, parse_numeric_literal(n.literal.text));
        emit_number(v, target);
        return Unit{};
      }
      case K::String:
        b.emit_insn(insn::String8{.value = string_literal_value(n.literal.text), .dest = target});
        return Unit{};
      case K::Blob: b.emit_insn(insn::Blob{.value = blob_literal_value(n.literal.text), .dest = target}); return Unit{};
      case K::Null:
        b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
        return Unit{};
      case K::CurrentDate:
      case K::CurrentTime:
      case K::CurrentTimestamp: {
        // The date and time functions without arguments give the current moment in the three forms.
        ScalarFunc f = n.literal.kind == K::CurrentDate ? ScalarFunc(ScalarFunc::Date)
                       : n.literal.kind == K::CurrentTime ? ScalarFunc(ScalarFunc::Time)
                                                          : ScalarFunc(ScalarFunc::DateTime);
        // With zero arguments no register is read, so the next free one is named as the start
        // without being allocated.
        b.emit_insn(insn::Function{.constant_mask = 0, .start_reg = b.next_free_register(), .dest = target,
                                   .func = FuncCtx{Func(f), 0}});
        return Unit{};
      }
      case K::Keyword: return Err{internal("a keyword literal never reaches expression translation")};
    }
    return Unit{};
  }

  void emit_number(const Value& v, std::size_t target) {
    if (v.is_integer()) b.emit_insn(insn::Integer{.value = v.as_integer(), .dest = target});
    else b.emit_insn(insn::Real{.value = v.as_float(), .dest = target});
  }

  EngineStatus node(const Expr::Name&, const Expr&, std::size_t) {
    return Err{internal("a bare name never reaches expression translation")};
  }

  EngineStatus node(const Expr::Parenthesized& n, const Expr&, std::size_t target) {
    if (n.exprs.empty()) return Err{EngineError::parse("parenthesized expression with no arguments")};
    // Parentheses around one expression are transparent: the value goes to the same target and the
    // inner collation stays. A list such as (a, b) is refused because it has no single value.
    if (n.exprs.size() > 1)
      return Err{EngineError::parse("parenthesized expression should have exactly one expression")};
    MERIDRA_CHECK(expr(n.exprs.front(), target));
    return Unit{};
  }

  EngineStatus node(const Expr::Raise& n, const Expr&, std::size_t target) {
    MERIDRA_CHECK(translate_raise(b, n.resolve, n.message.get(), target));
    return Unit{};
  }

  EngineStatus node(const Expr::Register& n, const Expr&, std::size_t target) {
    b.emit_insn(insn::Copy{.src_reg = n.reg, .dst_reg = target, .amount = 0});
    return Unit{};
  }

  EngineStatus node(const Expr::Unary& n, const Expr& e, std::size_t target) {
    using U = parser::UnaryOperator;
    auto* lit = std::get_if<Expr::Literal>(&n.expr->v);
    const bool numeric = lit && lit->literal.kind == parser::Literal::Kind::Numeric;
    switch (n.op) {
      case U::Negative:
        if (numeric) {
          // The sign is joined to the digits before parsing, because 9223372036854775808 alone
          // exceeds the largest 64-bit integer while -9223372036854775808 fits exactly.
          MERIDRA_TRY(Value v, parse_numeric_literal("-" + lit->literal.text));
          emit_number(v, target);
          b.current_collation.reset();
          return Unit{};
        } else {
          const std::size_t r1 = b.alloc_register();
          MERIDRA_CHECK(expr(*n.expr, r1));
          const std::size_t r0 = b.alloc_register();
          b.emit_insn(insn::Integer{.value = 0, .dest = r0});
          b.mark_last_insn_constant();
          // Any other operand is negated as 0 - x, with the zero marked constant so that it need
          // not be loaded for each row.
          b.emit_insn(insn::Subtract{.lhs = r0, .rhs = r1, .dest = target});
          b.current_collation.reset();
          return Unit{};
        }
      case U::Not: {
        const std::size_t r = b.alloc_register();
        MERIDRA_CHECK(expr(*n.expr, r));
        b.emit_insn(insn::Not{.reg = r, .dest = target});
        b.current_collation.reset();
        return Unit{};
      }
      case U::Positive:
        // Unary plus emits no instruction of its own; only the collation is set again, for the
        // whole expression.
        MERIDRA_CHECK(expr(*n.expr, target));
        set_collation(b, e, refs);
        return Unit{};
      case U::BitwiseNot:
        if (numeric) {
          MERIDRA_TRY(Value v, parse_numeric_literal(lit->literal.text));
          // Folded during translation: ~5 is emitted as -6. A real is first brought to a 64-bit
          // integer, clamped at the limits when it is out of range.
          const std::int64_t i =
              v.is_integer() ? v.as_integer() : meridra::common::saturating_cast<std::int64_t>(v.as_float());
          b.emit_insn(insn::Integer{.value = ~i, .dest = target});
        } else if (lit && lit->literal.kind == parser::Literal::Kind::Null) {
          b.emit_insn(insn::Null{.dest = target, .dest_end = std::nullopt});
        } else {
          const std::size_t r = b.alloc_register();
          MERIDRA_CHECK(expr(*n.expr, r));
          b.emit_insn(insn::BitNot{.reg = r, .dest = target});
        }
        b.current_collation.reset();
        return Unit{};
    }
    return Unit{};
  }

  EngineStatus node(const Expr::Variable& n, const Expr&, std::size_t target) {
    // Registers the parameter with the builder and gets the index under which the instruction
    // fetches the bound value at run time. A text that cannot be registered ends the translation.
    MERIDRA_TRY(std::size_t index, b.parameters.push(n.text));
    b.emit_insn(insn::Variable{.index = index, .dest = target});
    b.current_collation.reset();
    return Unit{};
  }
};

// Testing l alone for determinism is enough, because r has just been found equivalent to it.
bool Translator::expressions_equivalent_deterministic(const Expr& l, const Expr& r) {
  // Two occurrences share one evaluation only when they must agree: no random(), no subquery.
  return expressions_equivalent(l, r) && expr_is_deterministic(l);
}

}  // namespace

EngineResult<std::size_t> translate_expr(ProgramBuilder& b, const TableReferences* refs, const Expr& e,
                                         std::size_t target, const ExprEnv& env) {
  Translator t{b, refs, env};
  return t.expr(e, target, true);
}

EngineResult<std::size_t> translate_expr_no_constant_opt(ProgramBuilder& b, const TableReferences* refs,
                                                         const Expr& e, std::size_t target, const ExprEnv& env) {
  // Only the outermost call passes false, yet the whole tree stays in place, since the spans its
  // operands record are dropped together with its own.
  Translator t{b, refs, env};
  return t.expr(e, target, false);
}

}  // namespace quorl::core
