/*
 * Emits the nested loops of a query's FROM clause as virtual machine instructions. init_loop opens
 * the cursors and prepares the LEFT JOIN state, open_table_loop writes the loop heads from the
 * outermost table inwards, emit_loop_body_for_plan writes what is done with a joined row, and
 * close_table_loop writes the tails from the innermost table outwards. They must run in this
 * order, since they share labels and registers through ctx: a head resolves a loop's start, while
 * the tail resolves the next_row and exit that the head and body jump to.
 */
#include "sql/core/translate/emitter/main_loop.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/aggregation.hpp"
#include "sql/core/translate/emitter/group_by.hpp"
#include "sql/core/translate/emitter/order_by.hpp"
#include "sql/core/translate/emitter/result_row.hpp"
#include "sql/core/translate/emitter/table_cursors.hpp"
#include "sql/core/translate/expr/condition.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/translate/optimizer/access_path.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/expr_walk.hpp"
#include "sql/core/translate/planner/loop_placement.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
using vdbe::CursorKey;
using vdbe::CursorType;
namespace insn = vdbe::insn;

// Describes an index that exists only while the program runs, whose record holds the named columns
// in the given order. The collations list may be shorter than the names; a column beyond its end
// keeps no collation of its own.
std::shared_ptr<Index> ephemeral_index(std::string name, const std::vector<std::string>& column_names,
                                       const std::vector<std::optional<Collation>>& collations = {}) {
  auto idx = std::make_shared<Index>();
  idx->name = std::move(name);
  idx->root_page = 0;
  idx->unique = false;
  idx->ephemeral = true;
  idx->has_rowid = false;
  for (std::size_t i = 0; i < column_names.size(); ++i) {
    IndexColumn c;
    c.name = column_names[i];
    c.pos_in_table = i;
    if (i < collations.size()) c.collation = collations[i];
    idx->columns.push_back(std::move(c));
  }
  return idx;
}

// The root page is a plain number for a read but a literal operand for a write, because OpenWrite
// can also take its root from a register.
void open_btree(ProgramBuilder& b, std::size_t cursor, std::uint64_t root, const std::string& name, std::size_t db,
                bool write) {
  if (write) {
    b.emit_insn(insn::OpenWrite{
        .cursor_id = cursor, .root_page = vdbe::RegisterOrLiteral::literal(root), .name = name, .db = db});
  } else {
    b.emit_insn(insn::OpenRead{.cursor_id = cursor, .root_page = root, .db = db});
  }
}

// DELETE removes every index entry of a row, so each index of the table other than the one the loop
// reads through gets a write cursor.
void open_other_indexes(ProgramBuilder& b, const JoinedTable& t, const Schema& schema, std::size_t db) {
  // The index the loop reads through is skipped because open_cursors opens it with a write cursor
  // itself; the others are keyed by table reference and index, so that later code can find their
  // cursors.
  const auto& loop_index = t.op.index();
  for (auto& idx : schema.get_indices_of(t.table)) {
    if (loop_index && loop_index->name == idx->name) continue;
    const std::size_t c =
        b.alloc_cursor_id_keyed(CursorKey::index_of(t.internal_id, idx), CursorType::btree_index(idx));
    open_btree(b, c, idx->root_page, idx->name, db, true);
  }
}

// Emits the open instructions for the cursors already allocated to one table. A missing table
// cursor is allowed when reading, as when an index covers the query, but UPDATE and DELETE need it
// to change the row. A table that is neither a b-tree nor virtual, such as a subquery, opens
// nothing.
EngineStatus open_cursors(ProgramBuilder& b, const JoinedTable& t, TableCursors cursors, OperationMode mode,
                          const Schema& schema) {
  auto bt = t.table.btree_table();
  const std::size_t db = bt ? bt->db_index : 0;
  const bool write = mode == OperationMode::UPDATE || mode == OperationMode::DELETE;
  if (t.table.virtual_table()) {
    if (cursors.table && t.op.is_scan()) b.emit_insn(insn::VOpen{.cursor_id = *cursors.table});
    return Unit{};
  }
  if (!bt) return Unit{};
  if (t.op.is_scan()) {
    if (write) MERIDRA_INVARIANT(cursors.table.has_value(), "table cursor is always opened in OperationMode::UPDATE");
    if (cursors.table) open_btree(b, *cursors.table, bt->root_page, bt->name, db, write);
    if (cursors.index) open_btree(b, *cursors.index, t.op.index()->root_page, t.op.index()->name, db, write);
    if (mode == OperationMode::DELETE) open_other_indexes(b, t, schema, db);
    return Unit{};
  }
  if (write) {
    MERIDRA_INVARIANT(cursors.table.has_value(),
                      "table cursor is always opened in OperationMode::DELETE or OperationMode::UPDATE");
    open_btree(b, *cursors.table, bt->root_page, bt->name, db, true);
    if (mode == OperationMode::DELETE) open_other_indexes(b, t, schema, db);
  } else if (cursors.table) {
    open_btree(b, *cursors.table, bt->root_page, bt->name, db, false);
  }
  // An ephemeral index is left out because it has no stored root page to open:
  // build_automatic_index opens it with OpenAutoindex when the loop first starts.
  if (auto* seek = std::get_if<AccessOperation::Seek>(&t.op.v); seek && seek->index && !seek->index->ephemeral) {
    MERIDRA_INVARIANT(cursors.index.has_value(), "index cursor is always opened in Seek with index");
    open_btree(b, *cursors.index, seek->index->root_page, seek->index->name, db, write);
  }
  return Unit{};
}

// The result is a place in the join order, not an index into joined_tables: for the order [t2,
// t0], table t0 is at position 1. A table of an enclosing query is not in the order and gives
// none.
std::optional<std::size_t> join_position(const std::vector<JoinOrderMember>& order, TableReferenceId id) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i].table_id == id) return i;
  }
  return std::nullopt;
}

// The loop position at which a WHERE term is tested, or none when it is tested before the loops.
EngineResult<std::optional<std::size_t>> term_position(const WhereTerm& term,
                                                       const std::vector<JoinOrderMember>& order) {
  // The order must not be empty, or this subtraction would wrap around; emit_terms meets that by
  // running for a loop that exists.
  const std::size_t last = order.size() - 1;
  if (term.from_outer_join)
    return std::optional<std::size_t>(join_position(order, *term.from_outer_join).value_or(last));
  // A subquery may read any table of this query (its names are bound only when it is emitted), so a term
  // holding one is tested in the innermost loop, where every table has its row (a correlated subquery
  // read a table whose loop had not yet started).
  if (expr_contains_subquery(term.expr)) return std::optional<std::size_t>(last);
  MERIDRA_TRY(EvalPosition pos, expr_eval_loop(term.expr, order));
  if (pos.before_loops) return std::optional<std::size_t>{};
  // The cap keeps the term inside the nest, so a position past the innermost loop is tested in the
  // innermost one.
  return std::optional<std::size_t>(std::min(last, pos.loop));
}

