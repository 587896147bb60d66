// Positioning cursors by key and probing keys: row-id seeks, index range seeks and their end tests
// (IdxGE..IdxLT), deferred seeks, and the existence probes of uniqueness checks, DISTINCT and IN.
#include <cmath>
#include <optional>
#include <vector>

#include "sql/core/types/index_key.hpp"
#include "sql/core/types/value_order.hpp"
#include "sql/core/vdbe/conversions.hpp"
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/deferred_seek.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;
using namespace exec;

namespace {

// The key of NoConflict, Found and NotFound: registers, or the record held in `record_reg` when
// `num_regs` is 0 (then `missing_record` is the error when the register holds no record).
EngineResult<std::vector<ValueRef>> probe_key(const ProgramState& s, std::size_t record_reg, std::size_t num_regs,
                                              const char* missing_record) {
  // A count above 0 reads that many registers from record_reg on: with record_reg 5 and num_regs 3
  // the key is registers 5, 6 and 7. Only a count of 0 makes the one register stand for a whole
  // record, whose values then all belong to the key.
  if (num_regs > 0) return register_key(s, record_reg, num_regs);
  const ImmutableRecord* rec = s.reg(record_reg).record_if();
  if (!rec) return Err{EngineError::internal(missing_record)};
  return std::vector<ValueRef>(rec->values().begin(), rec->values().end());
}

// Shared last step of the row-id seeks. The jump is taken when no row satisfies `op`, or with
// `eq_only` when the row itself is missing; otherwise the next instruction runs with the cursor on
// the row found. A seek that fails returns its error before either happens.
HandlerResult seek_rowid(ProgramState& s, BTreeCursor& c, std::int64_t rowid, SeekOperator op, bool eq_only,
                         const BranchOffset& target) {
  MERIDRA_TRY(bool found, c.seek(rowid, op, eq_only));
  return branch(s, !found, target);
}

// The row id a number names: an integer, or a real that is exactly one. The numeric affinity keeps a
// real of 2^51 or more as a real, yet 2^53 as a real equals row 2^53 under the comparison the seek
// stands for; 2^63 as a real exceeds every row id.
std::optional<std::int64_t> exact_rowid(const Value& key) {
  if (key.is_integer()) return key.as_integer();
  if (!key.is_float()) return std::nullopt;
  // The conversion has to give some integer for every real, so its result counts only if it
  // compares equal to the real it came from: 5.0 gives 5 and passes, while 2.5 differs from
  // whatever integer comes back and yields no row id.
  const std::int64_t t = value_to_i64(key);
  if (compare_integer_float(t, key.as_float()) != 0) return std::nullopt;
  return t;
}

}  // namespace

// Looks up one row by equality and jumps when there is none. An integer is used as it stands; text
// and reals go through numeric affinity first, so the text '12' seeks row 12, while '2.5' ends in
// the jump, as nulls and blobs do.
HandlerResult op_seek_rowid(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::SeekRowid>();
  (void)in.target_pc.target_index();
  BTreeSlot& slot = position_cursor(s, in.cursor_id);
  const Value& v = s.value(in.src_reg);
  std::optional<std::int64_t> rowid = v.is_integer() ? std::optional(v.as_integer()) : std::nullopt;
  if (!rowid && !v.is_null() && !v.is_blob()) {
    // The affinity changes its argument, so it works on a copy and the source register keeps its
    // value for later instructions.
    Value key = v;
    apply_affinity(key, Affinity::Numeric);
    rowid = exact_rowid(key);
  }
  if (!rowid) return jump(s, in.target_pc);
  // GE together with eq_only asks for the row itself, not for the next larger one.
  return seek_rowid(s, *slot.cursor, *rowid, SeekOperator::GE, true, in.target_pc);
}

HandlerResult op_seek_end(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const std::size_t cursor_id = i.expect<insn::SeekEnd>().cursor_id;
  MERIDRA_CHECK(position_cursor(s, cursor_id).cursor->seek_end());
  return advance(s);
}

// Moves no cursor. It notes in the table cursor's entry of pending_seeks which index cursor the
// row is to come from, so the table seek can wait until it is needed. A second deferred seek on
// the same table cursor replaces the first.
HandlerResult op_deferred_seek(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::DeferredSeek>();
  // The subscript below does no bounds check of its own, so a bad cursor id has to stop here.
  if (in.table_cursor_id >= s.pending_seeks.size()) {
    throw InvariantError("cursor id " + std::to_string(in.table_cursor_id) + " out of bounds");
  }
  s.pending_seeks[in.table_cursor_id] = std::make_pair(in.index_cursor_id, in.table_cursor_id);
  return advance(s);
}

