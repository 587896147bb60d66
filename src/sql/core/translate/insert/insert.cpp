/*
 * Translates an INSERT into a program. translate_insert looks up the target and dispatches on its
 * kind: a view is refused, a virtual table gets one VUpdate per VALUES row, a table without rowids
 * goes to its own translator, and the rest go to insert_into_rowid_table. That path resolves the
 * upsert, source, bindings and AUTOINCREMENT plan, then gives emit_insert_frame callbacks that
 * open cursors, load a row, write it and finish. The callbacks share one register block and one
 * set of cursors, and a row must be loaded before it is written.
 */
#include "sql/core/translate/insert/insert.hpp"

#include "sql/core/translate/emitter/program_output.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"
#include "sql/core/translate/insert/insert_row.hpp"
#include "sql/core/translate/insert/insert_source.hpp"
#include "sql/core/translate/insert/insert_without_rowid.hpp"
#include "sql/core/translate/insert/target_references.hpp"
#include "sql/core/translate/write/autoincrement.hpp"
#include "sql/core/translate/write/check_constraints.hpp"
#include "sql/core/translate/write/returning.hpp"
#include "sql/core/translate/write/system_tables.hpp"
#include "sql/core/translate/write/unwritable_table.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using Insert = parser::ParsedStatement::Insert;

// INSERT into a virtual table: one VUpdate per VALUES row.
EngineResult<vdbe::ProgramBuilder> insert_virtual(const std::shared_ptr<VirtualTable>& table, Insert& stmt,
                                                  const ExprEnv& env, vdbe::ProgramBuilder b) {
  std::vector<parser::ExprList> rows;
  if (stmt.body.default_values) {
    rows.emplace_back();
  } else {
    if (stmt.body.upsert) return Err{EngineError::parse("ON CONFLICT is not supported for virtual tables")};
    auto* values = std::get_if<std::vector<parser::ExprList>>(&stmt.body.select->body.select.v);
    // A compound is refused even when its first part is VALUES, since only that part's rows would
    // be taken below.
    if (!values || stmt.body.select->body.compounds) {
      return Err{EngineError::parse("Virtual tables only support VALUES clause in INSERT")};
    }
    rows = std::move(*values);
  }
  if (stmt.returning) return Err{EngineError::parse("RETURNING is not supported for virtual tables")};
  for (const auto& row : rows) {
    // One mapping, built from the first row's length, serves all rows, so lengths must agree: (1,
    // 2), (3) fails with expected 2, got 1.
    if (row.size() != rows.front().size()) {
      return Err{EngineError::parse("all VALUES must have the same number of terms (expected " +
                                    std::to_string(rows.front().size()) + ", got " + std::to_string(row.size()) + ")")};
    }
  }
  // The rowid of a virtual table row is the module's to give.
  MERIDRA_TRY(ColumnMappings mappings,
              build_column_mappings(table->name, table->columns, stmt.columns, rows.front().size(), false));
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::virtual_table_of(table));
  // Shifted by one so that 0 can mean no OR clause; an enumerator with value 0 is passed as 1.
  const std::uint16_t conflict = stmt.or_conflict ? static_cast<std::uint16_t>(*stmt.or_conflict) + 1 : 0;
  for (const auto& row : rows) {
    const std::size_t n = mappings.columns.size();
    // Two leading registers, set to NULL first, then the columns: with n = 3 the block is r to r +
    // 4 and the columns start at r + 2. VUpdate takes the whole block as its arguments.
    const std::size_t r = b.alloc_registers(n + 2);
    b.emit_insn(insn::Null{.dest = r, .dest_end = r + 1});
    MERIDRA_CHECK(emit_values_row(b, row, mappings, r + 2, r, env, {}));
    b.emit_insn(insn::VUpdate{.cursor_id = cursor, .arg_count = n + 2, .start_reg = r, .conflict_action = conflict});
  }
  // Comes after all rows, because the epilogue also places the constants that were marked for
  // hoisting while the rows were emitted.
  b.epilogue(vdbe::TransactionMode::Write);
  return b;
}

// WITH ... INSERT ... SELECT: the common table expressions belong to the SELECT that reads them.
EngineStatus move_with_into_select(Insert& stmt) {
  if (!stmt.with) return Unit{};
  // DEFAULT VALUES has no SELECT to receive the WITH, and a SELECT that already has one would lose
  // it to the assignment below.
  if (!stmt.body.select || stmt.body.select->with) return Err{EngineError::parse("WITH clause is not supported")};
  stmt.body.select->with = std::move(stmt.with);
  // A moved-from optional still holds a value, so without the reset the statement would go on
  // claiming a WITH clause.
  stmt.with.reset();
  return Unit{};
}

