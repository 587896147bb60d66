/*
 * Emits the bytecode of a compound SELECT, either as a whole program or as the body of a
 * coroutine. Both entries check the plan, load the LIMIT and OFFSET counters and hand over to an
 * ArmEmitter, going through its sorter step when there is an ORDER BY. Rows pass between the arms
 * through query destinations: the plan's arms are pointed at an ephemeral index, a sorter or the
 * final consumer before they are emitted, so a destination needed later has to be saved first. The
 * counters are registers shared by the loops that put out final rows, which is how one LIMIT spans
 * several arms.
 */
#include "sql/core/translate/emitter/compound_select.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/emitter/nested_query.hpp"
#include "sql/core/translate/emitter/order_by.hpp"
#include "sql/core/translate/emitter/program_output.hpp"
#include "sql/core/translate/plan/comparison_traits.hpp"
#include "sql/core/translate/plan/plan_copy.hpp"
#include "sql/core/translate/plan/table_references.hpp"
#include "sql/core/translate/planner/order_by_terms.hpp"

namespace quorl::core {
namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;

// Registers, not values: the emitted code counts them down at run time. An empty field means there
// is nothing to count, and no test is emitted for it.
struct Counters {
  std::optional<LimitCtx> limit;
  std::optional<std::size_t> offset;
};

// Instructions use the cursor; the index description is kept beside it because the readouts take
// their column count from it.
struct Dedupe {
  std::size_t cursor;
  std::shared_ptr<Index> index;
};

// Describes an index with one column per result column of the arm and emits its opening at the
// current point, so the call has to come before the code of the arms that insert into it.
Dedupe open_dedupe_index(ProgramBuilder& b, const SelectPlan& arm, const std::string& prefix,
                         const std::vector<std::optional<Collation>>& collations) {
  auto idx = std::make_shared<Index>();
  idx->name = prefix + "_dedupe";
  idx->root_page = 0;
  // The whole row is the key: inserting an equal row replaces the entry, so rows collapse to one without a
  // uniqueness check (which would refuse the duplicate instead).
  idx->unique = false;
  idx->ephemeral = true;
  idx->has_rowid = false;
  for (auto& c : arm.result_columns) {
    IndexColumn ic;
    ic.name = result_column_name(c, arm.table_references).value_or("");
    // Rows equal under the compound's column collations are one row.
    if (idx->columns.size() < collations.size()) ic.collation = collations[idx->columns.size()];
    // The size before this push is the position of the column at hand, so the collation is looked
    // up first: for the third column it is 2.
    idx->columns.push_back(std::move(ic));
  }
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(idx));
  b.emit_insn(insn::OpenEphemeral{.cursor_id = cursor, .is_table = false});
  return Dedupe{cursor, idx};
}

