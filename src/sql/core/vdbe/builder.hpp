// ProgramBuilder: how every translator writes a program. It hands out registers, cursor ids and labels,
// appends instructions (each with its handler, looked up once here), records which instructions compute
// constants, and finally turns into the immutable Program: the epilogue closes a top-level program with
// Halt, the transaction start and the hoisted constants, and build() resolves every label to an
// instruction index. A trigger body is built by a nested builder (nesting_depth > 0), which gets no
// prologue and no epilogue of its own.
//
// Misuse by a translator (an unbound label, a duplicate cursor key, a column index out of range) is a
// broken invariant and throws; the only errors returned are resolve_ddl_database_id's.
// One translation on one thread; nothing here is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/core/vdbe/program.hpp"

namespace quorl::core::vdbe {

enum class LabelKind : std::uint8_t { AtPosition = 0, AfterPosition = 1, Unresolved = 2 };
enum class TransactionMode : std::uint8_t { None = 0, Read = 1, Write = 2 };
// Where the collation of the expression just translated came from: a COLLATE clause or a column.
enum class CollationKind : std::uint8_t { Explicit, Implicit };

struct BuilderOptions {
  std::size_t cursor_hint = 0;
  std::size_t insn_hint = 0;
  std::size_t label_hint = 0;
  bool comments = false;  // keep instruction comments (EXPLAIN)
};

// One trigger whose body is being compiled inline (innermost last): RAISE(IGNORE) abandons the row
// through `skip_row_label` and restores the change count and last inserted rowid saved in
// `change_counter_reg` and the register after it.
struct TriggerStackEntry {
  std::string trigger_name;
  BranchOffset skip_row_label;
  std::size_t change_counter_reg = 0;
};

// An AUTOINCREMENT table whose largest rowid an INSERT being built keeps in a register: an INSERT into the
// same table compiled within it (a trigger body) uses that register rather than a copy of its own. The
// INSERT writes the sequence row in a subroutine (`flush`, returning through `flush_return_reg`) after its
// last row, and before any Halt that keeps the rows written so far.
struct AutoincrementEntry {
  std::size_t db = 0;
  std::string table;  // normalised name
  std::size_t largest_reg = 0;
  BranchOffset flush;
  std::size_t flush_return_reg = 0;
};

class ProgramBuilder {
 public:
  static constexpr std::size_t kOpenSpan = std::numeric_limits<std::size_t>::max();

  explicit ProgramBuilder(BuilderOptions options = {});
  ProgramBuilder(ProgramBuilder&&) = default;
  ProgramBuilder& operator=(ProgramBuilder&&) = default;

  // Grows the instruction, cursor and label lists to hold at least n more entries each.
  void reserve(std::size_t n);

  // --- emission ---
  // The translation entry's start of a top-level program: an init label, Init jumping to it, and the
  // start offset (the instruction after Init) that the epilogue's final Goto returns to.
  void emit_prologue();
  void emit_insn(Insn insn);
  // The number of instructions emitted so far (the index the next one gets before any reordering).
  std::uint32_t offset() const noexcept { return static_cast<std::uint32_t>(insns_.size()); }
  // Attaches `text` to the next instruction emitted (kept only with comments on).
  void add_comment(std::string text);

  // --- registers ---
  std::size_t alloc_register() { return alloc_registers(1); }
  // n consecutive registers; the first is returned.
  std::size_t alloc_registers(std::size_t n);
  // n consecutive registers set to NULL by one Null instruction; the first is returned.
  std::size_t alloc_null_registers(std::size_t n);
  std::size_t next_free_register() const noexcept { return next_free_register_; }

  // --- constant hoisting ---
  // Records the last emitted instruction as a one-instruction constant span, unless a span is open.
  void mark_last_insn_constant();
  // Opens a span at the next instruction unless the last span is still open; the span's index, or none.
  std::optional<std::size_t> open_constant_span();
  // Closes span `index` after the last emitted instruction.
  void close_constant_span(std::size_t index);
  // Closes every open span after the last emitted instruction.
  void close_open_constant_spans();
  std::size_t constant_span_count() const noexcept { return constant_spans_.size(); }
  // Withdraws the spans recorded after the first `count`.
  void truncate_constant_spans(std::size_t count);

  // --- cursors ---
  std::size_t alloc_cursor_id(CursorType type);
  std::size_t alloc_cursor_id_keyed(CursorKey key, CursorType type);
  std::size_t resolve_cursor_id(const CursorKey& key) const;
  std::optional<std::size_t> find_cursor_id(const CursorKey& key) const;
  const std::vector<CursorKind>& cursors() const noexcept { return cursors_; }

  // --- labels ---
  BranchOffset allocate_label();
  void resolve_label(BranchOffset label, BranchOffset to_offset, LabelKind kind);
  // Binds the label to the next instruction, after the last one emitted (follows that instruction when
  // the epilogue reorders).
  void resolve_label_checked(BranchOffset label);
  // Binds the label exactly at the next instruction emitted.
  void resolve_label_here(BranchOffset label);

