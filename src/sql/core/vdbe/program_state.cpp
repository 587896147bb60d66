/*
 * Guards access to one execution's registers and cursor slots, and remembers what single
 * instructions need between steps. A wrong kind of cursor, a bad cursor id or a bad register range
 * throws InvariantError, while a column that is not text is an ordinary error for the caller. What
 * the Once instructions recorded is keyed by pc and lasts until rewind() or forget_once() drops
 * it. reset() is rewind() plus the loss of the bindings, so a statement can run again with the
 * same parameters through rewind() alone.
 */
#include "sql/core/vdbe/program_state.hpp"

#include <algorithm>

#include "common/invariant.hpp"
#include "sql/core/vdbe/program.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;

BTreeSlot& Cursor::as_btree() {
  if (auto* p = std::get_if<BTreeSlot>(&v_)) return *p;
  throw InvariantError("Cursor is not a btree");
}

PseudoCursor& Cursor::as_pseudo() {
  if (auto* p = std::get_if<PseudoCursor>(&v_)) return *p;
  throw InvariantError("Cursor is not a pseudo cursor");
}

RecordSorter& Cursor::as_sorter() {
  if (auto* p = std::get_if<RecordSorter>(&v_)) return *p;
  throw InvariantError("Cursor is not a sorter cursor");
}

VirtualTableCursor& Cursor::as_virtual() {
  // The slot may hold this alternative with a null pointer; testing `*p` as well turns that into
  // the same error as a wrong kind.
  if (auto* p = std::get_if<std::unique_ptr<VirtualTableCursor>>(&v_); p && *p) return **p;
  throw InvariantError("Cursor is not a virtual cursor");
}

const Value& Row::get_value(std::size_t i) const {
  MERIDRA_INVARIANT(i < registers_.size(), "result column index within the row");
  const Value* v = registers_[i].value_if();
  MERIDRA_INVARIANT(v != nullptr, "a row should be formed of values only");
  return *v;
}

EngineResult<std::string_view> Row::get_text(std::size_t i) const {
  const Value& v = get_value(i);
  // Nothing is converted to text here: a number gives the error too.
  if (!v.is_text()) return Err{EngineError(EngineError::Kind::ConversionError, "Expected text value")};
  return v.text_bytes();
}

ProgramState::ProgramState(std::size_t register_count, std::size_t cursor_count)
    : pending_seeks(cursor_count),
      registers_(register_count),
      cursors_(cursor_count),
      ended_coroutine_(register_count, false) {}

void ProgramState::reset() {
  rewind();
  bound_parameters_.clear();
}

// Leaves the bindings, `connection`, the commit progress, `run_kind` and `snapshot` as they stand.
void ProgramState::rewind() {
  pc = 0;
  for (auto& c : cursors_) c.reset();
  for (auto& r : registers_) r.set_null();
  // The row is a view of the registers just set to NULL, so it must not outlive their content.
  current_row.reset();
  compare_result.reset();
  // Filled in place, not cleared: these two vectors are indexed by cursor id and by register, so
  // they must keep their sizes.
  std::fill(pending_seeks.begin(), pending_seeks.end(), std::nullopt);
  std::fill(ended_coroutine_.begin(), ended_coroutine_.end(), false);
  once_.clear();
  kept_counts_.clear();
  like_cache.clear();
  glob_cache.clear();
  regexp_cache.clear();
  json_cache.reset();
  interrupt_requested.store(false);
  statement_savepoint_open = false;
  databases_checked = 0;
  handed_out_row = false;
  ended_busy = false;
  n_change = 0;
}

ConnectionState* ProgramState::connection_for(const Program& program) const {
  return connection ? connection.get() : program.connection.get();
}

TreeChanges& ProgramState::tree_changes(const Program& program) {
  ConnectionState* conn = connection_for(program);
  // The execution's own counts are not reset by rewind(), but kept_counts_ is emptied there, so no
  // total of an earlier run is compared with them.
  return conn ? conn->tree_changes : own_tree_changes_;
}