// Puts out the row held in n registers from start. For a final consumer the offset is tested
// before the row and the limit after it: with LIMIT 2 OFFSET 1 the first row takes the offset from
// 1 to 0 and jumps to next, the second takes the limit to 1, and the third takes it to 0 and jumps
// to end. The index and sorter branches ignore the counters, since their rows may still collapse
// or be reordered.
void emit_row_to_destination(ProgramBuilder& b, std::size_t start, std::size_t n, const QueryDestination& dest,
                             const Counters& counters, BranchOffset end, BranchOffset next) {
  if (std::holds_alternative<QueryDestination::ResultRows>(dest.v) ||
      std::holds_alternative<QueryDestination::CoroutineYield>(dest.v)) {
    if (counters.offset) b.emit_insn(insn::IfPos{.reg = *counters.offset, .target_pc = next, .decrement_by = 1});
    if (auto* y = std::get_if<QueryDestination::CoroutineYield>(&dest.v)) {
      b.emit_insn(insn::Yield{.yield_reg = y->yield_reg, .end_offset = BranchOffset::offset(0)});
    } else {
      b.emit_insn(insn::ResultRow{.start_reg = start, .count = n});
    }
    // Tested once the row has gone out, which is too late for a limit of 0; load_counters stops
    // that case before a loop is emitted.
    if (counters.limit) b.emit_insn(insn::DecrJumpZero{.reg = counters.limit->reg_limit, .target_pc = end});
    return;
  }
  if (auto* e = std::get_if<QueryDestination::EphemeralIndex>(&dest.v)) {
    const std::size_t t = b.alloc_register();
    b.emit_insn(insn::MakeRecord{.start_reg = start, .count = n, .dest_reg = t, .index_name = e->index->name});
    b.emit_insn(insn::IdxInsert{.cursor_id = e->cursor_id, .record_reg = t, .unpacked_start = std::nullopt,
                                .unpacked_count = std::nullopt, .flags = vdbe::IdxInsertFlags{}});
    return;
  }
  // std::get throws for a destination other than a sorter, so a further kind needs its own branch
  // above.
  auto& s = std::get<QueryDestination::Sorter>(dest.v);
  // The record is the sort keys followed by the whole row, the layout order_by reads back. For
  // ORDER BY 2 over three columns, k is 1 and n is 3, and the four registers hold column 2, then
  // columns 1, 2 and 3.
  const std::size_t k = s.sort_key_ordinals->size();
  const std::size_t regs = b.alloc_registers(k + n);
  for (std::size_t i = 0; i < k; ++i) {
    b.emit_insn(insn::Copy{.src_reg = start + (*s.sort_key_ordinals)[i], .dst_reg = regs + i, .amount = 0});
  }
  // The amount counts the registers beyond the first, so n - 1 copies n of them; the guard keeps
  // it from wrapping round when n is 0.
  if (n > 0) b.emit_insn(insn::Copy{.src_reg = start, .dst_reg = regs + k, .amount = n - 1});
  b.emit_insn(
      insn::MakeRecord{.start_reg = regs, .count = k + n, .dest_reg = s.reg_sorter_data, .index_name = std::nullopt});
  b.emit_insn(insn::SorterInsert{.cursor_id = s.cursor_id, .record_reg = s.reg_sorter_data});
}

QueryDestination into_index(const Dedupe& d) {
  return QueryDestination{QueryDestination::EphemeralIndex{d.cursor, d.index}};
}

// A coroutine's row is built in place, right after the yield register, so those n registers must
// have been reserved together with it. Other destinations get fresh registers.
std::size_t row_registers(ProgramBuilder& b, const QueryDestination& dest, std::size_t n) {
  if (auto* y = std::get_if<QueryDestination::CoroutineYield>(&dest.v)) return y->yield_reg + 1;
  return b.alloc_registers(n);
}

// A loop over every entry of an ephemeral index, its columns read into consecutive registers. An empty
// index jumps to the Next, which finds nothing and falls through to the Close.
struct IndexScan {
  std::size_t cursor;
  // Also the place a loop body jumps to when it passes over a row.
  BranchOffset next;
  BranchOffset top;
};

// Leaves the loop open: the caller emits the body for the row in regs and must then call
// close_index_scan, which resolves next. The top label sits after the Rewind, so that each further
// round starts at the column reads and not at the first entry again.
IndexScan open_index_scan(ProgramBuilder& b, std::size_t cursor, std::size_t n, std::size_t regs) {
  IndexScan scan{cursor, b.allocate_label(), b.allocate_label()};
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = scan.next});
  b.resolve_label_checked(scan.top);
  for (std::size_t j = 0; j < n; ++j) {
    b.emit_insn(insn::Column{.cursor_id = cursor, .column = j, .dest = regs + j, .default_ = std::nullopt});
  }
  return scan;
}

void close_index_scan(ProgramBuilder& b, const IndexScan& scan) {
  b.resolve_label_checked(scan.next);
  b.emit_insn(insn::Next{.cursor_id = scan.cursor, .pc_if_next = scan.top});
  b.emit_insn(insn::Close{.cursor_id = scan.cursor});
}