// The target as a table of this statement, with what is bound against it: the RETURNING columns (empty
// without RETURNING) and the CHECK constraints. The target is a table of the statement only when
// something is bound against it.
struct InsertTargetBindings {
  TableReferences refs;
  std::vector<ResultSetColumn> returning;
  std::vector<CheckConstraint> checks;
};

EngineResult<InsertTargetBindings> bind_insert_target(const Schema& schema, const std::shared_ptr<BTreeTable>& table,
                                                      const Insert& stmt, vdbe::ProgramBuilder& b) {
  InsertTargetBindings bound;
  MERIDRA_TRY(std::vector<CheckConstraint> checks, table_check_constraints(*table));
  bound.checks = std::move(checks);
  // With neither RETURNING nor a CHECK, `refs` stays empty and no table reference id is used up.
  if (stmt.returning || !bound.checks.empty()) {
    // A CHECK's t.c and RETURNING's "T".c find it however the INSERT spells the table; RETURNING's x.c
    // finds it by the INSERT's alias.
    bound.refs = insert_target_references(table, parser::TableReferenceId{b.next_table_reference_id++});
    // CHECKs are bound before the alias is added, so only RETURNING, bound afterwards, is resolved
    // with the INSERT's alias in place.
    MERIDRA_CHECK(bind_check_constraints(bound.checks, schema, bound.refs));
    add_insert_target_alias(bound.refs, stmt.tbl_name.alias);
  }
  if (stmt.returning) {
    MERIDRA_TRY(auto columns, bind_returning(schema, bound.refs, *stmt.returning));
    bound.returning = std::move(columns);
  }
  return bound;
}

// Opens the table and every index of it for writing, and reads the AUTOINCREMENT sequence's value.
void emit_open_insert_cursors(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t table_cursor,
                              const std::vector<IndexCursor>& indexes, const AutoincrementSequence& sequence) {
  b.emit_insn(insn::OpenWrite{.cursor_id = table_cursor,
                              .root_page = vdbe::RegisterOrLiteral::literal(table.root_page),
                              .name = table.name,
                              .db = table.db_index});
  // An index is opened in its table's database, and root pages are literals because they are known
  // at translation.
  for (const IndexCursor& ic : indexes) {
    b.emit_insn(insn::OpenWrite{.cursor_id = ic.cursor,
                                .root_page = vdbe::RegisterOrLiteral::literal(ic.index->root_page),
                                .name = ic.index->name,
                                .db = table.db_index});
  }
  // The counterpart is end_autoincrement, which insert_into_rowid_table calls from finish_rows
  // with the same sequence.
  emit_autoincrement_read(b, sequence);
}