// Serves SeekGE, SeekGT, SeekLE and SeekLT. Their fields are first copied into common locals; then
// an index seek uses the key registers as they are, while a table seek turns one register into a
// row-id bound, which may change the operator. Both jump when nothing qualifies.
HandlerResult op_seek(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  bool is_index = false, eq_only = false;
  std::size_t cursor_id = 0, start_reg = 0, num_regs = 0;
  const BranchOffset* target = nullptr;
  SeekOperator op = SeekOperator::GE;
  if (const auto* g = i.get_if<insn::SeekGE>()) {
    is_index = g->is_index, cursor_id = g->cursor_id, start_reg = g->start_reg, num_regs = g->num_regs;
    target = &g->target_pc, eq_only = g->eq_only, op = SeekOperator::GE;
  } else if (const auto* gt = i.get_if<insn::SeekGT>()) {
    // SeekGT sets no eq_only, and neither does SeekLT below, so the flag stays false for both.
    is_index = gt->is_index, cursor_id = gt->cursor_id, start_reg = gt->start_reg, num_regs = gt->num_regs;
    target = &gt->target_pc, op = SeekOperator::GT;
  } else if (const auto* le = i.get_if<insn::SeekLE>()) {
    is_index = le->is_index, cursor_id = le->cursor_id, start_reg = le->start_reg, num_regs = le->num_regs;
    target = &le->target_pc, eq_only = le->eq_only, op = SeekOperator::LE;
  } else {
    const auto& lt = i.expect<insn::SeekLT>();
    is_index = lt.is_index, cursor_id = lt.cursor_id, start_reg = lt.start_reg, num_regs = lt.num_regs;
    target = &lt.target_pc, op = SeekOperator::LT;
  }
  if (!target->is_offset()) throw InvariantError("target_pc should be an offset, is: " + target->debug());
  BTreeCursor& c = *position_cursor(s, cursor_id).cursor;

  if (is_index) {
    std::vector<ValueRef> key = register_key(s, start_reg, num_regs);
    MERIDRA_TRY(bool found, c.seek(std::span<const ValueRef>(key), op, eq_only));
    return branch(s, !found, *target);
  }

  // A table is keyed by the row id alone, so only the first register counts from here on. It is
  // copied because the affinity may turn text into a number.
  Value key = s.value(start_reg);
  if (key.is_text()) apply_numeric_affinity(key);
  switch (key.kind()) {
    // No comparison with null is true, so no row can qualify.
    case ValueKind::Null: return jump(s, *target);
    case ValueKind::Integer: return seek_rowid(s, c, key.as_integer(), op, eq_only, *target);
    case ValueKind::Float: {
      // A non-integral real lies between two row ids: round toward the side the operator keeps.
      const double x = key.as_float();
      const std::int64_t k = value_to_i64(key);
      // Compared exactly: 2^63 rounds to the same double as the largest row id, yet exceeds it.
      const std::partial_ordering o = compare_integer_float(k, x);
      // A NaN, or a real that is no integer row id, probed for equality, names no row.
      if (std::isnan(x) || (eq_only && o != 0)) return jump(s, *target);
      // Here k lies above x, so k itself satisfies > x but not <= x. With x = -2.5 and k = -2, GT
      // becomes GE -2 and LE becomes LT -2; GE and LT already stand for the right rows.
      if (o > 0) {
        if (op == SeekOperator::GT) op = SeekOperator::GE, eq_only = false;
        else if (op == SeekOperator::LE) op = SeekOperator::LT;
      } else if (o < 0) {
        // Here k lies below x. With x = 2.5 and k = 2, GE becomes GT 2, which leaves row 2 out,
        // and LT becomes LE 2, which keeps it.
        if (op == SeekOperator::GE) op = SeekOperator::GT;
        else if (op == SeekOperator::LT) op = SeekOperator::LE, eq_only = false;
      }
      return seek_rowid(s, c, k, op, eq_only, *target);
    }
    default: {
      // A text that is no number, or a blob, sorts after every integer row id.
      if (op == SeekOperator::GE || op == SeekOperator::GT) return jump(s, *target);
      // Each row id lies below such a key, so LE and LT start on the last row and jump only when
      // the table is empty.
      MERIDRA_TRY(bool any, c.last());
      return branch(s, !any, *target);
    }
  }
}

