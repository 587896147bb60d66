// ProgramState: one execution of a program: the program counter, the registers, the cursor slots, the
// published result row, and what single instructions keep between steps (the comparison result of
// Compare, deferred seeks, the pcs Once has passed and the b-tree write counts OnceUnchanged saw, finished
// coroutines, pattern caches, bound
// parameters, and commit progress). The engine completes every I/O inline, so no instruction
// needs progress kept between its own entries.
// One thread steps a state at a time; only `interrupt_requested` may be set from elsewhere.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/functions/pattern_match.hpp"
#include "sql/core/storage/btree/cursor.hpp"
#include "sql/core/types/record.hpp"
#include "sql/core/vdbe/connection_state.hpp"
#include "sql/core/vdbe/register.hpp"
#include "sql/core/vdbe/sorter.hpp"
#include "sql/core/vdbe/vtab_cursor.hpp"

namespace quorl::core::vdbe {

class Program;

// A statement's run among its connection's (statement_runs.hpp): not begun; open, counted among the
// connection's open statements; nested, begun inside another statement's step while the connection held a
// transaction, which it reads and writes in and leaves to that statement; inner, begun inside another's
// step while the connection held none, so that it takes its own and ends it, like a statement on its own.
enum class RunKind : std::uint8_t { NotBegun, Open, Nested, Inner };

// A B-tree cursor in a slot, with the interpreter's null-row mark (set by NullRow: the row reads as all
// NULL until the cursor next moves), and whether it owns a temporary tree in a private database.
struct BTreeSlot {
  std::unique_ptr<BTreeCursor> cursor;
  bool null_row = false;
  bool ephemeral = false;
  // Opened for writing on the program's change target: its writes are the statement's changes.
  bool change_target = false;
  // The database b-tree a write cursor writes (none for a temporary tree): each write is counted there.
  std::optional<TreeRoot> written_tree = std::nullopt;
};

// A cursor over a record held by the program (the sorter's current row, read through Column).
struct PseudoCursor {
  std::optional<ImmutableRecord> record;
};

class Cursor {
 public:
  using Storage = std::variant<BTreeSlot, PseudoCursor, RecordSorter, std::unique_ptr<VirtualTableCursor>>;

  explicit Cursor(Storage s) : v_(std::move(s)) {}
  static Cursor btree(std::unique_ptr<BTreeCursor> c) { return Cursor(Storage(BTreeSlot{std::move(c), false})); }
  static Cursor pseudo() { return Cursor(Storage(PseudoCursor{})); }

  // The slot's content of that kind; another kind is a broken invariant of the program ("Cursor is not a
  // btree", "Cursor is not a pseudo cursor", "Cursor is not a sorter cursor", "Cursor is not a virtual cursor").
  BTreeSlot& as_btree();
  PseudoCursor& as_pseudo();
  RecordSorter& as_sorter();
  VirtualTableCursor& as_virtual();

  Storage& storage() noexcept { return v_; }
  const Storage& storage() const noexcept { return v_; }

 private:
  Storage v_;
};

// The result row published by ResultRow: a view of `count` registers, valid until the next step.
class Row {
 public:
  Row() = default;
  explicit Row(std::span<const Register> registers) : registers_(registers) {}

  std::size_t count() const noexcept { return registers_.size(); }
  // The value of column i. requires: i < count(); a register that holds no value is a broken invariant
  // ("a row should be formed of values only").
  const Value& get_value(std::size_t i) const;
  // The text of column i (borrowed), or ConversionError "Expected text value".
  EngineResult<std::string_view> get_text(std::size_t i) const;

 private:
  std::span<const Register> registers_;
};

enum class CommitPhase : std::uint8_t { Ready = 0, Committing = 1 };

class ProgramState {
 public:
  ProgramState(std::size_t register_count, std::size_t cursor_count);
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  // Back to the start: pc 0, cursors closed, registers NULL, no comparison result, no deferred seeks, no
  // ended coroutines, the LIKE, GLOB, REGEXP and JSON caches emptied, the interrupt cleared, parameters unbound,
  // the change count at 0. The connection stays.
  void reset();
  // The same with the parameters kept bound: the next step runs the program again from its start.
  void rewind();

  // The connection this execution runs on: its own when given, else the one `program` was translated
  // for; null when neither names one.
  ConnectionState* connection_for(const Program& program) const;

  // --- registers (an index past the register file is a broken invariant) ---
  Register& reg(std::size_t i) {
    if (i >= registers_.size()) [[unlikely]] register_out_of_bounds(i);
    return registers_[i];
  }
  const Register& reg(std::size_t i) const { return const_cast<ProgramState*>(this)->reg(i); }
  // The value held by register i; a register holding an accumulator or a record is a broken invariant.
  const Value& value(std::size_t i) const;
  void set(std::size_t i, Value v) { reg(i).set_value(std::move(v)); }
  std::span<const Register> registers() const noexcept { return registers_; }
  std::size_t register_count() const noexcept { return registers_.size(); }
  // Registers [start, start + count) as values, for building records and keys.
  std::span<const Register> register_range(std::size_t start, std::size_t count) const;