// All rows of an index to the destination (UNION and EXCEPT).
void emit_index_readout(ProgramBuilder& b, std::size_t cursor, std::size_t n, const QueryDestination& dest,
                        const Counters& counters, BranchOffset end) {
  const std::size_t regs = row_registers(b, dest, n);
  IndexScan scan = open_index_scan(b, cursor, n, regs);
  emit_row_to_destination(b, regs, n, dest, counters, end, scan.next);
  close_index_scan(b, scan);
}

// Deletes from the left index every row of the probe index (EXCEPT).
void emit_except_probe_removal(ProgramBuilder& b, std::size_t probe, std::size_t n, std::size_t left) {
  // The probe row is only a search key here, so it gets registers of its own and not the
  // destination's.
  const std::size_t k = b.alloc_registers(n);
  IndexScan scan = open_index_scan(b, probe, n, k);
  // When the key is found, the left cursor rests on the matching entry, and that is the one the
  // Delete takes out. A row without a match goes straight on to the next probe entry.
  b.emit_insn(insn::NotFound{.cursor_id = left, .target_pc = scan.next, .record_reg = k, .num_regs = n});
  b.emit_insn(insn::Delete{.cursor_id = left});
  close_index_scan(b, scan);
}

// The rows of the probe index that the left index also holds, to the destination (INTERSECT).
void emit_intersect_readout(ProgramBuilder& b, std::size_t probe, std::size_t n, std::size_t left,
                            const QueryDestination& dest, const Counters& counters, BranchOffset end) {
  // The values put out are the probe's, that is, the right arm's. Where the collation takes two
  // texts as equal, such as 'A' on the left and 'a' on the right under NOCASE, the result shows
  // 'a'.
  const std::size_t regs = row_registers(b, dest, n);
  IndexScan scan = open_index_scan(b, probe, n, regs);
  b.emit_insn(insn::NotFound{.cursor_id = left, .target_pc = scan.next, .record_reg = regs, .num_regs = n});
  emit_row_to_destination(b, regs, n, dest, counters, end, scan.next);
  close_index_scan(b, scan);
  b.emit_insn(insn::Close{.cursor_id = left});
}

// Holds what stays the same from arm to arm. Its methods change the plan they are given, both
// destinations and limits, so a caller copies beforehand what it wants to keep.
struct ArmEmitter {
  ProgramBuilder& b;
  const Schema& schema;
  const ExtensionLookup* extensions;
  std::vector<std::optional<Collation>> collations;  // of the compound's columns
  const ExprEnv* outer = nullptr;                     // the enclosing query's, for a compound subquery

  // Emits one arm with a fresh context; the arm's destination must have been set by then.
  EngineStatus query(SelectPlan& arm, std::optional<std::size_t> result_start, const Counters& counters,
                     std::optional<std::int64_t> limit, std::optional<std::int64_t> offset) {
    EmitContext ctx(b, schema, extensions, arm.table_references.joined_tables.size(), arm.result_columns.size());
    ctx.resolver.outer = outer;
    ctx.reg_result_cols_start = result_start;
    // The arm gets the compound's limit values together with the registers already loaded for
    // them, so successive arms of a UNION ALL count down the same registers. Without counters the
    // arm's own limit fields stay untouched.
    if (counters.limit || counters.offset) {
      arm.limit = limit;
      arm.offset = offset;
      ctx.limit_ctx = counters.limit;
      ctx.reg_offset = counters.offset;
    }
    MERIDRA_CHECK(emit_query(b, arm, ctx));
    return Unit{};
  }

  // A compound is a left-deep tree: level k joins the rows of arms 0 .. k-1 to arm k by the operator written
  // before arm k. Each level first decides where the rows of the levels below it go (the index of a UNION,
  // EXCEPT or INTERSECT, or on to its own destination under UNION ALL), outermost level first; then the
  // first arm runs, and each level adds its own arm and reads its result out, innermost first. Two loops
  // rather than a recursion over the levels: a compound of many thousand arms must not exhaust the stack.
  struct Level {
    CompoundOperator op = CompoundOperator::UnionAll;
    QueryDestination real;  // where the level's rows go
    Counters counters;      // the LIMIT and OFFSET its rows count against
    Dedupe index{};         // UNION: the index its rows collect in; EXCEPT and INTERSECT: the left rows'
    bool shared = false;    // a UNION collecting into the index of the UNION above it
  };