// The operator fixes both the direction and the landing place: GE and GT look for the first key at
// or above the probe, LE and LT for the last key at or below it. Only GE and LE pass eq_only on,
// as only they can stop at an equal key.
vdbe::Insn seek_insn(SeekKeyOperator op, bool is_index, std::size_t cursor, std::size_t start, std::size_t n,
                     BranchOffset target) {
  using K = SeekKeyOperator::Kind;
  switch (op.kind) {
    case K::GE:
      return insn::SeekGE{.is_index = is_index,
                          .cursor_id = cursor,
                          .start_reg = start,
                          .num_regs = n,
                          .target_pc = target,
                          .eq_only = op.eq_only};
    case K::GT:
      return insn::SeekGT{
          .is_index = is_index, .cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
    case K::LE:
      return insn::SeekLE{.is_index = is_index,
                          .cursor_id = cursor,
                          .start_reg = start,
                          .num_regs = n,
                          .target_pc = target,
                          .eq_only = op.eq_only};
    case K::LT:
      return insn::SeekLT{
          .is_index = is_index, .cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
  }
  return insn::SeekGE{};
}

// Builds the test that ends an index range, with the operator naming where to stop rather than
// what to keep: for a forward range b < 10 the operator is GE, so the jump is taken at the first
// record that reaches 10. Only the first n columns of the key take part.
vdbe::Insn idx_end_insn(SeekKeyOperator op, std::size_t cursor, std::size_t start, std::size_t n, BranchOffset target) {
  using K = SeekKeyOperator::Kind;
  switch (op.kind) {
    case K::GE: return insn::IdxGE{.cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
    case K::GT: return insn::IdxGT{.cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
    case K::LE: return insn::IdxLE{.cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
    case K::LT: return insn::IdxLT{.cursor_id = cursor, .start_reg = start, .num_regs = n, .target_pc = target};
  }
  return insn::IdxGE{};
}

// The counterpart of idx_end_insn for a cursor on the table itself, where the row's key is a rowid
// already read into a register. lhs must be that rowid and rhs the bound, since the operator is
// not symmetric.
vdbe::Insn rowid_end_insn(SeekKeyOperator op, std::size_t lhs, std::size_t rhs, BranchOffset target,
                          vdbe::CmpInsFlags flags, std::optional<Collation> coll) {
  using K = SeekKeyOperator::Kind;
  switch (op.kind) {
    case K::GE: return insn::Ge{.lhs = lhs, .rhs = rhs, .target_pc = target, .flags = flags, .collation = coll};
    case K::GT: return insn::Gt{.lhs = lhs, .rhs = rhs, .target_pc = target, .flags = flags, .collation = coll};
    case K::LE: return insn::Le{.lhs = lhs, .rhs = rhs, .target_pc = target, .flags = flags, .collation = coll};
    case K::LT: return insn::Lt{.lhs = lhs, .rhs = rhs, .target_pc = target, .flags = flags, .collation = coll};
  }
  return insn::Ge{};
}

// The probe takes the column's affinity, as the comparison the seek stands for would convert it.
void apply_affinity(ProgramBuilder& b, std::size_t reg, Affinity a) {
  if (a == Affinity::Blob) return;
  b.emit_insn(insn::Affinity{.start_reg = reg, .count = 1, .affinities = std::string(1, affinity_letter(a))});
}

// Writes the loop heads for one call of open_table_loop. It borrows the program, context and terms
// by reference, so what it changes outlives it: consumed terms are not tested again, in_list is
// read by close_table_loop, and order_by_consumed is read by emit_loop_body_for_plan.
struct LoopOpener {
  ProgramBuilder& b;
  EmitContext& ctx;
  TableReferences& refs;
  const std::vector<JoinOrderMember>& order;
  std::vector<WhereTerm>& terms;
  // The order a module's table may deliver its rows in (a virtual table at the outermost loop only).
  std::optional<TableReferenceId> ordering_table;
  std::vector<VirtualIndexOrderBy> ordering_list;
  bool has_order_by = false;

  // Fills the index by one full pass over the table, using the loop's own table cursor. The pass
  // sits inside the loop head, so it is guarded by Once: when an outer row opens the loop again,
  // control jumps straight to built and the filled index is sought as it is.
  EngineStatus build_automatic_index(const JoinedTable& t, const Index& idx, TableCursors cursors) {
    MERIDRA_INVARIANT(cursors.table.has_value(), "an ephemeral index must have a source table cursor");
    MERIDRA_INVARIANT(cursors.index.has_value(), "an ephemeral index must have an index cursor");
    BranchOffset built = b.allocate_label();
    b.emit_insn(insn::Once{.target_pc_when_reentered = built});
    b.emit_insn(insn::OpenAutoindex{.cursor_id = *cursors.index});
    BranchOffset top = b.allocate_label();
    // An empty table also goes to built, after the index has been opened, so the seek that follows
    // finds an open index with no entries.
    b.emit_insn(insn::Rewind{.cursor_id = *cursors.table, .pc_if_empty = built});
    b.resolve_label_checked(top);
    auto bt = t.table.btree_table();
    const std::size_t c = idx.columns.size();
    // Each entry ends with what finds its row in the table again (a column the index lacks, such as one
    // a subquery reads, is read from the table's row): the rowid, or for a table without rowids its
    // primary key, as the entries of its own indexes end.
    std::vector<std::size_t> row_key;
    if (bt && !bt->has_rowid) {
      for (const auto& [name, order] : bt->primary_key_columns) {
        auto found = bt->get_column(name);
        if (!found) return Err{EngineError::internal("primary key column " + name + " not found in " + bt->name)};
        row_key.push_back(found->first);
      }
    }
    // One extra register holds the rowid; a table without rowids needs one for each primary key
    // column instead. With 2 index columns and a rowid, 3 registers are taken and the rowid goes
    // to regs + 2.
    const std::size_t r = bt && bt->has_rowid ? 1 : row_key.size();
    const std::size_t regs = b.alloc_registers(c + r);
    for (std::size_t j = 0; j < c; ++j) {
      // An INTEGER PRIMARY KEY column is the rowid; its place in the record holds NULL.
      const std::size_t pos = idx.columns[j].pos_in_table;
      if (bt && bt->has_rowid && pos < bt->columns.size() && bt->columns[pos].is_rowid_alias) {
        b.emit_insn(insn::RowId{.cursor_id = *cursors.table, .dest = regs + j});
      } else {
        b.emit_table_column(*cursors.table, pos, regs + j);
      }
    }
    if (bt && bt->has_rowid) b.emit_insn(insn::RowId{.cursor_id = *cursors.table, .dest = regs + c});
    for (std::size_t j = 0; j < row_key.size(); ++j) b.emit_table_column(*cursors.table, row_key[j], regs + c + j);
    const std::size_t d = b.alloc_register();
    b.emit_insn(insn::MakeRecord{.start_reg = regs, .count = c + r, .dest_reg = d, .index_name = idx.name});
    b.emit_insn(insn::IdxInsert{.cursor_id = *cursors.index, .record_reg = d, .unpacked_start = regs,
                                .unpacked_count = static_cast<std::uint16_t>(c + r), .flags = vdbe::IdxInsertFlags{}});
    b.emit_insn(insn::Next{.cursor_id = *cursors.table, .pc_if_next = top});
    b.resolve_label_checked(built);
    return Unit{};
  }

  // Computes the probe and converts it in place, so the register is ready for the seek. Entries
  // past the end of key_affinity are left as computed. NULL is not handled here; the caller tests
  // for it afterwards.
  EngineStatus key_into(const SeekDef& def, std::size_t p, std::size_t reg) {
    MERIDRA_CHECK(translate_expr_no_constant_opt(b, &refs, def.key[p].expr, reg, ctx.resolver));
    if (p < def.key_affinity.size()) apply_affinity(b, reg, def.key_affinity[p]);
    return Unit{};
  }

  // The distinct values of an IN list that key entry q of the seek takes, each converted as the probe of
  // an equality would be and under the sought column's collation (values equal under it are one value:
  // their seeks would find the same rows twice), NULLs left out (they equal nothing). Built once per run of
  // the statement (the values are literals and parameters); read from the start each time the loop opens,
  // in the order the index gives the column, so that the rows still come in index order.
  EngineResult<InListLoop> start_in_list(const Index& index, const SeekDef& def, std::size_t q,
                                         const TableLoopLabels& l) {
    const auto& in = std::get<Expr::InList>(def.key[q].expr.v);
    MERIDRA_INVARIANT(in.rhs && q < index.columns.size(), "an IN list seek needs its values and its index column");
    // The values take the collation of the index column they will be sought in, so 'a' and 'A' are
    // one value under NOCASE and two under BINARY. The program offset keeps the names of several
    // lists apart.
    auto values =
        ephemeral_index("in_list_" + std::to_string(b.offset()), {in.lhs->display()}, {index.columns[q].collation});
    // The two reversals cancel out. A descending column read forwards needs the largest value
    // first, so the list is read backwards; a descending column read backwards gives ascending
    // values, so the list is read forwards.
    const bool column_desc = def.key[q].direction == SortDirection::Desc;
    InListLoop loop{b.alloc_cursor_id(CursorType::btree_index(values)), b.allocate_label(), b.allocate_label(),
                    column_desc != (def.iter_dir == IterationDirection::Backwards)};
    BranchOffset built = b.allocate_label();
    // Once covers the opening and the filling but not the positioning after built. Every opening
    // of the loop must go back to the first value, while the values need to be stored only the
    // first time.
    b.emit_insn(insn::Once{.target_pc_when_reentered = built});
    b.emit_insn(insn::OpenEphemeral{.cursor_id = loop.cursor, .is_table = false});
    const std::size_t v = b.alloc_register();
    for (const Expr& value : *in.rhs) {
      // Both a NULL and a value already stored end at skip, so neither adds an entry. The
      // conversion has to come before both tests: with integer affinity '5' and 5 become the same
      // value.
      BranchOffset skip = b.allocate_label();
      MERIDRA_CHECK(translate_expr_no_constant_opt(b, &refs, value, v, ctx.resolver));
      if (q < def.key_affinity.size()) apply_affinity(b, v, def.key_affinity[q]);
      b.emit_insn(insn::IsNull{.reg = v, .target_pc = skip});
      emit_skip_if_seen(b, DistinctCtx{loop.cursor, values->name, skip}, 1, v);
      b.resolve_label_checked(skip);
    }
    b.resolve_label_checked(built);
    if (loop.backwards) b.emit_insn(insn::Last{.cursor_id = loop.cursor, .pc_if_empty = l.exit});
    else b.emit_insn(insn::Rewind{.cursor_id = loop.cursor, .pc_if_empty = l.exit});
    // The label stands after the positioning, because the tail of the loop first moves this cursor
    // to the next value and then jumps here to seek with it.
    b.resolve_label_checked(loop.top);
    return loop;
  }

  // Emits the head of a range loop in three parts: load the start key and position the cursor,
  // load whatever differs in the end key, then test the end at l.start. Both keys share the
  // registers from k on, which works because the end key is written only after the seek has used
  // the start key.
  EngineStatus seek(const JoinedTable& t, const AccessOperation::Seek& s, TableCursors cursors, TableLoopLabels& l) {
    if (s.index && s.index->ephemeral) MERIDRA_CHECK(build_automatic_index(t, *s.index, cursors));
    const bool is_index = cursors.index.has_value();
    MERIDRA_INVARIANT(is_index || cursors.table.has_value(), "Either index or table cursor must be opened");
    const std::size_t cursor = is_index ? *cursors.index : *cursors.table;
    const SeekDef& def = s.seek_def;
    const std::size_t n = def.key.size();
    const std::size_t k = b.alloc_registers(n);
    const bool backwards = def.iter_dir == IterationDirection::Backwards;
    std::size_t s_len = 0;
    // A seek that finds nothing for one value of an IN list goes on with the next value.
    BranchOffset miss = l.exit;
    // With no start key the range is open on that side, so the cursor begins at the first entry,
    // or at the last when reading backwards, and only the end test limits it.
    if (!def.seek) {
      if (backwards) b.emit_insn(insn::Last{.cursor_id = cursor, .pc_if_empty = l.exit});
      else b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = l.exit});
    } else {
      s_len = def.seek->len;
      std::optional<std::size_t> in_key;
      for (std::size_t p = 0; p < s_len; ++p) {
        if (def.key[p].expr.is<Expr::InList>()) in_key = p;
      }
      if (in_key) {
        if (!is_index || !s.index) return Err{EngineError::internal("an IN list is sought through an index only")};
        MERIDRA_TRY(InListLoop loop, start_in_list(*s.index, def, *in_key, l));
        // From here on, running out of rows for one value leads to the step that fetches the next
        // value. Only when the values themselves run out does control reach l.exit.
        miss = loop.next;
        l.in_list = loop;
      }
      for (std::size_t p = 0; p < s_len; ++p) {
        if (p == in_key) {
          // The value was converted and cleared of NULLs when the list was built, so it needs
          // neither the affinity nor the NULL test that the other entries get below.
          b.emit_column(l.in_list->cursor, 0, k + p);
          continue;
        }
        MERIDRA_CHECK(key_into(def, p, k + p));
        // A NULL in the start key matches no row, so the whole loop is left. Going to l.exit is
        // right even with an IN list, because this entry does not depend on the current value of
        // the list.
        if (!is_nonnull(def.key[p].expr, refs)) b.emit_insn(insn::IsNull{.reg = k + p, .target_pc = l.exit});
      }
      std::size_t used = s_len;
      // Padding starts the scan beyond the NULLs of the next column. For a = 5 AND b < 10 on an
      // index (a, b), the seek is GT on (5, NULL), which passes over rows whose b is NULL, as the
      // comparison would reject them.
      if (def.seek->null_pad) {
        for (std::size_t p = s_len; p < n; ++p) b.emit_insn(insn::Null{.dest = k + p, .dest_end = std::nullopt});
        used = n;
      }
      b.emit_insn(seek_insn(def.seek->op, is_index, cursor, k, used, miss));
    }
    std::size_t end_width = 0;
    if (def.termination) {
      const std::size_t t_len = def.termination->len;
      // A NULL bound compares true with nothing: the range is empty (the term it stands for is not
      // tested again, so the loop must not run on up to wherever NULL sorts).
      auto end_key_into = [&](std::size_t p) -> EngineStatus {
        if (def.key[p].expr.is<Expr::InList>()) return Err{EngineError::internal("an IN list bounds no range")};
        MERIDRA_CHECK(key_into(def, p, k + p));
        if (!is_nonnull(def.key[p].expr, refs)) b.emit_insn(insn::IsNull{.reg = k + p, .target_pc = l.exit});
        return Unit{};
      };
      // Only entries from s_len on are computed, since the shared prefix is still in its
      // registers. For a = 5 AND b < 10 with a start length of 1 and an end length of 2, only
      // register k + 1 is written: 10 replaces the NULL of the padding, and the end test compares
      // with (5, 10).
      if (!def.termination->null_pad) {
        for (std::size_t p = s_len; p < t_len; ++p) MERIDRA_CHECK(end_key_into(p));
        end_width = t_len;
      } else {
        // The padded end stops a backwards range before the NULLs. For a = 5 AND b < 10 read
        // downwards, the start key is (5, 10); then the last register becomes NULL and the range
        // ends at LE (5, NULL). The register with 5 is kept.
        for (std::size_t p = 0; p < n; ++p) {
          if (p == n - 1) b.emit_insn(insn::Null{.dest = k + p, .dest_end = std::nullopt});
          else if (p >= s_len && s_len < t_len) MERIDRA_CHECK(end_key_into(p));
        }
        end_width = n;
      }
    }
    // The label comes before the end test and after the key loading, so each Next or Prev that
    // jumps here has its new row tested against the bound without computing the bound again.
    b.resolve_label_checked(l.start);
    if (def.termination) {
      if (is_index) {
        // Passing the end leads to miss rather than l.exit, because with an IN list the end of one
        // value's range is not the end of the loop.
        b.emit_insn(idx_end_insn(def.termination->op, cursor, k, end_width, miss));
      } else {
        const std::size_t w = b.alloc_register();
        b.emit_insn(insn::RowId{.cursor_id = *cursors.table, .dest = w});
        // Rowids are integers: the probe is compared under integer affinity, and a NULL ends the range.
        b.emit_insn(rowid_end_insn(def.termination->op, w, k, l.exit,
                                   vdbe::CmpInsFlags{}.with_affinity(Affinity::Integer).with_jump_if_null(),
                                   b.collation()));
      }
    }
    return Unit{};
  }

  // Emits the head of a loop that reads its source from end to end. What l.start marks depends on
  // the source: for a b-tree or a module's table it is the point where a row is already current,
  // while for a subquery it is the instruction that asks for the next row.
  EngineStatus scan(const JoinedTable& t, const AccessOperation::Scan& s, TableCursors cursors,
                    const TableLoopLabels& l) {
    switch (t.table.kind()) {
      case Table::Kind::BTree: {
        MERIDRA_INVARIANT(cursors.index || cursors.table, "Either index or table cursor must be opened");
        const std::size_t cursor = cursors.index ? *cursors.index : *cursors.table;
        if (s.iter_dir == IterationDirection::Backwards)
          b.emit_insn(insn::Last{.cursor_id = cursor, .pc_if_empty = l.exit});
        else b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = l.exit});
        b.resolve_label_checked(l.start);
        return Unit{};
      }
      case Table::Kind::Pseudo: return Err{EngineError::internal("Pseudo tables should not loop")};
      case Table::Kind::View:
        return Err{EngineError::parse("view must be expanded into a subquery before the main loop")};
      case Table::Kind::FromClauseSubquery: {
        const auto* sub = t.table.subquery();
        // A compound select hands out its rows through the destination of its right-most member,
        // so that member's plan is the one that holds the yield register.
        const SelectPlan* sp = sub->plan ? (sub->plan->select()     ? sub->plan->select()
                                            : sub->plan->compound() ? &sub->plan->compound()->right_most
                                                                    : nullptr)
                                         : nullptr;
        auto* y = sp ? std::get_if<QueryDestination::CoroutineYield>(&sp->query_destination.v) : nullptr;
        if (!y) return Err{EngineError::parse("subquery table has no coroutine destination")};
        b.emit_insn(insn::InitCoroutine{.yield_reg = y->yield_reg, .jump_on_definition = BranchOffset::offset(0),
                                        .start_offset = y->coroutine_implementation_start});
        // The label precedes the Yield because the tail of this loop is a plain Goto: every pass
        // must resume the coroutine for one more row, and its end leaves through l.exit.
        b.resolve_label_checked(l.start);
        b.emit_insn(insn::Yield{.yield_reg = y->yield_reg, .end_offset = l.exit});
        return Unit{};
      }
      case Table::Kind::Virtual: {
        MERIDRA_INVARIANT(cursors.table.has_value(), "Virtual tables do not support covering indexes");
        auto vt = t.table.virtual_table();
        if (vt->kind == VirtualTable::Kind::TableValuedFunction) {
          // Without arguments no register is taken; args_reg then just names the next free one,
          // and a count of 0 means nothing is read from it.
          std::size_t argc = 0, args = b.next_free_register();
          if (vt->args) {
            argc = vt->args->size();
            args = b.alloc_registers(argc);
            for (std::size_t i = 0; i < argc; ++i)
              MERIDRA_CHECK(translate_expr(b, &refs, *(*vt->args)[i], args + i, ctx.resolver));
          }
          b.emit_insn(insn::VFilter{.cursor_id = *cursors.table,
                                    .pc_if_empty = l.exit,
                                    .arg_count = argc,
                                    .args_reg = args,
                                    .idx_str = std::nullopt,
                                    .idx_num = 0});
          b.resolve_label_checked(l.start);
          return Unit{};
        }
        return virtual_table_filter(t, *vt, *cursors.table, l);
      }
    }
    return Unit{};
  }

  // The filter of a module's table: the WHERE comparisons it can take are offered to the module's
  // best-index answer, the values of those it takes go to the filter's arguments, and those it promises
  // to enforce are no longer tested in the loop.
  EngineStatus virtual_table_filter(const JoinedTable& t, const VirtualTable& vt, std::size_t cursor,
                                    const TableLoopLabels& l) {
    // Works in four steps: collect the constraints of this loop, ask the module, compute the
    // values it wants, and emit the filter. The order matters, as the module refers to constraints
    // by their place in the list it was given.
    const std::size_t k = position_of(t.internal_id);
    std::vector<VirtualIndexConstraint> constraints;
    for (std::size_t i = 0; i < terms.size(); ++i) {
      const WhereTerm& term = terms[i];
      if (term.consumed || term.from_outer_join) continue;
      MERIDRA_TRY(EvalPosition pos, expr_eval_loop(term.expr, order));
      if (pos.before_loops || pos.loop != k) continue;
      // A subquery's value is known only in the innermost loop (see term_position).
      if (k + 1 != order.size() && expr_contains_subquery(term.expr)) continue;
      MERIDRA_TRY(auto c, vtab_constraint_from_term(term, i, k));
      if (c) constraints.push_back(*c);
    }
    std::vector<VirtualIndexOrderBy> ordering;
    // Only the outermost loop runs once from start to end. An inner one starts again for each
    // outer row, so the order it delivers is not the order of the result.
    const bool pass_order = k == 0 && ordering_table == t.internal_id;
    if (pass_order) ordering = ordering_list;
    std::optional<VirtualIndexAnswer> answer;
    if (ctx.resolver.extensions) {
      MERIDRA_TRY(auto a, ctx.resolver.extensions->best_index(vt, constraints, ordering));
      answer = std::move(a);
    }
    if (!answer) answer = VirtualIndexAnswer{};
    // A GROUP BY can also supply the ordering list, but only a real ORDER BY may be marked as
    // done, since this flag makes the loop body skip the sorter.
    if (answer->order_by_consumed && pass_order && has_order_by) ctx.order_by_consumed = true;

    std::size_t n = 0;
    // The count comes first because the arguments must lie in one consecutive block of registers,
    // which has to be reserved before any value is computed. Stopping at the shorter list copes
    // with an answer that has fewer usages than there are constraints, such as the empty default.
    for (std::size_t i = 0; i < constraints.size() && i < answer->usages.size(); ++i) {
      if (answer->usages[i].argv_index) ++n;
    }
    const std::size_t args = n ? b.alloc_registers(n) : b.next_free_register();
    for (std::size_t i = 0; i < constraints.size() && i < answer->usages.size(); ++i) {
      const VirtualIndexUsage& u = answer->usages[i];
      if (!u.argv_index) continue;
      const VirtualIndexConstraint& c = constraints[i];
      // A value the loop cannot compute yet, or an argument outside the filter's list, is the module's
      // error: evaluating it would read a table that is not positioned.
      if (!c.usable || *u.argv_index < 1 || *u.argv_index > n) {
        return Err{
            EngineError::parse("virtual table " + vt.name + ": the best-index answer uses a constraint it cannot")};
      }
      // Undoes the packing of vtab_constraint_from_term: a term_ref of 7 is term 3 with the column
      // on the right, so the value to compute is its left side.
      WhereTerm& term = terms[c.term_ref / 2];
      const auto* bin = std::get_if<Expr::Binary>(&term.expr.v);
      if (!bin) continue;
      const Expr& value = (c.term_ref & 1) ? *bin->lhs : *bin->rhs;
      // argv_index counts from 1, so argument 1 goes to the first register of the block. The
      // module chooses the numbers, and they need not follow the order of the constraints.
      MERIDRA_CHECK(translate_expr(b, &refs, value, args + *u.argv_index - 1, ctx.resolver));
      // On the right of a LEFT JOIN the term must still reject the row of NULLs.
      if (u.omit && !t.is_outer_join_rhs()) term.consumed = true;
    }
    std::optional<std::size_t> idx_str;
    if (answer->idx_str) {
      idx_str = b.alloc_register();
      b.emit_insn(insn::String8{.value = *answer->idx_str, .dest = *idx_str});
    }
    b.emit_insn(insn::VFilter{.cursor_id = cursor,
                              .pc_if_empty = l.exit,
                              .arg_count = n,
                              .args_reg = args,
                              .idx_str = idx_str,
                              .idx_num = static_cast<std::size_t>(static_cast<std::int64_t>(answer->idx_num))});
    // Resolved after VFilter, which has already placed the cursor on the first row; VNext jumps
    // back here with the following one.
    b.resolve_label_checked(l.start);
    return Unit{};
  }

  // An unknown table gets order.size(), which equals no loop position, so a comparison with k
  // fails without a separate test for none.
  std::size_t position_of(TableReferenceId id) const { return join_position(order, id).value_or(order.size()); }

  // Whether the value side of a constraint at loop k can be computed when that loop opens: it reads only
  // tables of outer loops or of an enclosing query, and calls only deterministic functions.
  bool value_available(const Expr& e, std::size_t k) const {
    if (!expr_is_deterministic(e)) return false;
    bool ok = true;
    auto status = visit_expr(e, [&](const Expr& n) -> EngineStatus {
      std::optional<TableReferenceId> id;
      if (auto* c = std::get_if<Expr::Column>(&n.v)) id = c->table;
      else if (auto* r = std::get_if<Expr::RowId>(&n.v)) id = r->table;
      if (!id) return Unit{};
      // Position k itself is refused along with the deeper ones, since its own row does not exist
      // until the filter has run. A table outside the join order is accepted only if an enclosing
      // query lists it.
      if (auto p = join_position(order, *id)) {
        if (*p >= k) ok = false;
      } else if (!std::any_of(refs.outer_query_refs.begin(), refs.outer_query_refs.end(),
                              [&](const OuterQueryReference& o) { return o.internal_id == *id; })) {
        ok = false;
      }
      return Unit{};
    });
    return ok && status.ok();
  }

  // Describes one WHERE comparison from the side of the table at loop k, or gives none when it has
  // no column of that table standing alone on one side. A term that gives none is not lost: it
  // stays unconsumed and is tested in the loop.
  EngineResult<std::optional<VirtualIndexConstraint>> vtab_constraint_from_term(const WhereTerm& term,
                                                                                std::size_t index,
                                                                                std::size_t k) const {
    using R = std::optional<VirtualIndexConstraint>;
    const auto* bin = std::get_if<Expr::Binary>(&term.expr.v);
    if (!bin) return R{};
    std::uint8_t code = 0;
    switch (bin->op) {
      case parser::Operator::Equals: code = 2; break;
      case parser::Operator::Less: code = 4; break;
      case parser::Operator::LessEquals: code = 8; break;
      case parser::Operator::Greater: code = 16; break;
      case parser::Operator::GreaterEquals: code = 32; break;
      case parser::Operator::NotEquals: code = 68; break;
      default: return R{};
    }
    // Swaps the direction when the column is on the right: 5 < col is the same as col > 5, so 4
    // becomes 16. Codes 2 and 68 do not change, as equality and inequality have no direction.
    auto mirror = [](std::uint8_t c) -> std::uint8_t {
      switch (c) {
        case 4: return 16;
        case 8: return 32;
        case 16: return 4;
        case 32: return 8;
        default: return c;
      }
    };
    const auto* lc = std::get_if<Expr::Column>(&bin->lhs->v);
    const auto* rc = std::get_if<Expr::Column>(&bin->rhs->v);
    const std::uint32_t ref = static_cast<std::uint32_t>(index * 2);
    if (lc && rc) {
      auto lp = join_position(order, lc->table);
      auto rp = join_position(order, rc->table);
      // One column must belong to loop k and the other to a different loop. With k = 1 and the
      // order [a, v], a.x < v.y becomes the constraint v.y > a.x, usable because a is at position
      // 0.
      if (!lp || !rp || (*lp == k) == (*rp == k)) return R{};
      if (*lp == k) return R{VirtualIndexConstraint{static_cast<std::uint32_t>(lc->column), code, *rp < k, ref}};
      return R{VirtualIndexConstraint{static_cast<std::uint32_t>(rc->column), mirror(code), *lp < k, ref + 1}};
    }
    if (lc && position_of(lc->table) == k) {
      return R{
          VirtualIndexConstraint{static_cast<std::uint32_t>(lc->column), code, value_available(*bin->rhs, k), ref}};
    }
    if (rc && position_of(rc->table) == k) {
      return R{VirtualIndexConstraint{static_cast<std::uint32_t>(rc->column), mirror(code),
                                      value_available(*bin->lhs, k), ref + 1}};
    }
    return R{};
  }

  // Emits the tests that belong to loop k, either those tied to an outer join or the others, as
  // on_terms says. A term that fails jumps to this loop's next_row, so the inner loops are not
  // entered for the row; one that holds falls through to the next test. Terms decided before the
  // loops have no position and are passed over.
  EngineStatus emit_terms(std::size_t k, bool on_terms) {
    for (auto& term : terms) {
      if (term.consumed || term.from_outer_join.has_value() != on_terms) continue;
      MERIDRA_TRY(auto pos, term_position(term, order));
      if (!pos || *pos != k) continue;
      BranchOffset y = b.allocate_label();
      const TableLoopLabels& l = ctx.loop_labels[order[k].original_idx];
      MERIDRA_CHECK(
          translate_condition_expr(b, &refs, term.expr, ConditionMetadata{false, y, l.next_row}, ctx.resolver));
      b.resolve_label_checked(y);
    }
    return Unit{};
  }

  // Emits the complete head of loop k: clear the match flag, place the cursor on a row, test the
  // join's own terms, set the flag, then test the WHERE terms. Control that falls out at the end
  // is inside the loop with a row that passed, ready for the next loop or the body.
  EngineStatus open(std::size_t k) {
    const JoinedTable& t = refs.joined_tables[order[k].original_idx];
    MERIDRA_INVARIANT(order[k].original_idx < ctx.loop_labels.size(), "table has no loop labels");
    const TableLoopLabels& l = ctx.loop_labels[order[k].original_idx];
    const auto& left = ctx.meta_left_joins[order[k].original_idx];
    if (t.is_outer_join_rhs()) {
      MERIDRA_INVARIANT(left.has_value(), "a LEFT JOIN table has its match state");
      // Cleared on each opening, so the flag speaks only for the current outer row; without this,
      // one match would hide the NULL row of all later outer rows.
      b.emit_insn(insn::Integer{.value = 0, .dest = left->reg_match_flag});
    }
    const TableCursors cursors = find_cursor_ids(t, b);
    if (auto* s = std::get_if<AccessOperation::Scan>(&t.op.v)) {
      MERIDRA_CHECK(scan(t, *s, cursors, l));
    } else {
      if (t.table.subquery()) return Err{EngineError::internal("Subqueries do not support index seeks")};
      if (auto* r = std::get_if<AccessOperation::RowidEq>(&t.op.v)) {
        const std::size_t v = b.alloc_register();
        MERIDRA_CHECK(translate_expr(b, &refs, r->cmp_expr, v, ctx.resolver));
        // The value must be an integer to be looked up among rowids, so the text '12' is turned
        // into 12 first.
        apply_affinity(b, v, Affinity::Integer);
        MERIDRA_INVARIANT(cursors.table.has_value(), "Search::RowidEq requires a table cursor");
        // A missing row goes to next_row, which for this kind of loop has no step to another row
        // behind it: control falls through to l.exit and, for a LEFT JOIN, to the check of the
        // match flag.
        b.emit_insn(insn::SeekRowid{.cursor_id = *cursors.table, .src_reg = v, .target_pc = l.next_row});
      } else {
        MERIDRA_CHECK(
            seek(t, std::get<AccessOperation::Seek>(t.op.v), cursors, ctx.loop_labels[order[k].original_idx]));
      }
    }
    if (cursors.table && cursors.index) {
      // Links the table cursor to the row of the current index entry. It stands after l.start, so
      // it is renewed for each entry the loop visits, and before the terms, which may read columns
      // the index does not hold.
      b.emit_insn(insn::DeferredSeek{.index_cursor_id = *cursors.index, .table_cursor_id = *cursors.table});
    }
    MERIDRA_CHECK(emit_terms(k, true));
    if (t.is_outer_join_rhs()) {
      // close_table_loop jumps here for the row of NULLs, which skips the join's terms above, as
      // NULLs would usually fail them. Setting the flag on that pass too is what stops the tail
      // from making a second NULL row.
      b.resolve_label_here(left->label_set_match);
      b.emit_insn(insn::Integer{.value = 1, .dest = left->reg_match_flag});
    }
    // Terms of the WHERE clause come after the match flag, so that the NULL row of an unmatched LEFT JOIN
    // row re-enters above them and is filtered like any other row.
    return emit_terms(k, false);
  }
};

AggregateMask no_aggregates() { return AggregateMask{}; }

}  // namespace