void ProgramState::register_out_of_bounds(std::size_t i) const {
  throw InvariantError("register " + std::to_string(i) + " out of bounds (" + std::to_string(registers_.size()) +
                       " registers)");
}

void ProgramState::cursor_out_of_bounds(std::size_t id) {
  throw InvariantError("cursor id " + std::to_string(id) + " out of bounds");
}

void ProgramState::cursor_not_open(std::size_t id) {
  throw InvariantError("cursor id " + std::to_string(id) + " is None");
}

bool ProgramState::has_cursor_on(const Pager& pager, std::uint64_t root) const {
  for (const std::optional<Cursor>& slot : cursors_) {
    const auto* held = slot ? std::get_if<BTreeSlot>(&slot->storage()) : nullptr;
    if (!held || !held->cursor || held->ephemeral) continue;
    // Root page numbers repeat between databases, so the pager must match too, compared by
    // address: root 5 of one file is not root 5 of another.
    if (&held->cursor->pager() == &pager && held->cursor->root_page() == root) return true;
  }
  return false;
}

const Value& ProgramState::value(std::size_t i) const { return reg(i).get_value(); }

std::span<const Register> ProgramState::register_range(std::size_t start, std::size_t count) const {
  // Subtracting after the first test avoids `start + count`, which could wrap for a huge count.
  // With 10 registers, start 8 and count 3 fail since 3 > 2, while start 10 and count 0 give an
  // empty span.
  if (start > registers_.size() || count > registers_.size() - start) {
    throw InvariantError("registers " + std::to_string(start) + ".." + std::to_string(start + count) +
                         " out of bounds (" + std::to_string(registers_.size()) + " registers)");
  }
  return std::span<const Register>(registers_).subspan(start, count);
}

std::optional<Value> ProgramState::bind(std::size_t index, Value v) {
  // try_emplace leaves `v` unmoved when the index is already bound, which is why it can still be
  // moved into place below.
  auto [it, inserted] = bound_parameters_.try_emplace(index, std::move(v));
  if (inserted) return std::nullopt;
  std::optional<Value> old = std::move(it->second);
  it->second = std::move(v);
  return old;
}

Value ProgramState::parameter(std::size_t index) const {
  auto it = bound_parameters_.find(index);
  return it == bound_parameters_.end() ? Value() : it->second;
}

bool ProgramState::once_seen(std::uint32_t pc_value) {
  if (std::find(once_.begin(), once_.end(), pc_value) != once_.end()) return true;
  once_.push_back(pc_value);
  return false;
}

// Totals 7, 7, 9, 9 at one pc answer false, true, false, true: the first call records 7, and the
// third replaces it with 9. A false answer therefore obliges the caller to run the code, since the
// next call with that total answers true.
bool ProgramState::kept_unchanged(std::uint32_t pc_value, std::uint64_t total) {
  for (auto& [kept_pc, kept] : kept_counts_) {
    if (kept_pc != pc_value) continue;
    if (kept == total) return true;
    kept = total;
    return false;
  }
  kept_counts_.emplace_back(pc_value, total);
  return false;
}

// The range is half open: 10 and 20 forget pcs 10 to 19 and keep 20. Both lists are pruned because
// either kind of instruction may lie in the range.
void ProgramState::forget_once(std::uint32_t first, std::uint32_t end) {
  std::erase_if(once_, [&](std::uint32_t pc_value) { return pc_value >= first && pc_value < end; });
  std::erase_if(kept_counts_, [&](const auto& kept) { return kept.first >= first && kept.first < end; });
}

bool ProgramState::coroutine_ended(std::size_t yield_reg) const {
  MERIDRA_INVARIANT(yield_reg < ended_coroutine_.size(), "yield register within the register file");
  return ended_coroutine_[yield_reg];
}

void ProgramState::set_coroutine_ended(std::size_t yield_reg, bool ended) {
  MERIDRA_INVARIANT(yield_reg < ended_coroutine_.size(), "yield register within the register file");
  ended_coroutine_[yield_reg] = ended;
}

}  // namespace quorl::core::vdbe