  // Where the rows below level k go; returns the counters they count against.
  Counters route_below(Level& level, SelectPlan& right, SelectPlan& below, const Counters& counters) {
    level.counters = counters;
    // Saved now because finish_level points the right arm at an index before it reads the level's
    // rows out to this destination.
    level.real = right.query_destination;
    switch (level.op) {
      case CompoundOperator::Union: {
        // If the rows already go into an index of a level above, this UNION needs none of its own:
        // that index keeps one entry per distinct row under the same collations. The index of an
        // EXCEPT or INTERSECT above serves as well as that of a UNION.
        auto* into = std::get_if<QueryDestination::EphemeralIndex>(&level.real.v);
        level.shared = into != nullptr;
        level.index =
            level.shared ? Dedupe{into->cursor_id, into->index} : open_dedupe_index(b, right, "union", collations);
        below.query_destination = into_index(level.index);
        // Rows on their way into the index may still collapse, so nothing below counts; only rows
        // read out of it do.
        return Counters{};
      }
      case CompoundOperator::UnionAll:
        // An index or a sorter has to be passed down explicitly. For result rows or a coroutine
        // the arm below keeps the destination it came with.
        if (std::holds_alternative<QueryDestination::EphemeralIndex>(level.real.v) ||
            std::holds_alternative<QueryDestination::Sorter>(level.real.v)) {
          below.query_destination = level.real;
        }
        // Rows from below are already rows of this level, so they count against the same
        // registers.
        return counters;
      case CompoundOperator::Except:
      case CompoundOperator::Intersect: {
        const bool except = level.op == CompoundOperator::Except;
        // Opened even when the level's own rows go on to another index; finish_level then reads
        // the result over into that one.
        level.index = open_dedupe_index(b, right, except ? "except" : "intersect", collations);
        below.query_destination = into_index(level.index);
        return Counters{};
      }
    }
    return counters;
  }

  // Level k's own arm, then its rows to its destination.
  EngineStatus finish_level(const Level& level, SelectPlan& right, const CompoundSelectPlan& plan,
                            std::optional<std::size_t> result_start) {
    switch (level.op) {
      case CompoundOperator::Union: {
        // The right arm's rows join the left ones in the same index, where repeats within or
        // between the two sides fall together.
        right.query_destination = into_index(level.index);
        MERIDRA_CHECK(query(right, result_start, Counters{}, std::nullopt, std::nullopt));
        // A shared index is read out by the level that opened it, after the levels below have
        // added their arms.
        if (!level.shared) {
          BranchOffset end = b.allocate_label();
          const Dedupe& u = level.index;
          emit_index_readout(b, u.cursor, u.index->columns.size(), level.real, level.counters, end);
          b.resolve_label_checked(end);
        }
        return Unit{};
      }
      case CompoundOperator::UnionAll: {
        BranchOffset skip = b.allocate_label();
        // An earlier arm may have used up the limit and left its register at 0, so this arm is
        // entered only if something remains. With LIMIT 2 and two rows from the first arm, the
        // second is jumped over.
        if (level.counters.limit)
          b.emit_insn(insn::IfNot{.reg = level.counters.limit->reg_limit, .target_pc = skip, .jump_if_null = true});
        MERIDRA_CHECK(query(right, result_start, level.counters, plan.limit, plan.offset));
        b.resolve_label_checked(skip);
        return Unit{};
      }
      case CompoundOperator::Except:
      case CompoundOperator::Intersect: {
        const bool except = level.op == CompoundOperator::Except;
        // Opened only now, just before the right arm that alone fills it.
        Dedupe p = open_dedupe_index(b, right, except ? "except_probe" : "intersect_probe", collations);
        right.query_destination = into_index(p);
        MERIDRA_CHECK(query(right, result_start, Counters{}, std::nullopt, std::nullopt));
        BranchOffset end = b.allocate_label();
        const Dedupe& a = level.index;
        if (except) {
          // The removal runs over the whole probe index before the readout starts, so what is read
          // is the left rows without a match on the right.
          emit_except_probe_removal(b, p.cursor, p.index->columns.size(), a.cursor);
          emit_index_readout(b, a.cursor, a.index->columns.size(), level.real, level.counters, end);
        } else {
          emit_intersect_readout(b, p.cursor, p.index->columns.size(), a.cursor, level.real, level.counters, end);
        }
        b.resolve_label_checked(end);
        return Unit{};
      }
    }
    return Unit{};
  }

