// The work INSERT does for each row of a rowid table once the row's column registers are loaded: its
// rowid, the affinity of every value, BEFORE triggers, the NOT NULL, STRICT and CHECK checks, the rowid and
// UNIQUE conflicts (skip, replace, upsert or halt), the index entries, the row, RETURNING and AFTER
// triggers. Every check that can refuse the row runs before anything of the row or of a conflicting row is
// written or deleted.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/translate/insert/upsert.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/translate/write/autoincrement.hpp"
#include "sql/core/translate/write/check_constraints.hpp"

namespace quorl::core {

struct InsertRowTarget {
  const Schema& schema;
  std::shared_ptr<BTreeTable> table;
  std::size_t table_cursor;
  std::size_t rowid_reg;     // R
  std::size_t first_column;  // R + 1 .. R + n
  std::size_t record_reg;    // R + n + 1
  std::vector<IndexCursor> indexes;
  bool rowid_given = false;  // the row's rowid is supplied (in the rowid register; NULL asks for a new one)
  std::optional<parser::ResolveType> or_conflict;
  bool statement_savepoint = false;
  const ResolvedUpsert* upsert = nullptr;
  ExprEnv& env;
  // The target as a table of the statement, with what is bound against it: the RETURNING columns (empty
  // without RETURNING) and the CHECK constraints.
  const TableReferences* target_refs = nullptr;
  const std::vector<ResultSetColumn>* returning = nullptr;
  const std::vector<CheckConstraint>* checks = nullptr;
  const AutoincrementSequence* sequence = nullptr;  // AUTOINCREMENT (largest_reg 0 without)
};

EngineStatus emit_insert_row(vdbe::ProgramBuilder& b, const InsertRowTarget& target);

}  // namespace quorl::core