// Emits what has to happen once before the loops: storage for DISTINCT aggregates, match state for
// LEFT JOINs, and the opening of the cursors. ctx.meta_left_joins must already have one slot per
// table; both it and the cursors are kept by the table's place in the FROM list, not by join
// order.
EngineStatus init_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs, std::vector<Aggregate>& aggregates,
                       const std::optional<GroupBy>& group_by, OperationMode mode) {
  MERIDRA_INVARIANT(ctx.meta_left_joins.size() == refs.joined_tables.size(),
                    "meta_left_joins length does not match tables length");
  for (std::size_t i = 0; i < aggregates.size(); ++i) {
    Aggregate& agg = aggregates[i];
    if (!agg.distinctness.distinct) continue;
    MERIDRA_INVARIANT(agg.args.size() == 1, "DISTINCT aggregate functions must have exactly one argument");
    const std::string arg_text = agg.args[0].display();
    // The position i is part of the name, so two aggregates over the same argument still get
    // separate storage.
    std::string name = "distinct_agg_" + std::to_string(i) + "_" + arg_text;
    // Values equal under the argument's collation count once.
    const ExprCollation coll = expr_collation(agg.args[0], &refs);
    std::optional<Collation> arg_collation;
    if (coll.kind != ExprCollation::Kind::None) arg_collation = coll.collation;
    auto idx = ephemeral_index(name, {arg_text}, {arg_collation});
    const std::size_t c = b.alloc_cursor_id(CursorType::btree_index(idx));
    // With GROUP BY the cursor is allocated here but not opened, because values must be distinct
    // within a group and not across the whole query.
    if (!group_by) b.emit_insn(insn::OpenEphemeral{.cursor_id = c, .is_table = false});
    agg.distinctness.ctx = DistinctCtx{c, std::move(name), b.allocate_label()};
  }
  for (std::size_t k = 0; k < refs.joined_tables.size(); ++k) {
    JoinedTable& t = refs.joined_tables[k];
    if (t.is_outer_join_rhs()) {
      // The row of NULLs of an unmatched LEFT JOIN row is made by NullRow, which a module's cursor does
      // not take.
      if (t.table.virtual_table()) {
        return Err{EngineError::parse("LEFT JOIN with the virtual table " + std::string(t.table.name()) +
                                      " on its right is not supported yet")};
      }
      // Only the register and the labels are created here. The flag gets its value when the loop
      // opens, set_match is resolved in the head and check_match in the tail.
      const std::size_t flag = b.alloc_register();
      BranchOffset set_match = b.allocate_label();
      BranchOffset check_match = b.allocate_label();
      ctx.meta_left_joins[k] = LeftJoinMeta{flag, set_match, check_match};
    }
    TableCursors cursors = open_loop_cursors(t, b, mode);
    MERIDRA_CHECK(open_cursors(b, t, cursors, mode, *ctx.resolver.schema));
  }
  return Unit{};
}

