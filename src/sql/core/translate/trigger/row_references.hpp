// NEW and OLD inside a trigger: before a WHEN clause or a body command is translated, every NEW.column and
// OLD.column (and NEW.rowid, OLD.rowid) becomes a read of the register that holds that value of the row
// that fired the trigger. The rewrite reaches every expression of the tree, subqueries included; a body
// command becomes an ordinary statement for the dispatcher. An UPSERT's DO UPDATE reads the row the
// INSERT proposed as excluded.column the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sql/core/error.hpp"
#include "sql/core/schema/btree_table.hpp"
#include "sql/core/translate/trigger/row_registers.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

struct RowReferences {
  std::optional<RowRegisters> old_row;
  std::optional<RowRegisters> new_row;
  const BTreeTable* table = nullptr;
  // NEW.c or OLD.c of a column the table lacks is left as written (the row itself exists for the event):
  // a trigger may name a column added to its table later, and is checked before it is.
  bool later_columns_pass = false;
  // The row an INSERT proposed, read as excluded.c in its DO UPDATE; none inside a trigger's command,
  // whose excluded.c is left for the DO UPDATE to read.
  std::optional<RowRegisters> excluded_row;
  // NEW and OLD name a trigger's rows; outside a trigger they are names like any other.
  bool trigger_words = true;
};

enum class RowWord : std::uint8_t { New, Old, Excluded };

// Which qualifiers a walk takes for a row: NEW and OLD (as the bare words, in any letter case) in a
// trigger's commands, excluded in an UPSERT's DO UPDATE.
struct RowWords {
  bool trigger = true;
  bool excluded = false;
};

// Calls `action` on every reference of a tree (subqueries included) through one of the walk's row words,
// with the node, the word and the column as written; the walk stops at the first error, and refuses a
// three-part name through such a word ("misuse of aliased row reference main.NEW.x"). The rewrites below
// are such walks; ALTER TABLE RENAME COLUMN renames the column in a trigger's NEW and OLD with one.
using RowReferenceAction = std::function<EngineStatus(parser::Expr& node, RowWord word, const parser::Name& column)>;
struct RowReferenceWalk {
  RowWords words;
  RowReferenceAction action;
};
EngineStatus for_each_row_reference(parser::Expr& e, const RowReferenceWalk& f);
EngineStatus for_each_row_reference(parser::Select& select, const RowReferenceWalk& f);
// The references of a trigger's body command, in place.
EngineStatus for_each_row_reference(parser::TriggerCommand& command, const RowReferenceWalk& f);

// "no such column: NEW.x" (or OLD) for a reference the trigger cannot make; "misuse of aliased row
// reference main.NEW.x" for a three-part name through NEW or OLD. The tree may be half rewritten on error.
EngineStatus rewrite_row_references(parser::Expr& e, const RowReferences& refs);
EngineStatus rewrite_select_row_references(parser::Select& select, const RowReferences& refs);
EngineStatus rewrite_upsert_row_references(parser::Upsert& upsert, const RowReferences& refs);

// A body command (UPDATE, INSERT, DELETE or SELECT) as a statement of its own, built from copies of its
// parts with the references replaced; the command is left unchanged.
EngineResult<parser::ParsedStatement> trigger_command_to_statement(const parser::TriggerCommand& command,
                                                                   const RowReferences& refs);

// Deep copies of the parts of trigger commands.
std::unique_ptr<parser::Upsert> copy_upsert(const parser::Upsert* upsert);
std::vector<parser::SetClause> copy_set_clauses(const std::vector<parser::SetClause>& sets);

}  // namespace quorl::core
