/*
 * Translates INSERT into a WITHOUT ROWID table, whose rows are entries of one b-tree ordered by
 * primary key. The unsupported forms are refused first, then the row source is taken, registers
 * are allocated and RETURNING and CHECK are bound. The actual row work is given to
 * emit_insert_frame as callbacks, which load the columns in table order, check them, rearrange
 * them into record order, settle a key conflict and write the entry. The callbacks share the
 * registers, the cursor and the bound expressions declared in the function, so these must outlive
 * the frame's emission.
 */
#include "sql/core/translate/insert/insert_without_rowid.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/emitter/program_output.hpp"
#include "sql/core/translate/insert/insert_row.hpp"
#include "sql/core/translate/insert/insert_source.hpp"
#include "sql/core/translate/write/check_constraints.hpp"
#include "sql/core/translate/write/conflict_actions.hpp"
#include "sql/core/translate/write/returning.hpp"
#include "sql/core/translate/write/without_rowid_record.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;
using R = parser::ResolveType;

namespace {

// The checks that refuse a row before its key is looked at: NOT NULL (the key columns are NOT NULL
// without being declared so), STRICT and CHECK. `rowid` holds NULL: the table has none.
EngineStatus emit_without_rowid_row_checks(vdbe::ProgramBuilder& b, const std::shared_ptr<BTreeTable>& table,
                                           std::size_t first, std::size_t rowid, std::optional<R> or_conflict,
                                           BranchOffset skip, bool savepoint, const TableReferences& refs,
                                           const std::vector<CheckConstraint>& checks, ExprEnv& env) {
  // NOT NULL goes first because under OR REPLACE a NULL may be replaced by the column's default,
  // and the STRICT and CHECK tests must see the value that will be stored.
  for (std::size_t i = 0; i < table->columns.size(); ++i) {
    if (!table->columns[i].primary_key && !table->columns[i].notnull) continue;
    MERIDRA_CHECK(emit_not_null_check(b, *table, i, first + i, or_conflict, skip, savepoint, env));
  }
  if (table->is_strict) {
    b.emit_insn(insn::TypeCheck{.start_reg = first, .count = table->columns.size(), .check_generated = true,
                                .table_reference = table});
  }
  // Only OR IGNORE passes a label for a failed CHECK to jump to; under the other resolutions it
  // stays empty.
  std::optional<BranchOffset> skip_failed;
  if (or_conflict == R::Ignore) skip_failed = skip;
  return emit_check_constraints(b, refs, checks, rowid, first, env, skip_failed, or_conflict, savepoint);
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_insert_without_rowid(const Schema& schema,
                                                                  const std::shared_ptr<BTreeTable>& shared,
                                                                  parser::ParsedStatement::Insert stmt,
                                                                  const ExtensionLookup* extensions,
                                                                  vdbe::ProgramBuilder b) {
  const BTreeTable& table = *shared;
  // Completes each message below, as in "ON CONFLICT is not supported for WITHOUT ROWID table t".
  const std::string refusal = " is not supported for WITHOUT ROWID table " + table.name;
  if (stmt.body.upsert) return Err{EngineError::parse("ON CONFLICT" + refusal)};
  // The row work below writes the primary key b-tree alone and fires no triggers, so tables that
  // need either are turned away before any code is emitted.
  if (!schema.get_indices_of(table).empty()) return Err{EngineError::parse("INSERT with other indexes" + refusal)};
  if (!schema.get_triggers_of(table).empty())
    return Err{EngineError::parse("INSERT with triggers" + refusal)};
  // Taken before the savepoint decision, which counts any source run as a SELECT as many rows,
  // even if it yields just one.
  MERIDRA_TRY(InsertSource source, take_insert_source(stmt.body));
  const bool statement_savepoint =
      insert_needs_statement_savepoint(schema, table, stmt.or_conflict, source.select != nullptr,
                                       stmt.returning, b.nesting_depth);

  const std::shared_ptr<Index> key_index = Index::without_rowid_primary_key(table);
  const std::size_t n = table.columns.size();
  const std::size_t key_count = table.primary_key_columns.size();
  const std::vector<std::string> key_names = primary_key_names(table);
  // The statement's OR clause wins over the conflict clause declared on the primary key. The
  // optional is kept apart as well, because the row checks need to know whether an OR clause was
  // written at all.
  const R resolution = stmt.or_conflict.value_or(table.primary_key_conflict);
  const std::optional<R> stmt_or_conflict = stmt.or_conflict;
  // An index cursor, although OpenWrite below gives it the table's own root page: the table is
  // stored as its primary key index.
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(key_index));
  const std::size_t first = b.alloc_registers(n);
  const std::size_t no_rowid = b.alloc_register();
  ExprEnv env{&schema, extensions, {}, {}};

  // RETURNING and the CHECK constraints are bound against the target as a table of this statement.
  TableReferences target_refs;
  target_refs.push_joined_table(JoinedTable{AccessOperation{AccessOperation::Scan{}}, Table::btree(shared),
                                            normalize_ident(stmt.tbl_name.name.text),
                                            parser::TableReferenceId{b.next_table_reference_id++}, std::nullopt, {}});
  MERIDRA_TRY(std::vector<CheckConstraint> checks, table_check_constraints(table));
  MERIDRA_CHECK(bind_check_constraints(checks, schema, target_refs));
  std::vector<ResultSetColumn> returning;
  if (stmt.returning) {
    MERIDRA_TRY(auto bound, bind_returning(schema, target_refs, *stmt.returning));
    returning = std::move(bound);
  }

  // The frame and its callbacks hold references to locals and to stmt.columns. The callbacks use
  // the builder they are passed, since `b` is moved into emit_insert_frame.
  InsertFrame frame{schema, extensions, table, stmt.columns, statement_savepoint, {}, {}, {}, {}};
  frame.open_cursors = [&](vdbe::ProgramBuilder& pb) {
    pb.emit_insn(insn::OpenWrite{.cursor_id = cursor, .root_page = vdbe::RegisterOrLiteral::literal(table.root_page),
                                 .name = table.name, .db = table.db_index});
  };
  frame.load_row = [&](vdbe::ProgramBuilder& pb, const ColumnMappings& mappings, const parser::ExprList* row,
                       std::optional<std::size_t> first_source,
                       std::optional<std::size_t> copy_cursor) -> EngineStatus {
    if (row) return emit_values_row(pb, *row, mappings, first, first, env, key_names);
    // With a copy cursor there are no source registers, and 0 merely fills the argument.
    return emit_source_row(pb, mappings, first, first, first_source.value_or(0), env, copy_cursor, key_names);
  };
  frame.write_row = [&](vdbe::ProgramBuilder& pb) -> EngineStatus {
    // Affinity comes before the checks and the key lookup, so both work on the values as they will
    // be stored.
    pb.emit_insn(insn::Affinity{.start_reg = first, .count = n, .affinities = column_affinities(table.columns)});
    const BranchOffset skip = pb.allocate_label();
    pb.emit_insn(insn::Null{.dest = no_rowid, .dest_end = std::nullopt});
    MERIDRA_CHECK(emit_without_rowid_row_checks(pb, shared, first, no_rowid, stmt_or_conflict, skip,
                                                statement_savepoint, target_refs, checks, env));
    // Key columns come first in this second run of registers. For columns a, b, c with PRIMARY KEY
    // (c) it starts with c and the other two follow, so the first key_count registers serve as the
    // search key and all n as the record.
    const std::size_t row = emit_record_order_row(pb, table, first);
    const BranchOffset ok = pb.allocate_label();
    // Jumps to `ok` when no entry has this key; otherwise execution falls through with the cursor
    // on the entry that holds it, which is what Delete relies on.
    pb.emit_insn(insn::NoConflict{.cursor_id = cursor, .target_pc = ok, .record_reg = row, .num_regs = key_count});
    if (resolution == R::Replace) {
      pb.emit_insn(insn::Delete{.cursor_id = cursor});
      const BranchOffset placed = pb.allocate_label();
      // The deletion disturbs the cursor's position, so it is sought again for the insert. The
      // target is the very next instruction, so both outcomes of the seek continue there.
      pb.emit_insn(insn::SeekGE{.is_index = true, .cursor_id = cursor, .start_reg = row, .num_regs = key_count,
                                .target_pc = placed, .eq_only = false});
      pb.resolve_label_checked(placed);
    } else if (resolution == R::Ignore) {
      pb.emit_insn(insn::Goto{.target_pc = skip});
    } else {
      emit_conflict_halt(pb, resolution, statement_savepoint, 1555, without_rowid_key_description(table));
    }
    pb.resolve_label_checked(ok);
    const std::size_t record = pb.alloc_register();
    pb.emit_insn(insn::MakeRecord{.start_reg = row, .count = n, .dest_reg = record, .index_name = key_index->name});
    // The whole row is the index entry, so all n registers are passed in unpacked form, not just
    // the key.
    pb.emit_insn(insn::IdxInsert{.cursor_id = cursor, .record_reg = record, .unpacked_start = row,
                                 .unpacked_count = static_cast<std::uint16_t>(n), .flags = vdbe::IdxInsertFlags{}});
    // Emitted after the write and before `skip`, so an ignored row returns nothing. It reads the
    // registers in table order, not the record-order ones.
    if (!returning.empty()) {
      MERIDRA_CHECK(emit_returning_row(pb, target_refs, target_refs.joined_tables.front(), returning, no_rowid, first,
                                       env));
    }
    pb.resolve_label_checked(skip);
    return Unit{};
  };
  MERIDRA_TRY(vdbe::ProgramBuilder done, emit_insert_frame(std::move(source), frame, std::move(b)));
  if (stmt.returning) {
    set_program_result_columns(done, returning);
    // The references are moved only now, as the callbacks use them until the frame has been
    // emitted.
    append_table_references(done, std::move(target_refs));
  }
  return done;
}

}  // namespace quorl::core