// Prepares the index that remembers the rows already returned, with one column per result column.
// It must run before the loop body is emitted, as the body resolves the conflict label made here,
// and no more than once per plan. A plan without DISTINCT is left alone.
void init_select_distinct(ProgramBuilder& b, SelectPlan& plan) {
  if (!plan.distinctness.distinct) return;
  MERIDRA_INVARIANT(!plan.distinctness.ctx.has_value(), "distinctness context should not be allocated yet");
  std::string name = "distinct_" + std::to_string(b.offset());
  std::vector<std::string> cols;
  std::vector<std::optional<Collation>> collations;
  for (std::size_t i = 0; i < plan.result_columns.size(); ++i) {
    cols.push_back(plan.result_columns[i].expr.display());
    collations.push_back(result_column_collation(plan, i));  // rows equal under it are one row
  }
  auto idx = ephemeral_index(name, cols, collations);
  const std::size_t cursor = b.alloc_cursor_id(CursorType::btree_index(idx));
  BranchOffset on_conflict = b.allocate_label();
  plan.distinctness.ctx = DistinctCtx{cursor, std::move(name), on_conflict};
  b.emit_insn(insn::OpenEphemeral{.cursor_id = cursor, .is_table = false});
}

// Recognizes SELECT count(*) or count() over a single stored table with nothing that filters,
// groups or reshapes the rows, where the number of entries is itself the answer.
bool is_simple_count(const SelectPlan& plan) {
  if (!plan.where_clause.empty() || plan.aggregates.size() != 1) return false;
  if (plan.aggregates[0].func.kind() != AggFunc::Count0) return false;
  // The shortcut delivers its one row itself, so it is kept to a statement's own result with no OFFSET
  // to skip it; every other plan counts through the loop.
  if (!std::holds_alternative<QueryDestination::ResultRows>(plan.query_destination.v)) return false;
  if (plan.offset_expr || (plan.offset && *plan.offset != 0)) return false;
  if (plan.table_references.joined_tables.size() != 1 || !plan.table_references.outer_query_refs.empty()) return false;
  if (plan.table_references.joined_tables[0].table.kind() != Table::Kind::BTree) return false;
  // A condition known to be false must be excluded here even though where_clause is empty: the
  // right count is then 0, not the size of the table.
  if (plan.result_columns.size() != 1 || plan.group_by || plan.contains_constant_false_condition) return false;
  const Expr& e = plan.result_columns[0].expr;
  if (auto* f = std::get_if<Expr::FunctionCall>(&e.v)) {
    // A DISTINCT, an argument, an ORDER BY or a filter on the call rules the shortcut out, and so
    // does count(*) inside a larger expression such as count(*) + 1, because the column must be
    // the call itself.
    return equals_ignore_ascii_case(f->name.text, "count") && !f->distinctness && !f->args && !f->order_by &&
           !f->filter_over;
  }
  if (auto* s = std::get_if<Expr::FunctionCallStar>(&e.v)) {
    return equals_ignore_ascii_case(s->name.text, "count") && !s->filter_over;
  }
  return false;
}