namespace {

// Compares the index entry under the cursor with the key and jumps when `holds` accepts the
// result, the entry being the left side. Only the first num_regs values of the entry take part:
// entry (5, 'a', 17) equals key (5, 'a'). A cursor on no entry jumps whatever the comparison,
// which ends the scan.
template <class T>
HandlerResult idx_compare(ProgramState& s, const T& in, bool (*holds)(std::strong_ordering)) {
  (void)in.target_pc.target_index();
  BTreeCursor& c = btree(s, in.cursor_id);
  std::vector<ValueRef> key = register_key(s, in.start_reg, in.num_regs);
  MERIDRA_TRY(const bool on_entry, c.on_entry());
  if (!on_entry) return jump(s, in.target_pc);
  MERIDRA_TRY(const ImmutableRecord* rec, c.record());
  // Taking the first num_regs values below requires that many to be there, so a shorter entry is
  // reported as corruption first.
  if (rec->size() < in.num_regs) {
    return Err{EngineError::corrupt("index entry has fewer values than the key it is compared with")};
  }
  static const std::vector<bool> kAscending;
  const std::strong_ordering o = compare_index_keys(rec->values().first(in.num_regs), std::span<const ValueRef>(key),
                                                    c.key_info() ? c.key_info()->descending : kAscending,
                                                    c.collations());
  return branch(s, holds(o), in.target_pc);
}

}  // namespace

// For key 10 in an ascending index, entries 8 and 9 fall through and 10 takes the jump, so the key
// itself is outside the range.
HandlerResult op_idx_ge(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  return idx_compare(s, i.expect<insn::IdxGE>(), [](std::strong_ordering o) { return o >= 0; });
}
// An equal entry falls through here: for key 10 the jump comes at 11.
HandlerResult op_idx_gt(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  return idx_compare(s, i.expect<insn::IdxGT>(), [](std::strong_ordering o) { return o > 0; });
}
HandlerResult op_idx_le(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  return idx_compare(s, i.expect<insn::IdxLE>(), [](std::strong_ordering o) { return o <= 0; });
}
HandlerResult op_idx_lt(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  return idx_compare(s, i.expect<insn::IdxLT>(), [](std::strong_ordering o) { return o < 0; });
}

// Jumps when the key can be inserted without breaking uniqueness; falling through means an equal
// entry exists.
HandlerResult op_no_conflict(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::NoConflict>();
  BTreeCursor& c = *position_cursor(s, in.cursor_id).cursor;
  MERIDRA_TRY(std::vector<ValueRef> key,
              probe_key(s, in.record_reg, in.num_regs, "NoConflict: exepected a record in the register"));
  // SQL uniqueness treats nulls as distinct, so a key such as (1, NULL) conflicts with nothing.
  // This has to be settled before the seek, which could match a stored null.
  for (const ValueRef& v : key) {
    if (v.is_null()) return jump(s, in.target_pc);
  }
  MERIDRA_TRY(bool found, c.seek(std::span<const ValueRef>(key), SeekOperator::GE, true));
  return branch(s, !found, in.target_pc);
}

// Found and NotFound share the probe and differ only in which outcome jumps. Unlike
// op_no_conflict, a null in the key gets no special treatment and is sought like other values.
HandlerResult op_found(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const bool is_found = i.opcode() == Opcode::Found;
  std::size_t cursor_id, record_reg, num_regs;
  const BranchOffset* target;
  if (is_found) {
    const auto& in = i.expect<insn::Found>();
    cursor_id = in.cursor_id, record_reg = in.record_reg, num_regs = in.num_regs, target = &in.target_pc;
  } else {
    const auto& in = i.expect<insn::NotFound>();
    cursor_id = in.cursor_id, record_reg = in.record_reg, num_regs = in.num_regs, target = &in.target_pc;
  }
  BTreeCursor& c = *position_cursor(s, cursor_id).cursor;
  MERIDRA_TRY(std::vector<ValueRef> key,
              probe_key(s, record_reg, num_regs, "NotFound: exepected a record in the register"));
  MERIDRA_TRY(bool found, c.seek(std::span<const ValueRef>(key), SeekOperator::GE, true));
  return branch(s, is_found ? found : !found, *target);
}

// Tests for a row id without converting the register: unlike in op_seek_rowid, the text '12' or
// the real 12.0 jumps at once.
HandlerResult op_not_exists(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::NotExists>();
  expect_btree_type(p, in.cursor, "NotExists");
  BTreeSlot& slot = position_cursor(s, in.cursor);
  const Value& v = s.value(in.rowid_reg);
  // Only an integer can be a row id; anything else names no row.
  if (!v.is_integer()) return jump(s, in.target_pc);
  MERIDRA_TRY(bool exists, slot.cursor->exists(v.as_integer()));
  return branch(s, !exists, in.target_pc);
}

}  // namespace quorl::core::vdbe
