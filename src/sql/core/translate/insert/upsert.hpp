// UPSERT: the ON CONFLICT clauses of an INSERT into a rowid table. resolve_upsert_target checks the chain
// once per statement and tells which clause answers a conflict on the rowid and which one a conflict on
// each UNIQUE index; emit_upsert_update emits a DO UPDATE where the INSERT found its conflicting row: the
// existing row is rewritten in place (new values take the columns' affinities, UNIQUE keys are checked
// like any UPDATE's) and the proposed row is dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/expr/expr_env.hpp"
#include "sql/core/translate/plan/plan.hpp"
#include "sql/core/translate/write/check_constraints.hpp"
#include "sql/core/translate/write/conflict_actions.hpp"
#include "sql/core/translate/write/set_assignments.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

struct UpsertAction {
  std::size_t clause = 0;  // its place in the chain: a row's conflicts are answered by the first clause
  bool do_nothing = true;
  std::vector<SetAssignment> sets;  // DO UPDATE
  std::optional<parser::Expr> where_clause;
  // The name the INSERT gives its target (INSERT INTO t AS x): DO UPDATE reads the existing row as x.c too.
  std::optional<parser::Name> target_alias;
};

struct ResolvedUpsert {
  std::vector<std::pair<std::string, UpsertAction>> index_actions;  // by index name, in chain order
  std::optional<UpsertAction> rowid_action;
  bool catch_all_do_nothing = false;

  // The action for a conflict on the index, none when no clause answers it.
  const UpsertAction* for_index(std::string_view index_name) const;
  // The action for a conflict on the rowid.
  const UpsertAction* for_rowid() const;
};

EngineResult<ResolvedUpsert> resolve_upsert_target(const Schema& schema, const BTreeTable& table,
                                                   const parser::Upsert& upsert);

// Where the INSERT stands when a DO UPDATE runs: the table cursor on the conflicting row, the proposed
// row's registers, the label that ends the current row. The row's UPDATE triggers fire around the rewrite
// as an UPDATE's would (BEFORE with OLD and NEW, then AFTER); a BEFORE trigger that removes the row ends it.
// The rewritten row is what the INSERT's RETURNING delivers for it.
struct UpsertSite {
  const Schema& schema;
  std::shared_ptr<BTreeTable> table;
  std::size_t table_cursor;
  std::size_t new_first_column;
  std::size_t new_rowid;
  vdbe::BranchOffset row_end;
  const std::vector<IndexCursor>& indexes;
  ExprEnv& env;
  // The INSERT's target as a table of the statement, its RETURNING list (a row rewritten by DO UPDATE is
  // returned as it now stands) and the table's CHECK constraints (the rewritten row must pass them).
  const TableReferences* target_refs = nullptr;
  const std::vector<ResultSetColumn>* returning = nullptr;
  const std::vector<CheckConstraint>* checks = nullptr;
};

EngineStatus emit_upsert_update(vdbe::ProgramBuilder& b, const UpsertSite& site, const UpsertAction& action);

}  // namespace quorl::core