EngineStatus open_table_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                             const std::vector<JoinOrderMember>& join_order, std::vector<WhereTerm>& terms,
                             const std::optional<std::vector<OrderByItem>>& order_by,
                             const std::optional<GroupBy>& group_by) {
  LoopOpener opener{b, ctx, refs, join_order, terms};
  // An empty ORDER BY list is treated like none, so the GROUP BY terms may still be offered as the
  // wanted order.
  opener.has_order_by = order_by.has_value() && !order_by->empty();
  // The ordering list: the ORDER BY terms (else the GROUP BY terms, ascending) when every one is a column
  // of one and the same table.
  std::vector<std::pair<const Expr*, bool>> wanted;
  if (opener.has_order_by) {
    for (auto& o : *order_by) wanted.emplace_back(&o.expr, o.direction == SortDirection::Desc);
  } else if (group_by) {
    for (auto& e : group_by->exprs) wanted.emplace_back(&e, false);
  }
  for (auto& [e, desc] : wanted) {
    const auto* c = std::get_if<Expr::Column>(&e->v);
    if (!c || (opener.ordering_table && *opener.ordering_table != c->table)) {
      // Dropping the whole list, not just this term, matters: rows sorted by a prefix of the
      // wanted order must not pass for fully sorted. With no ordering table left, the comparison
      // with the table's id fails and nothing is offered.
      opener.ordering_table.reset();
      opener.ordering_list.clear();
      break;
    }
    opener.ordering_table = c->table;
    opener.ordering_list.push_back(VirtualIndexOrderBy{static_cast<std::uint32_t>(c->column), desc});
  }
  // Outermost first, so that the key and argument expressions of an inner loop can read the
  // current rows of the loops around it.
  for (std::size_t k = 0; k < join_order.size(); ++k) MERIDRA_CHECK(opener.open(k));
  return Unit{};
}