  // --- shared emission routines ---
  // Column with the literal DEFAULT of the table or index column as its default.
  void emit_column(std::size_t cursor_id, std::size_t column, std::size_t dest);
  // The column at `table_column` of the table a table cursor reads: a WITHOUT ROWID table's cursor is
  // an index cursor whose records hold the key columns first, so the position is mapped through it.
  void emit_table_column(std::size_t cursor_id, std::size_t table_column, std::size_t dest);
  // A column value as a query reads it: a REAL column's integer becomes a real (RealAffinity after the
  // read), since a file may hold a whole real of such a column as an integer. For the rows a statement
  // writes or has written (OLD and NEW, RETURNING, the columns an UPDATE keeps), which must show what a
  // SELECT of the row shows. `column` is the table column read.
  void emit_table_column_as_read(std::size_t cursor_id, std::size_t table_column, const Column& column,
                                 std::size_t dest);
  // RealAffinity on `reg` when `column` is a REAL column; the second half of emit_table_column_as_read.
  void emit_read_affinity(const Column& column, std::size_t reg);
  void emit_schema_version_bump(std::size_t db);
  // Before a Halt that keeps the statement's rows (FAIL): calls the subroutine of every INSERT being built
  // that writes an AUTOINCREMENT sequence row, so the rows kept raise their sequences as committed rows do.
  void emit_autoincrement_flushes();
  void emit_schema_reparse(std::size_t db);
  void add_pragma_result_column(std::string name);
  // ALTER TABLE DROP COLUMN: rewrites every row of the table without the dropped column (a WITHOUT ROWID
  // table's in the tree of its key, where the column is none of the key's).
  void emit_drop_column_rewrite(const std::shared_ptr<BTreeTable>& table, std::size_t root_page,
                                const std::string& table_name, std::size_t db, std::size_t remaining_columns,
                                std::size_t dropped_column);
  // Deletes the rows of `sqlite_schema` (open on `cursor_id`) whose type is "trigger" and whose column
  // `column + 1` is `name`.
  void emit_delete_trigger_schema_rows(std::size_t cursor_id, const std::string& name, std::size_t column);
  // The database index of a DDL target: ParseError "temporary table name must be unqualified" or
  // "temporary objects require a database connection", or the name lookup's error.
  EngineResult<std::size_t> resolve_ddl_database_id(std::optional<std::string_view> database_name, bool temporary);

  // Opens the statement savepoint "_stmt" for the writes that follow, unless the program is a trigger
  // body (its statement's savepoint covers it) or the whole program runs under one
  // (whole_statement_savepoint); whether it emitted the opening, which the caller's end then releases.
  bool begin_statement_savepoint();

  // --- finishing ---
  // Ends a top-level program (nothing in a trigger body). With whole_statement_savepoint and a
  // transaction, the program's first act is to open the statement savepoint and its end releases it.
  void epilogue(TransactionMode mode);
  // Whether the program emitted so far opens a b-tree of the main database for reading.
  bool reads_main() const;
  Program build(std::shared_ptr<const Schema> schema, std::shared_ptr<ConnectionState> connection,
                bool change_cnt_on) &&;

  // --- state the translators read and set ---
  std::size_t next_table_reference_id = 1;
  std::uint32_t view_nesting_depth = 0;
  std::uint32_t nesting_depth = 0;
  // Set for a statement that must leave nothing when it fails at any point after its first write (every
  // schema change): the statement savepoint is open from the program's start to its end, so a refusal
  // anywhere, inside a transaction as well, takes back all it wrote.
  bool whole_statement_savepoint = false;
  std::shared_ptr<ConnectionState> connection;
  std::uint32_t schema_version = 0;
  std::optional<std::pair<Collation, CollationKind>> current_collation;
  std::vector<ResultSetColumn> result_columns;
  std::shared_ptr<const TableReferences> table_references;
  Parameters parameters;
  // Connection settings the program reads or changes when it runs (PRAGMA).
  std::vector<SettingAction> setting_actions;
  // The triggers whose bodies are being compiled into this program, innermost last.
  std::vector<TriggerStackEntry> trigger_stack;
  // The AUTOINCREMENT tables of the INSERTs being built, outermost first.
  std::vector<AutoincrementEntry> autoincrement_stack;
  // The tables (normalised names) the statement may write while it runs, the writes of the triggers it
  // fires included; empty for a statement that writes no rows. Rows kept on the side across the reads of
  // a query (a materialized subquery, an automatic index) over one of them are read again at each use.
  std::vector<std::string> tables_written;
  BranchOffset init_label;
  BranchOffset start_offset;

  // The instructions emitted so far, in emission order (until the epilogue reorders them).
  const Insn& insn_at(std::size_t i) const { return insns_.at(i).insn; }
  std::optional<Collation> collation() const {
    return current_collation ? std::optional<Collation>(current_collation->first) : std::nullopt;
  }

 private:
  struct Entry {
    Insn insn;
    InsnFunction handler;
    std::size_t emitted;
  };
  struct Label {
    std::uint32_t position = 0;
    LabelKind kind = LabelKind::Unresolved;
    // Constant spans opened before the label was bound; a span opened later at the label's position is
    // code the label stands in front of, not code it names.
    std::size_t spans_opened_before = 0;
  };
  // emit_drop_column_rewrite of a WITHOUT ROWID table.
  void emit_keyed_drop_column_rewrite(const std::shared_ptr<BTreeTable>& table, std::size_t root_page,
                                      std::size_t db, std::size_t dropped_column);
  // Moves each AtPosition label off instructions that hoisting takes out of the main flow.
  void keep_labels_in_main_flow();

  std::vector<Entry> insns_;
  std::vector<std::pair<std::size_t, std::size_t>> constant_spans_;
  // Serial of each constant span (parallel to constant_spans_): spans are counted as they open, truncated
  // ones included.
  std::vector<std::size_t> constant_span_serials_;
  std::size_t spans_opened_ = 0;
  std::vector<CursorKind> cursors_;
  std::vector<Label> labels_;
  std::optional<std::vector<std::pair<std::uint32_t, std::string>>> comments_;
  std::size_t next_free_register_ = 1;
};

}  // namespace quorl::core::vdbe
