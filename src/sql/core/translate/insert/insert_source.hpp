// The row source of an INSERT and the program frame around it, shared by rowid and WITHOUT ROWID tables:
// one VALUES row (or DEFAULT VALUES) loaded in place, or a SELECT run as a coroutine whose rows are
// delivered one at a time, copied into a private table first when the SELECT reads the target.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/insert/column_mapping.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

struct InsertSource {
  // One row: the VALUES row (empty for DEFAULT VALUES, which gives every column its default); many rows:
  // the SELECT.
  std::optional<parser::ExprList> row;
  bool default_values = false;
  std::unique_ptr<parser::Select> select;
};

// Takes the source out of the body: one VALUES row without compound arms, ORDER BY or LIMIT is loaded in
// place (its expressions rewritten as the planner rewrites WHERE terms); anything else runs as a coroutine.
// "no values to insert" for an empty VALUES list.
EngineResult<InsertSource> take_insert_source(parser::InsertBody& body);

// Whether the statement opens the statement savepoint, so that a failure undoes all it wrote: never inside
// a trigger program; for several rows always (under FAIL too, whose failure releases it and keeps the rows
// written before the failing one, while a trigger's RAISE(ABORT) still undoes them all); for one row only
// when the row can change something before a check refuses it or an error stops the statement (triggers
// of the table; a REPLACE resolution of one constraint beside others that halt; a RETURNING list, computed
// once the row is written, that may fail). A savepoint makes the pager write its pending pages, so
// statements that do not need one do without.
bool insert_needs_statement_savepoint(const Schema& schema, const BTreeTable& table,
                                      std::optional<parser::ResolveType> or_conflict, bool many_rows,
                                      const std::optional<std::vector<parser::SelectColumn>>& returning,
                                      std::size_t nesting_depth);

struct InsertFrame {
  const Schema& schema;
  const ExtensionLookup* extensions;
  const BTreeTable& table;
  const std::optional<parser::DistinctNames>& columns;
  bool statement_savepoint;
  // Opens the table and index cursors for writing (after the savepoint begins).
  std::function<void(vdbe::ProgramBuilder&)> open_cursors;
  // Loads one row's column registers.
  std::function<EngineStatus(vdbe::ProgramBuilder&, const ColumnMappings&, const parser::ExprList* row,
                             std::optional<std::size_t> first_source, std::optional<std::size_t> copy_cursor)>
      load_row;
  // The row's checks and writes.
  std::function<EngineStatus(vdbe::ProgramBuilder&)> write_row;
  // After the last row, before the savepoint is released (none: nothing to do).
  std::function<void(vdbe::ProgramBuilder&)> finish_rows;
};

// Emits the whole program around the row work: the coroutine, the copy table, the loop, the savepoint,
// the epilogue.
EngineResult<vdbe::ProgramBuilder> emit_insert_frame(InsertSource source, const InsertFrame& frame,
                                                     vdbe::ProgramBuilder b);

}  // namespace quorl::core