// Emits what is done with one joined row, by the first case that fits: hand it to the grouping,
// step the aggregates, store it for sorting, or return it. It has to follow open_table_loop, which
// may have found that a module already delivers the wanted order.
EngineStatus emit_loop_body_for_plan(ProgramBuilder& b, EmitContext& ctx, SelectPlan& plan) {
  if (plan.group_by) return emit_group_by_loop_body(b, ctx, plan);
  if (!plan.aggregates.empty()) {
    if (!ctx.reg_agg_start) return Err{EngineError::internal("aggregate registers must be initialized")};
    for (std::size_t i = 0; i < plan.aggregates.size(); ++i) {
      const Aggregate& agg = plan.aggregates[i];
      MERIDRA_CHECK(emit_aggregate_step(b, &plan.table_references, agg, *ctx.reg_agg_start + i, ctx.resolver));
      if (agg.distinctness.distinct) {
        MERIDRA_INVARIANT(agg.distinctness.ctx.has_value(), "distinct aggregate context not populated");
        // A repeated value jumps here, past the step of this aggregate only; the aggregates after
        // it still see the row.
        b.resolve_label_checked(agg.distinctness.ctx->label_on_conflict);
      }
    }
    std::optional<BranchOffset> once;
    if (ctx.reg_nonagg_flag) {
      once = b.allocate_label();
      // Plain columns next to aggregates are taken from one row: once the flag is 1, later rows
      // jump over their computation and the registers keep the earlier values.
      b.emit_insn(insn::If{.reg = *ctx.reg_nonagg_flag, .target_pc = *once, .jump_if_null = false});
    }
    if (!ctx.reg_result_cols_start) return Err{reg_result_cols_start_not_set()};
    MERIDRA_CHECK(emit_plain_columns(b, ctx, plan));
    if (once) {
      b.resolve_label_here(*once);
      b.emit_insn(insn::Integer{.value = 1, .dest = *ctx.reg_nonagg_flag});
    }
    return Unit{};
  }
  if (plan.order_by && !ctx.order_by_consumed) {
    MERIDRA_INVARIANT(ctx.meta_sort.has_value(), "sort metadata must exist for ORDER BY");
    MERIDRA_CHECK(emit_sorter_record(b, ctx, plan));
    if (plan.distinctness.distinct) {
      MERIDRA_INVARIANT(plan.distinctness.ctx.has_value(), "distinct context must exist");
      // A repeated row comes here without having been stored, and goes on to the next row of the
      // innermost loop.
      b.resolve_label_checked(plan.distinctness.ctx->label_on_conflict);
    }
    return Unit{};
  }
  if (!ctx.reg_result_cols_start) return Err{reg_result_cols_start_not_set()};
  MERIDRA_INVARIANT(ctx.label_main_loop_end.has_value(), "label_main_loop_end not set");
  // A row skipped by OFFSET must still let the loop continue, so it goes to next_row of the
  // innermost table. A query without tables has no loop to continue and goes to the end instead.
  BranchOffset offset_target = plan.join_order.empty()
                                   ? *ctx.label_main_loop_end
                                   : ctx.loop_labels[plan.join_order.back().original_idx].next_row;
  MERIDRA_CHECK(emit_result_row(b, ctx, plan, ResultRowTargets{*ctx.label_main_loop_end, offset_target, false},
                                *ctx.reg_result_cols_start));
  if (plan.distinctness.distinct) b.resolve_label_checked(plan.distinctness.ctx->label_on_conflict);
  (void)no_aggregates;
  return Unit{};
}