  // Emits the arms and the set operations between them. For A UNION B EXCEPT C, n is 3: level 2
  // opens the EXCEPT index and points B at it; level 1 finds B pointing at an index, shares it and
  // points A there. Then A is emitted, level 1 adds B, and level 2 fills a probe index from C,
  // deletes those rows from the shared index and reads out the rest.
  EngineStatus arm(CompoundSelectPlan& plan, const Counters& counters, std::optional<std::size_t> result_start) {
    const std::size_t n = plan.left.size() + 1;
    // Each entry of left pairs an arm with the operator written after it, so arm k is joined by
    // the operator of left[k - 1], and the last arm sits apart in right_most.
    auto arm_at = [&](std::size_t k) -> SelectPlan& { return k + 1 == n ? plan.right_most : plan.left[k].first; };
    std::vector<Level> levels(n);  // levels[0], the first arm alone, is no join
    Counters below = counters;
    // Has to run downwards, as each level reads the destination that the level above gave to its
    // right arm. With a single arm the body does not run.
    for (std::size_t k = n; k-- > 1;) {
      levels[k].op = plan.left[k - 1].second;
      below = route_below(levels[k], arm_at(k), arm_at(k - 1), below);
    }
    // These counters are the ones passed in only if every level is a UNION ALL; any other operator
    // has emptied them on the way down.
    MERIDRA_CHECK(query(arm_at(0), result_start, below, plan.limit, plan.offset));
    for (std::size_t k = 1; k < n; ++k) MERIDRA_CHECK(finish_level(levels[k], arm_at(k), plan, result_start));
    return Unit{};
  }

