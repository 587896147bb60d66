#include "sql/core/translate/ddl/added_column_rows.hpp"

#include "sql/core/translate/write/check_constraints.hpp"

namespace quorl::core {

using meridra::common::Unit;
namespace insn = vdbe::insn;
using vdbe::BranchOffset;

EngineStatus emit_added_column_row_checks(vdbe::ProgramBuilder& b, const Schema& schema,
                                          const std::shared_ptr<BTreeTable>& after, std::string_view column,
                                          const ExtensionLookup* extensions) {
  MERIDRA_TRY(std::vector<CheckConstraint> all, table_check_constraints(*after));
  // The other constraints held for every row when it was written, and its values for them are unchanged;
  // those the new column declares are new to every row, even where they read other columns alone.
  std::vector<CheckConstraint> checks;
  for (CheckConstraint& check : all) {
    if (check.column == column || check_names_column(check, column)) checks.push_back(std::move(check));
  }
  if (checks.empty() && !after->is_strict) return Unit{};
  TableReferences refs;
  refs.push_joined_table(JoinedTable{AccessOperation{AccessOperation::Scan{}}, Table::btree(after), after->name,
                                     parser::TableReferenceId{b.next_table_reference_id++}, std::nullopt, {}});
  MERIDRA_CHECK(bind_check_constraints(checks, schema, refs));

  // A table without rowids is the tree of its key, read as an index whose records hold every column.
  const std::size_t cursor =
      b.alloc_cursor_id(after->has_rowid ? vdbe::CursorType::btree_table(after)
                                         : vdbe::CursorType::btree_index(Index::without_rowid_primary_key(*after)));
  b.emit_insn(insn::OpenRead{.cursor_id = cursor, .root_page = after->root_page, .db = after->db_index});
  const std::size_t n = after->columns.size();
  const std::size_t rowid = b.alloc_register();
  const std::size_t first = b.alloc_registers(n);
  const BranchOffset loop = b.allocate_label();
  const BranchOffset done = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = cursor, .pc_if_empty = done});
  b.resolve_label_checked(loop);
  if (after->has_rowid) {
    b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = rowid});
  } else {
    b.emit_insn(insn::Null{.dest = rowid, .dest_end = std::nullopt});
  }
  // The stored record lacks the new column: the read gives its DEFAULT, as every later read of the row does.
  for (std::size_t i = 0; i < n; ++i) b.emit_table_column_as_read(cursor, i, after->columns[i], first + i);
  if (after->is_strict) {
    b.emit_insn(insn::TypeCheck{.start_reg = first, .count = n, .check_generated = true, .table_reference = after});
  }
  ExprEnv env{.schema = &schema, .extensions = extensions};
  MERIDRA_CHECK(emit_check_constraints(b, refs, checks, rowid, first, env, std::nullopt, std::nullopt, false));
  b.emit_insn(insn::Next{.cursor_id = cursor, .pc_if_next = loop});
  b.resolve_label_checked(done);
  b.emit_insn(insn::Close{.cursor_id = cursor});
  return Unit{};
}

}  // namespace quorl::core