EngineStatus close_table_loop(ProgramBuilder& b, EmitContext& ctx, TableReferences& refs,
                              const std::vector<JoinOrderMember>& join_order) {
  // Innermost first, the reverse of the opening: when an inner loop is exhausted, control falls
  // from its exit into the next_row step of the loop around it.
  for (std::size_t k = join_order.size(); k-- > 0;) {
    const JoinedTable& t = refs.joined_tables[join_order[k].original_idx];
    MERIDRA_INVARIANT(join_order[k].original_idx < ctx.loop_labels.size(), "source has no loop labels");
    const TableLoopLabels& l = ctx.loop_labels[join_order[k].original_idx];
    const TableCursors cursors = find_cursor_ids(t, b);
    if (auto* s = std::get_if<AccessOperation::Scan>(&t.op.v)) {
      b.resolve_label_here(l.next_row);
      switch (t.table.kind()) {
        case Table::Kind::BTree: {
          MERIDRA_INVARIANT(cursors.index || cursors.table, "Either index or table cursor must be opened");
          const std::size_t c = cursors.index ? *cursors.index : *cursors.table;
          if (s->iter_dir == IterationDirection::Backwards)
            b.emit_insn(insn::Prev{.cursor_id = c, .pc_if_prev = l.start});
          else b.emit_insn(insn::Next{.cursor_id = c, .pc_if_next = l.start});
          break;
        }
        case Table::Kind::Virtual:
          MERIDRA_INVARIANT(cursors.table.has_value(), "Virtual tables do not support covering indexes");
          b.emit_insn(insn::VNext{.cursor_id = *cursors.table, .pc_if_next = l.start});
          break;
        // There is no cursor to advance: the jump returns to the Yield at l.start, which asks the
        // coroutine for its next row and leaves when there is none.
        case Table::Kind::FromClauseSubquery: b.emit_insn(insn::Goto{.target_pc = l.start}); break;
        default: return Err{EngineError::internal("Unsupported table reference type in a loop")};
      }
    } else {
      if (t.table.subquery()) return Err{EngineError::internal("Subqueries do not support index seeks")};
      b.resolve_label_here(l.next_row);
      // A rowid lookup has at most one row, so it gets no step instruction and falls through to
      // l.exit.
      if (auto* s = std::get_if<AccessOperation::Seek>(&t.op.v)) {
        MERIDRA_INVARIANT(cursors.index || cursors.table, "Either index or table cursor must be opened");
        const std::size_t c = cursors.index ? *cursors.index : *cursors.table;
        if (s->seek_def.iter_dir == IterationDirection::Backwards)
          b.emit_insn(insn::Prev{.cursor_id = c, .pc_if_prev = l.start});
        else b.emit_insn(insn::Next{.cursor_id = c, .pc_if_next = l.start});
        if (const auto& in = l.in_list) {
          // Reached when the rows of one value run out, whether by the step above, a failed seek
          // or the end test. If another value exists, control returns to top to seek again;
          // otherwise it falls through to l.exit.
          b.resolve_label_checked(in->next);
          if (in->backwards) b.emit_insn(insn::Prev{.cursor_id = in->cursor, .pc_if_prev = in->top});
          else b.emit_insn(insn::Next{.cursor_id = in->cursor, .pc_if_next = in->top});
        }
      }
    }
    b.resolve_label_checked(l.exit);
    if (t.is_outer_join_rhs()) {
      const auto& left = ctx.meta_left_joins[join_order[k].original_idx];
      MERIDRA_INVARIANT(left.has_value(), "a LEFT JOIN table has its match state");
      b.resolve_label_here(left->label_check_match);
      BranchOffset done = b.allocate_label();
      // A flag of 1 means a row matched, or the NULL row has already been through, and jumps to
      // done. With decrement_by at 0 the test leaves the flag as it is.
      b.emit_insn(insn::IfPos{.reg = left->reg_match_flag, .target_pc = done, .decrement_by = 0});
      // Both cursors are switched, since a column may be read through the index or through the
      // table and must be NULL either way.
      if (cursors.table) b.emit_insn(insn::NullRow{.cursor_id = *cursors.table});
      if (cursors.index) b.emit_insn(insn::NullRow{.cursor_id = *cursors.index});
      // A subquery's row lives in its result registers, which still hold its last row: they are the
      // row of NULLs.
      if (const auto* sub = t.table.subquery(); sub && sub->result_columns_start_reg && !sub->columns.empty()) {
        const std::size_t first = *sub->result_columns_start_reg;
        const std::size_t n = sub->columns.size();
        // dest_end is the last register, not one past it: with first = 7 and 3 columns, registers
        // 7 to 9 are cleared. A single column needs no end.
        b.emit_insn(
            insn::Null{.dest = first, .dest_end = n > 1 ? std::optional<std::size_t>(first + n - 1) : std::nullopt});
      }
      // The NULL row enters the loop at the point where the flag is set, so it meets the WHERE
      // terms, the inner loops and the body like a real row, then comes back to the check above
      // and leaves.
      b.emit_insn(insn::Goto{.target_pc = left->label_set_match});
      b.resolve_label_checked(done);
    }
  }
  return Unit{};
}

}  // namespace quorl::core
