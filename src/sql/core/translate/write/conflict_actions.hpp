// What INSERT and UPDATE do when the row they are about to write breaks NOT NULL or meets another row
// with its rowid or a UNIQUE key: skip it (IGNORE), make room for it (REPLACE: the other row goes, with
// its index entries; a NULL takes the column's default), or stop the statement: under ABORT undoing the
// statement's work, under FAIL keeping the rows it finished, under ROLLBACK rolling back the transaction.
// Both writers settle conflicts here so that they agree; neither fires DELETE triggers for a row REPLACE
// removes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/index.hpp"
#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

struct IndexCursor {
  std::shared_ptr<Index> index;
  std::size_t cursor;
};

// Deletes the row under the table cursor with its entries in every index of `indexes`.
void emit_delete_conflicting_row(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t table_cursor,
                                 const std::vector<IndexCursor>& indexes);

// Deletes the row whose rowid stands in `rowid_reg` (when it still exists) with its index entries.
void emit_replace_row(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t table_cursor,
                      std::size_t rowid_reg, const std::vector<IndexCursor>& indexes);

// What a failing Halt does under `resolution`: ROLLBACK and FAIL their own, anything else (none, ABORT, and
// the IGNORE or REPLACE that could not settle the conflict) ABORT.
vdbe::HaltAction halt_action(std::optional<parser::ResolveType> resolution);

// Stops the statement with constraint error `err_code` (275 CHECK, 1299 NOT NULL, 1555 UNIQUE) under
// `resolution`, rolling back to the statement savepoint first when `savepoint` and the statement's work is
// not to be kept (not FAIL).
void emit_conflict_halt(vdbe::ProgramBuilder& b, std::optional<parser::ResolveType> resolution, bool savepoint,
                        std::size_t err_code, const std::string& description);

// The NOT NULL check of column `column` of `table`, whose new value stands in `reg`, under `resolution`
// (the statement's OR clause) or else the column's own NOT NULL ON CONFLICT clause. Under IGNORE a NULL
// jumps to `skip_row`; under REPLACE it takes the column's default (a NULL default still fails); otherwise
// a NULL stops the statement with "NOT NULL constraint failed: t.c" as emit_conflict_halt does.
EngineStatus emit_not_null_check(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t column,
                                 std::size_t reg, std::optional<parser::ResolveType> resolution,
                                 vdbe::BranchOffset skip_row, bool savepoint, ExprEnv& env);

// The failure exit of a uniqueness or rowid conflict of an UPDATE: Halt 1555 under the resolution in force
// (the statement's, else the constraint's), after rolling back the statement savepoint unless that is
// FAIL or the program is nested.
void emit_constraint_halt(vdbe::ProgramBuilder& b, std::optional<parser::ResolveType> statement_resolution,
                          std::optional<parser::ResolveType> constraint_resolution, const std::string& description);

// The order in which a row's uniqueness conflicts are settled, given each one's resolution: REPLACE
// ones last, so that no row is deleted for a row that a later check skips or refuses.
std::vector<std::size_t> replace_last(const std::vector<parser::ResolveType>& resolutions);

}  // namespace quorl::core
