// Program: a built statement, immutable once built: the instructions with their handlers, the cursor
// kinds, the parameters, the output columns, and the handles of the schema and connection it was
// translated against. Everything an execution changes lives in its ProgramState, so one program may be
// shared by reference count between statements, and run by several threads at once, each with its own
// state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/vdbe/connection_setting.hpp"
#include "sql/core/vdbe/connection_state.hpp"
#include "sql/core/vdbe/cursor_type.hpp"
#include "sql/core/vdbe/insn.hpp"
#include "sql/core/vdbe/parameters.hpp"
#include "sql/core/vdbe/result_column.hpp"

namespace quorl::core {
// The planner's description of a statement's tables; the program only keeps it for the API.
struct TableReferences;
}  // namespace quorl::core

namespace quorl::core::vdbe {

struct InsnEntry {
  Insn insn;
  InsnFunction handler;
};

// The rows a statement's change count counts: those its INSERT or UPDATE writes into its target table
// (new rows, rows replaced or updated in place), or those its DELETE removes from it. Rows written into
// temporary tables (copies of the source, DISTINCT and EXCEPT sets), conflicting rows that REPLACE
// removes, and rows of other tables are no change of the statement. The target is known by its b-tree:
// the database index and root page its write cursor opens (for a table without rowid, the b-tree of its
// primary key).
struct ChangeTarget {
  enum class Kind : std::uint8_t { Insert, Update, Delete };
  Kind kind = Kind::Insert;
  std::size_t db = 0;
  std::uint64_t root_page = 0;

  // Whether a row written into (or, for `removal`, deleted from) the target counts as a change.
  bool counts(bool removal) const noexcept { return removal == (kind == Kind::Delete); }
};

// A database other than main as a program was translated by it: which opening of a database its index
// denoted (ConnectionState::database_identity, 0 for none), and its schema version where known.
struct OtherDatabaseBasis {
  std::uint64_t identity = 0;
  std::optional<std::uint32_t> schema_version;
};

class Program {
 public:
  std::vector<InsnEntry> instructions;
  std::vector<CursorKind> cursor_kinds;
  Parameters parameters;
  std::vector<ResultSetColumn> output_columns;
  std::shared_ptr<const TableReferences> table_refs;
  // (pc, text) when built for EXPLAIN.
  std::optional<std::vector<std::pair<std::uint32_t, std::string>>> comments;
  // Translated for the EXPLAIN listing: a statement on it yields one row per instruction (ExplainListing)
  // and never runs it.
  bool explain = false;
  std::shared_ptr<const Schema> schema;
  // Each database other than main (by index) as the program was translated by it: run on another file
  // under that index (after DETACH and ATTACH), or in a snapshot of the same file at another schema
  // version, it would read tables at roots they do not have there. Main's is its Transaction instruction's.
  std::vector<OtherDatabaseBasis> other_databases;
  // The connection it was translated for; none for a program shared between connections, whose
  // executions are each given theirs (ProgramState::connection).
  std::shared_ptr<ConnectionState> connection;
  std::size_t register_count = 0;
  // Connection settings read or changed once the program's transaction has begun (PRAGMA).
  std::vector<SettingAction> setting_actions;
  // The end of the statement hands the execution's change count to the connection.
  bool change_cnt_on = false;
  // What the change count counts; none: nothing (the statement writes no b-tree table it could count).
  std::optional<ChangeTarget> change_target;
  // A write whose rows (RETURNING) are handed out only once it is done whole: its first step runs it to
  // its end, keeping its rows (ReturnedRows), so that a caller who reads a row and resets or drops the
  // statement keeps the write, and a failure of the write comes before any row.
  bool rows_after_write = false;
  // A schema change: it may have changed the connection's schema in memory before it failed, so a failure
  // reads the schema again from what the rollback left, whatever the schema version says.
  bool changes_schema = false;

  std::size_t cursor_count() const noexcept { return cursor_kinds.size(); }
  // The comment the program holds for `pc`, if any.
  const std::string* comment_for(std::uint32_t pc) const;
};

}  // namespace quorl::core::vdbe