  // Sends the rows of the arms into one sorter, then reads it back in order to the real
  // destination, which is passed separately because the plan's own is overwritten below.
  EngineStatus order_by(CompoundSelectPlan& plan, const Counters& counters, const std::vector<OrderByItem>& terms,
                        const QueryDestination& real) {
    std::vector<std::size_t> positions;
    vdbe::SortOrderList order;
    vdbe::CollationList collations;
    for (auto& t : terms) {
      auto* lit = std::get_if<Expr::Literal>(&t.expr.v);
      if (!lit || lit->literal.kind != parser::Literal::Kind::Numeric) {
        return Err{EngineError::internal("compound SELECT ORDER BY term was not pre-resolved to an ordinal position")};
      }
      auto v = parse_ordinal_text(lit->literal.text);
      if (!v.ok() || *v == 0) return Err{EngineError::internal("invalid ordinal position in compound ORDER BY")};
      // Ordinals count from 1 and positions from 0, so ORDER BY 2 gives 1. A 0 has been refused
      // above, as it would wrap round here.
      positions.push_back(static_cast<std::size_t>(*v - 1));
      order.push_back(t.direction == SortDirection::Desc ? vdbe::SortDirection::Desc : vdbe::SortDirection::Asc);
      // Sorting follows the same column collations as the set operations.
      collations.push_back(positions.back() < this->collations.size() ? this->collations[positions.back()]
                                                                      : std::nullopt);
    }
    const std::size_t k = positions.size();
    const std::size_t n = plan.right_most.result_columns.size();
    const std::size_t s = b.alloc_cursor_id(vdbe::CursorType::sorter());
    b.emit_insn(
        insn::SorterOpen{.cursor_id = s, .columns = k, .order = std::move(order), .collations = std::move(collations)});
    // Register d holds the sorter record, the next k are for the keys and the last n for the row,
    // so the arms' results start at d + k + 1. With one key and three columns that is d + 2, in a
    // block of five.
    const std::size_t d = b.alloc_registers(1 + k + n);
    auto ordinals = std::make_shared<const std::vector<std::size_t>>(positions);
    plan.right_most.query_destination = QueryDestination{QueryDestination::Sorter{s, d, ordinals}};
    // No counters for the arms: which rows fall under LIMIT and OFFSET is settled only after
    // sorting.
    MERIDRA_CHECK(arm(plan, Counters{}, d + k + 1));
    auto pseudo = std::make_shared<PseudoTable>();
    pseudo->columns.resize(k + n);
    const std::size_t p = b.alloc_cursor_id(vdbe::CursorType::pseudo_table(pseudo));
    // The pseudo cursor reads the record in register d as a row of k + n columns; each SorterData
    // below puts the next record there.
    b.emit_insn(insn::OpenPseudo{.cursor_id = p, .content_reg = d, .num_fields = k + n});
    BranchOffset top = b.allocate_label(), next = b.allocate_label(), end = b.allocate_label();
    b.emit_insn(insn::SorterSort{.cursor_id = s, .pc_if_empty = end});
    b.resolve_label_checked(top);
    // Tested before the record is fetched, since a skipped row need not be unpacked.
    if (counters.offset) b.emit_insn(insn::IfPos{.reg = *counters.offset, .target_pc = next, .decrement_by = 1});
    b.emit_insn(insn::SorterData{.cursor_id = s, .dest_reg = d, .pseudo_cursor = p});
    auto* y = std::get_if<QueryDestination::CoroutineYield>(&real.v);
    if (!y && !std::holds_alternative<QueryDestination::ResultRows>(real.v)) {
      return Err{EngineError::internal("compound SELECT's real destination must be ResultRows or CoroutineYield")};
    }
    const std::size_t out = y ? y->yield_reg + 1 : b.alloc_registers(n);
    // The first k fields are the sort keys, so column j of the row is field k + j.
    for (std::size_t j = 0; j < n; ++j) b.emit_column(p, k + j, out + j);
    if (y) b.emit_insn(insn::Yield{.yield_reg = y->yield_reg, .end_offset = BranchOffset::offset(0)});
    else b.emit_insn(insn::ResultRow{.start_reg = out, .count = n});
    if (counters.limit) b.emit_insn(insn::DecrJumpZero{.reg = counters.limit->reg_limit, .target_pc = end});
    b.resolve_label_checked(next);
    b.emit_insn(insn::SorterNext{.cursor_id = s, .pc_if_next = top});
    b.resolve_label_checked(end);
    return Unit{};
  }
};

// LIMIT and OFFSET counters of the whole compound; false when LIMIT 0 leaves nothing to emit.
bool load_counters(ProgramBuilder& b, const CompoundSelectPlan& plan, Counters& counters) {
  if (plan.limit) {
    if (*plan.limit == 0) return false;
    const std::size_t l = b.alloc_register();
    b.emit_insn(insn::Integer{.value = *plan.limit, .dest = l});
    counters.limit = LimitCtx{l, false};
  }
  // An offset of 0 or less gets no register, and so no test in the loops.
  if (plan.offset && *plan.offset > 0) {
    const std::size_t o = b.alloc_register();
    b.emit_insn(insn::Integer{.value = *plan.offset, .dest = o});
    counters.offset = o;
  }
  return true;
}

// Worked out once for the whole compound, so its indexes and its sorter compare a given column
// alike.
std::vector<std::optional<Collation>> compound_collations(const Plan& plan) {
  std::vector<std::optional<Collation>> out;
  const std::size_t n = plan.compound()->right_most.result_columns.size();
  for (std::size_t i = 0; i < n; ++i) out.push_back(result_column_collation(plan, i));
  return out;
}

// Called before anything is emitted, so a refused plan adds no instructions.
EngineStatus check_compound(const Plan& plan) {
  auto* c = plan.compound();
  if (!c) return Err{EngineError::parse("expected compound select plan")};
  if (c->limit_expr || c->offset_expr) {
    return Err{EngineError::parse("parameterized LIMIT/OFFSET is not supported for compound SELECTs yet")};
  }
  return Unit{};
}

}  // namespace