// INSERT into a table with rowids: the rows of the source, each loaded into the registers
// R (rowid), R + 1 .. R + n (columns) and written by emit_insert_row.
EngineResult<vdbe::ProgramBuilder> insert_into_rowid_table(const Schema& schema,
                                                           const std::shared_ptr<BTreeTable>& table, Insert& stmt,
                                                           const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  // Resolved before take_insert_source is given the statement body that holds the clause.
  std::optional<ResolvedUpsert> upsert;
  if (stmt.body.upsert) {
    MERIDRA_TRY(ResolvedUpsert resolved, resolve_upsert_target(schema, *table, *stmt.body.upsert));
    if (stmt.tbl_name.alias) {
      // Each action carries the alias itself, because the row writer gets the resolved upsert but
      // not the INSERT's table name.
      for (auto& [index, action] : resolved.index_actions) action.target_alias = *stmt.tbl_name.alias;
      if (resolved.rowid_action) resolved.rowid_action->target_alias = *stmt.tbl_name.alias;
    }
    upsert = std::move(resolved);
  }
  MERIDRA_TRY(InsertSource source, take_insert_source(stmt.body));
  // Computed while `source` is still intact, as it is moved into emit_insert_frame later. The same
  // answer goes to the frame and to the row writer, so the two agree.
  const bool statement_savepoint =
      insert_needs_statement_savepoint(schema, *table, stmt.or_conflict, source.select != nullptr,
                                       stmt.returning, b.nesting_depth);

  const std::size_t n = table->columns.size();
  // Cursor ids are only reserved here; the opening instructions are emitted later, through
  // open_cursors.
  const std::size_t table_cursor = b.alloc_cursor_id(vdbe::CursorType::btree_table(table));
  std::vector<IndexCursor> indexes;
  for (const auto& index : schema.get_indices_of(*table)) {
    indexes.push_back({index, b.alloc_cursor_id(vdbe::CursorType::btree_index(index))});
  }
  MERIDRA_TRY(InsertTargetBindings bound, bind_insert_target(schema, table, stmt, b));

  // With n = 3 and R_reg = 10, register 10 holds the rowid, 11 to 13 the columns, and 14 is the
  // extra one handed to emit_insert_row.
  const std::size_t R_reg = b.alloc_registers(n + 2);
  // A rowid table's PRIMARY KEY, when not the rowid, takes NULL like any column: a row that leaves it
  // out goes in as one that gives it NULL does.
  const std::vector<std::string> key_names;
  // Set by load_row and read by write_row while the program is being emitted. If write_row ran
  // first, it would see false even for a row with its own rowid.
  bool rowid_given = false;
  MERIDRA_TRY(const AutoincrementSequence sequence, plan_autoincrement(b, schema, *table));
  ExprEnv env{&schema, extensions, {}, {}};
  InsertFrame frame{schema, extensions, *table, stmt.columns, statement_savepoint, {}, {}, {}, {}};
  // The callbacks capture locals by reference, so they may run only while this function is active.
  // They must emit into the builder they are handed, because `b` itself has been moved into
  // emit_insert_frame by then.
  frame.open_cursors = [&](vdbe::ProgramBuilder& pb) {
    emit_open_insert_cursors(pb, *table, table_cursor, indexes, sequence);
  };
  frame.finish_rows = [&](vdbe::ProgramBuilder& pb) { end_autoincrement(pb, sequence); };
  frame.load_row = [&](vdbe::ProgramBuilder& pb, const ColumnMappings& mappings, const parser::ExprList* row,
                       std::optional<std::size_t> first_source,
                       std::optional<std::size_t> copy_cursor) -> EngineStatus {
    rowid_given = rowid_supplied(mappings);
    if (row) return emit_values_row(pb, *row, mappings, R_reg + 1, R_reg, env, key_names);
    // The fallback 0 has no effect when a copy cursor is given, since emit_source_row then ignores
    // the first source register.
    return emit_source_row(pb, mappings, R_reg + 1, R_reg, first_source.value_or(0), env, copy_cursor, key_names);
  };
  frame.write_row = [&](vdbe::ProgramBuilder& pb) -> EngineStatus {
    ExprEnv row_env{&schema, extensions, {}, {}};
    // A null upsert pointer means the INSERT has no ON CONFLICT clause. The pointers refer to
    // locals of the enclosing function that stay in place until emission is over.
    InsertRowTarget target{schema,         table,           table_cursor, R_reg,      R_reg + 1,
                           R_reg + n + 1,  indexes,         rowid_given,  stmt.or_conflict,
                           statement_savepoint, upsert ? &*upsert : nullptr, row_env, &bound.refs, &bound.returning,
                           &bound.checks,  &sequence};
    return emit_insert_row(pb, target);
  };
  MERIDRA_TRY(vdbe::ProgramBuilder done, emit_insert_frame(std::move(source), frame, std::move(b)));
  // Done after emission because write_row passes `bound.refs` by address; moving it earlier would
  // leave the row writer with an emptied object. References bound for CHECKs alone are not
  // attached to the program.
  if (stmt.returning) {
    set_program_result_columns(done, bound.returning);
    append_table_references(done, std::move(bound.refs));
  }
  return done;
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_insert(const Schema& schema, Insert stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  b.reserve(30);
  // Runs before the dispatch, so the later paths find the WITH on the SELECT and not on the
  // statement.
  MERIDRA_CHECK(move_with_into_select(stmt));
  std::optional<std::string_view> db_name;
  if (stmt.tbl_name.db_name) db_name = stmt.tbl_name.db_name->text;
  const std::shared_ptr<const Table> found = schema.get_table_in_database(db_name, stmt.tbl_name.name.text);
  if (!found) return Err{EngineError::parse("no such table: " + stmt.tbl_name.display())};
  // Borrows the statement's text, as `db_name` does, so neither may be used once `stmt` is moved.
  const std::string& written = stmt.tbl_name.name.text;
  switch (found->kind()) {
    case Table::Kind::View: return Err{EngineError::parse("cannot modify " + written + " because it is a view")};
    case Table::Kind::Virtual:
      return insert_virtual(found->virtual_table(), stmt, ExprEnv{&schema, extensions, {}, {}}, std::move(b));
    case Table::Kind::BTree: break;
    // Other kinds are reported as missing although the lookup found something.
    default: return Err{EngineError::parse("no such table: " + written)};
  }
  const std::shared_ptr<BTreeTable> table = found->btree_table();
  // Both refusals come before the split on rowids, so they cover tables with and without them.
  MERIDRA_CHECK(refuse_schema_table_write(*found, written));
  MERIDRA_CHECK(refuse_unwritable_table(schema, *found));
  if (!table->has_rowid)
    return translate_insert_without_rowid(schema, table, std::move(stmt), extensions, std::move(b));
  return insert_into_rowid_table(schema, table, stmt, extensions, std::move(b));
}

}  // namespace quorl::core
