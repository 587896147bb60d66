#include "sql/core/translate/insert/insert_without_rowid.hpp"

#include "sql/core/types/ascii.hpp"
#include "sql/core/translate/insert/insert_row.hpp"
#include "sql/core/translate/insert/insert_source.hpp"

namespace quorl::core {

using meridra::common::Err;
using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;
using R = parser::ResolveType;

EngineResult<vdbe::ProgramBuilder> translate_insert_without_rowid(const Schema& schema, const BTreeTable& table,
                                                                  parser::ParsedStatement::Insert stmt,
                                                                  const ExtensionLookup* extensions,
                                                                  vdbe::ProgramBuilder b) {
  const std::string refusal = " is not supported for WITHOUT ROWID table " + table.name;
  if (stmt.body.upsert) return Err{EngineError::parse("ON CONFLICT" + refusal)};
  if (stmt.returning) return Err{EngineError::parse("RETURNING" + refusal)};
  if (!schema.get_indices(table.name).empty()) return Err{EngineError::parse("INSERT with other indexes" + refusal)};
  if (!schema.get_triggers_for_table(table.name).empty()) return Err{EngineError::parse("INSERT with triggers" + refusal)};
  MERIDRA_TRY(InsertSource source, take_insert_source(stmt.body));
  const bool statement_savepoint =
      insert_needs_statement_savepoint(schema, table, stmt.or_conflict, source.select != nullptr, b.nesting_depth);

  const std::shared_ptr<Index> key_index = Index::without_rowid_primary_key(table);
  const std::size_t n = table.columns.size();
  const std::size_t key_count = table.primary_key_columns.size();
  const std::vector<std::string> key_names = primary_key_names(table);
  const R resolution = stmt.or_conflict.value_or(table.primary_key_conflict);
  const std::optional<R> stmt_or_conflict = stmt.or_conflict;
  const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(key_index));
  const std::size_t first = b.alloc_registers(n);
  ExprEnv env{&schema, extensions, {}, {}};

  InsertFrame frame{schema, extensions, table, stmt.columns, statement_savepoint, {}, {}, {}, {}};
  frame.open_cursors = [&](vdbe::ProgramBuilder& pb) {
    pb.emit_insn(insn::OpenWrite{.cursor_id = cursor, .root_page = vdbe::RegisterOrLiteral::literal(table.root_page),
                                 .name = table.name, .db = table.db_index});
  };
  frame.load_row = [&](vdbe::ProgramBuilder& pb, const ColumnMappings& mappings, const parser::ExprList* row,
                       std::optional<std::size_t> first_source, std::optional<std::size_t> copy_cursor) -> EngineStatus {
    if (row) return emit_values_row(pb, *row, mappings, first, first, env, key_names);
    return emit_source_row(pb, mappings, first, first, first_source.value_or(0), env, copy_cursor, key_names);
  };
  frame.write_row = [&](vdbe::ProgramBuilder& pb) -> EngineStatus {
    pb.emit_insn(insn::Affinity{.start_reg = first, .count = n, .affinities = column_affinities(table.columns)});
    const BranchOffset skip = pb.allocate_label();
    // Key columns are NOT NULL without being declared so; under OR IGNORE a NULL skips the row.
    for (std::size_t i = 0; i < n; ++i) {
      const Column& c = table.columns[i];
      bool key = false;
      for (const std::string& k : key_names) key = key || (c.name && equals_ignore_ascii_case(k, *c.name));
      if (!key && !c.notnull) continue;
      if (stmt_or_conflict == R::Ignore) {
        pb.emit_insn(insn::IsNull{.reg = first + i, .target_pc = skip});
        continue;
      }
      pb.emit_insn(insn::HaltIfNull{.target_reg = first + i, .description = table.name + "." + c.name.value_or(""),
                                    .err_code = 1299});
    }
    if (table.is_strict) {
      pb.emit_insn(insn::TypeCheck{.start_reg = first, .count = n, .check_generated = true,
                                   .table_reference = std::make_shared<BTreeTable>(table)});
    }
    const BranchOffset ok = pb.allocate_label();
    pb.emit_insn(insn::NoConflict{.cursor_id = cursor, .target_pc = ok, .record_reg = first, .num_regs = key_count});
    if (resolution == R::Replace) {
      pb.emit_insn(insn::Delete{.cursor_id = cursor});
      const BranchOffset placed = pb.allocate_label();
      pb.emit_insn(insn::SeekGE{.is_index = true, .cursor_id = cursor, .start_reg = first, .num_regs = key_count,
                                .target_pc = placed, .eq_only = false});
      pb.resolve_label_checked(placed);
    } else if (resolution == R::Ignore) {
      pb.emit_insn(insn::Goto{.target_pc = skip});
    } else {
      std::string description = table.name + ".";
      for (std::size_t k = 0; k < key_names.size(); ++k) description += (k ? ", " : "") + key_names[k];
      if (statement_savepoint) pb.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::RollbackTo, .name = "_stmt"});
      pb.emit_insn(insn::Halt{.err_code = 1555, .description = description});
    }
    pb.resolve_label_checked(ok);
    const std::size_t record = pb.alloc_register();
    pb.emit_insn(insn::MakeRecord{.start_reg = first, .count = n, .dest_reg = record, .index_name = key_index->name});
    pb.emit_insn(insn::IdxInsert{.cursor_id = cursor, .record_reg = record, .unpacked_start = first,
                                 .unpacked_count = static_cast<std::uint16_t>(n), .flags = vdbe::IdxInsertFlags{}});
    pb.resolve_label_checked(skip);
    return Unit{};
  };
  return emit_insert_frame(std::move(source), frame, std::move(b));
}

}  // namespace quorl::core