EngineStatus emit_program_for_compound_select(ProgramBuilder& b, Plan plan, const Schema& schema,
                                              const ExtensionLookup* extensions) {
  MERIDRA_CHECK(check_compound(plan));
  CompoundSelectPlan& c = *plan.compound();
  // Copied before emission rewrites the plan: order_by replaces the right-most arm's destination
  // by the sorter, and the real one is then taken from this copy.
  SelectPlan right_copy = copy_select_plan(c.right_most);
  SelectPlan first_copy = copy_select_plan(c.first_arm());
  auto order = c.order_by ? std::optional<std::vector<OrderByItem>>(copy_order_by(*c.order_by)) : std::nullopt;
  std::optional<std::size_t> result_start;
  if (!order) {
    if (auto* y = std::get_if<QueryDestination::CoroutineYield>(&right_copy.query_destination.v)) {
      result_start = b.alloc_registers(right_copy.result_columns.size());
      (void)y;
    }
  }
  Counters counters;
  // With LIMIT 0 no arm is emitted, but the epilogue and the column names still are, so the
  // program is complete and gives no rows.
  if (load_counters(b, c, counters)) {
    ArmEmitter e{b, schema, extensions, compound_collations(plan)};
    if (order) MERIDRA_CHECK(e.order_by(c, counters, *order, right_copy.query_destination));
    else MERIDRA_CHECK(e.arm(c, counters, result_start));
  }
  b.epilogue(vdbe::TransactionMode::Read);
  // The compound's columns are named by its first arm.
  set_program_result_columns(b, first_copy.result_columns);
  append_table_references(b, std::move(first_copy.table_references));
  return Unit{};
}

// The row registers are allocated straight after the yield register, because the code that fills
// them and the returned value both count on y + 1.
EngineResult<std::size_t> emit_compound_select_body(ProgramBuilder& b, Plan& plan, const Schema& schema,
                                                    const ExtensionLookup* extensions,
                                                    const ExprEnv* outer) {
  MERIDRA_CHECK(check_compound(plan));
  Plan copy = copy_plan(plan);
  CompoundSelectPlan& c = *copy.compound();
  const std::size_t n = c.right_most.result_columns.size();
  const std::size_t y = b.alloc_register();
  b.alloc_registers(n);
  BranchOffset body = b.allocate_label();
  BranchOffset after = b.allocate_label();
  QueryDestination coroutine{QueryDestination::CoroutineYield{y, body}};
  // The caller's plan only learns the new destination; emission works on the copy, whose
  // destinations it goes on to change.
  plan.compound()->right_most.query_destination = coroutine;
  for (auto& [arm, op] : plan.compound()->left) arm.query_destination = coroutine;
  c.right_most.query_destination = coroutine;
  // The left arms need the coroutine too, as route_below lets the arm below a UNION ALL keep the
  // destination it has.
  for (auto& [arm, op] : c.left) arm.query_destination = coroutine;
  // Where the coroutine is defined, control jumps on to after; the body runs when the consumer
  // yields to it.
  b.emit_insn(insn::InitCoroutine{.yield_reg = y, .jump_on_definition = after, .start_offset = body});
  b.resolve_label_checked(body);
  Counters counters;
  if (load_counters(b, c, counters)) {
    ArmEmitter e{b, schema, extensions, compound_collations(copy), outer};
    if (c.order_by) {
      auto order = copy_order_by(*c.order_by);
      MERIDRA_CHECK(e.order_by(c, counters, order, coroutine));
    } else {
      MERIDRA_CHECK(e.arm(c, counters, y + 1));
    }
  }
  // Emitted for LIMIT 0 as well, where the body holds nothing else and the consumer gets no row.
  b.emit_insn(insn::EndCoroutine{.yield_reg = y});
  b.resolve_label_checked(after);
  return y + 1;
}

}  // namespace quorl::core