  // --- cursors ---
  // The open cursor of slot `id` ("cursor id {} out of bounds", "cursor id {} is None").
  Cursor& cursor(std::size_t id) {
    auto& slot = cursor_slot(id);
    if (!slot) [[unlikely]] cursor_not_open(id);
    return *slot;
  }
  // The slot itself (open or empty).
  std::optional<Cursor>& cursor_slot(std::size_t id) {
    if (id >= cursors_.size()) [[unlikely]] cursor_out_of_bounds(id);
    return cursors_[id];
  }
  std::size_t cursor_count() const noexcept { return cursors_.size(); }
  // Whether a cursor of this execution is open on tree `root` of `pager` (temporary trees aside).
  bool has_cursor_on(const Pager& pager, std::uint64_t root) const;

  // --- bound parameters ---
  // Binds `v` at the 1-based index, returning the value replaced.
  std::optional<Value> bind(std::size_t index, Value v);
  // The value bound at `index`, or NULL.
  Value parameter(std::size_t index) const;
  void clear_bindings() { bound_parameters_.clear(); }

  // --- Once and coroutines ---
  // Whether `pc` has run before; records it when not.
  bool once_seen(std::uint32_t pc);
  // Whether the OnceUnchanged at `pc` has run before and the trees it names still hold the write count
  // `total` it saw then (TreeChanges::total); when not, records `total` as what it sees now.
  bool kept_unchanged(std::uint32_t pc, std::uint64_t total);
  // The Once and OnceUnchanged instructions at `first` .. `end` - 1 run their code again when next
  // reached.
  void forget_once(std::uint32_t first, std::uint32_t end);
  // The write counts of the connection's b-trees (TreeChanges): the connection's, or this execution's own
  // when it runs on none.
  TreeChanges& tree_changes(const Program& program);
  bool coroutine_ended(std::size_t yield_reg) const;
  void set_coroutine_ended(std::size_t yield_reg, bool ended);

  // The connection of this execution; set when the program is shared between connections.
  std::shared_ptr<ConnectionState> connection;
  // Rows of its change target this execution changed (see ChangeTarget); handed to the connection when
  // the statement ends, if the program's `change_cnt_on` is set.
  std::int64_t n_change = 0;
  std::uint32_t pc = 0;
  std::optional<Row> current_row;
  std::optional<std::strong_ordering> compare_result;
  // Per table cursor id: the (index cursor, table cursor) pair of a pending DeferredSeek.
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> pending_seeks;
  std::optional<std::uint64_t> mv_tx_id;
  std::atomic<bool> interrupt_requested{false};
  CommitPhase commit_phase = CommitPhase::Ready;
  std::size_t next_attached_to_commit = 1;
  // The statement savepoint ("_stmt") is open: the statement's own changes can be undone if it fails.
  bool statement_savepoint_open = false;
  // How this run stands among its connection's statements (statement_runs.hpp), and whether it is inside
  // a step now.
  RunKind run_kind = RunKind::NotBegun;
  bool stepping = false;
  // The main pager's snapshots_begun() when the run's Transaction began or joined the connection's
  // transaction: the snapshot it reads in (0 before, and for a run that reads no table).
  std::uint64_t snapshot = 0;
  // The databases other than main (a bit per index) whose identity and schema version this run has checked
  // against the program's (Program::other_databases), which it does at its first use of each.
  std::uint64_t databases_checked = 0;
  // The connection's count of ROLLBACKs when the run began, and whether it began inside a transaction:
  // a ROLLBACK since ends that transaction, and what it read with it (see statement_runs.hpp).
  std::uint64_t rollbacks_at_begin = 0;
  bool began_in_transaction = false;
  // One more than the connection's count of rollbacks that took back a schema change when the statement
  // was prepared (ConnectionState::schema_undos); kept across runs. 0: a state that no prepared statement
  // made, whose program's schema version alone is checked.
  std::uint64_t schema_undos_at_prepare = 0;
  // The run has handed out a row; and, refused as busy after that, it has ended with the busy error,
  // which every step answers until the next run (see run_program_step).
  bool handed_out_row = false;
  bool ended_busy = false;

  // Compiled patterns of LIKE (without ESCAPE), GLOB and REGEXP keyed by pattern text, used when the
  // Function instruction marks its pattern constant.
  PatternCache like_cache;
  PatternCache glob_cache;
  PatternCache regexp_cache;
  // The JSON functions' cache of parsed arguments; their type, created on first use and dropped on reset.
  std::shared_ptr<void> json_cache;

 private:
  [[noreturn]] void register_out_of_bounds(std::size_t i) const;
  [[noreturn]] static void cursor_out_of_bounds(std::size_t id);
  [[noreturn]] static void cursor_not_open(std::size_t id);

  std::vector<Register> registers_;
  std::vector<std::optional<Cursor>> cursors_;
  std::unordered_map<std::size_t, Value> bound_parameters_;
  std::vector<std::uint32_t> once_;
  // Per OnceUnchanged that has run: its pc and the write counts of its trees when it last let its code run.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> kept_counts_;
  TreeChanges own_tree_changes_;
  // Indexed by yield register; sized to the register file, so every register can serve as one.
  std::vector<bool> ended_coroutine_;
};

}  // namespace quorl::core::vdbe
