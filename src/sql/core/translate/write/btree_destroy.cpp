/*
 * Emits the code that frees a set of b-trees and keeps the schema table's root pages true while
 * trees move. emit_require_trees_freeable goes first and covers the same roots in the same order
 * as emit_destroy_btrees. The latter frees one tree at a time, repairs the schema rows after each,
 * and reloads the connection's schema once at the end if a root has moved. The register
 * former_root links each Destroy to its repair.
 */
#include "sql/core/translate/write/btree_destroy.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "sql/core/translate/write/schema_rows.hpp"

namespace quorl::core {

namespace insn = vdbe::insn;
using vdbe::BranchOffset;

namespace {

// Freeing a b-tree may move another tree's root page into the freed page (`former_root` then holds the
// page it came from): every schema row naming the moved page is rewritten to name `freed_root`.
void emit_root_page_rewrite(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db, std::size_t former_root,
                            std::int64_t freed_root) {
  auto schema_table = schema.get_btree_table("sqlite_schema");
  // The repair takes two passes: the rowids of the affected rows are first gathered in this
  // scratch table, then the rows are rewritten. The scan of the schema table therefore never walks
  // over rows that are being deleted and inserted again.
  auto scratch = std::make_shared<BTreeTable>();
  scratch->name = "ephemeral_scratch";
  Column rowid;
  rowid.name = "rowid";
  rowid.ty = ColumnType::Integer;
  rowid.ty_str = "INTEGER";
  scratch->columns.push_back(std::move(rowid));

  const std::size_t nulls = b.alloc_registers(2);
  b.emit_insn(insn::Null{.dest = nulls, .dest_end = nulls + 1});
  const std::size_t reader = b.alloc_cursor_id(vdbe::CursorType::btree_table(schema_table));
  const std::size_t moved = b.alloc_cursor_id(vdbe::CursorType::btree_table(scratch));
  // Opened before the test of former_root, because the second pass rewinds this cursor even when
  // the scan was skipped.
  b.emit_insn(insn::OpenEphemeral{.cursor_id = moved, .is_table = true});
  const BranchOffset skip_scan = b.allocate_label();
  // A former root of 0 or NULL means that no tree moved. The scratch table then stays empty and
  // the second pass ends at its Rewind.
  b.emit_insn(insn::IfNot{.reg = former_root, .target_pc = skip_scan, .jump_if_null = true});

  b.emit_insn(insn::OpenRead{.cursor_id = reader, .root_page = kSchemaRootPage, .db = db});
  // The rewritten row is built in row to row + 4, the scan reads the root page into row + 5, and
  // the finished record goes to row + 7.
  const std::size_t row = b.alloc_registers(8);
  const BranchOffset scan_end = b.allocate_label();
  const BranchOffset scan_loop = b.allocate_label();
  const BranchOffset scan_skip = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = reader, .pc_if_empty = scan_end});
  b.resolve_label_checked(scan_loop);
  b.emit_column(reader, 3, row + 5);
  b.emit_insn(insn::Ne{.lhs = row + 5, .rhs = former_root, .target_pc = scan_skip, .flags = vdbe::CmpInsFlags{},
                       .collation = std::nullopt});
  b.emit_insn(insn::RowId{.cursor_id = reader, .dest = nulls + 1});
  // The record has no columns: the rowid used as the key is all the second pass needs.
  b.emit_insn(insn::MakeRecord{.start_reg = nulls, .count = 0, .dest_reg = nulls, .index_name = std::nullopt});
  b.emit_insn(insn::Insert{.cursor = moved, .key_reg = nulls + 1, .record_reg = nulls, .flag = vdbe::InsertFlags{},
                           .table_name = "scratch_table"});
  b.resolve_label_here(scan_skip);
  b.emit_insn(insn::Next{.cursor_id = reader, .pc_if_next = scan_loop});
  b.resolve_label_checked(scan_end);
  b.resolve_label_checked(skip_scan);

  const std::size_t writer = b.alloc_cursor_id(vdbe::CursorType::btree_table(schema_table));
  b.emit_insn(insn::OpenWrite{.cursor_id = writer, .root_page = vdbe::RegisterOrLiteral::literal(kSchemaRootPage),
                              .name = "sqlite_schema", .db = db});
  const BranchOffset fix_end = b.allocate_label();
  const BranchOffset fix_loop = b.allocate_label();
  const BranchOffset fix_skip = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = moved, .pc_if_empty = fix_end});
  b.resolve_label_checked(fix_loop);
  b.emit_insn(insn::RowId{.cursor_id = moved, .dest = nulls + 1});
  // Besides testing for the row, this places the writer on it, for the column reads and the Delete
  // below.
  b.emit_insn(insn::NotExists{.cursor = writer, .rowid_reg = nulls + 1, .target_pc = fix_skip});
  b.emit_column(writer, 0, row);
  b.emit_column(writer, 1, row + 1);
  b.emit_column(writer, 2, row + 2);
  // If freeing page 5 moved the tree rooted at 9 into it, former_root is 9 and the rows that named
  // 9 now get 5. The other four columns are copied as they are.
  b.emit_insn(insn::Integer{.value = freed_root, .dest = row + 3});
  b.emit_column(writer, 4, row + 4);
  b.emit_insn(insn::MakeRecord{.start_reg = row, .count = 5, .dest_reg = row + 7, .index_name = std::nullopt});
  // Comes after the column reads, which need the old row. The Insert uses the same rowid, so the
  // row keeps its key.
  b.emit_insn(insn::Delete{.cursor_id = writer});
  b.emit_insn(insn::Insert{.cursor = writer, .key_reg = nulls + 1, .record_reg = row + 7,
                           .flag = vdbe::InsertFlags{}, .table_name = "sqlite_schema"});
  b.resolve_label_here(fix_skip);
  b.emit_insn(insn::Next{.cursor_id = moved, .pc_if_next = fix_loop});
  b.resolve_label_checked(fix_end);
}

// The order the trees are freed in: largest root first, each once.
std::vector<std::uint64_t> freeing_order(std::vector<std::uint64_t> roots) {
  // Roots {5, 9, 5} become {9, 5}. Were 5 freed first, the tree at 9 could move into page 5, and
  // the later Destroy of 9 would name the wrong page. unique drops only neighbouring duplicates,
  // so it needs the sorted list.
  std::sort(roots.begin(), roots.end(), std::greater<>());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

}  // namespace

void emit_require_trees_freeable(vdbe::ProgramBuilder& b, std::size_t db, std::vector<std::uint64_t> roots) {
  roots = freeing_order(std::move(roots));
  b.emit_insn(insn::RequireTreeUnread{.db = db, .roots = vdbe::PageList(roots.begin(), roots.end()), .freed = true});
}

void emit_destroy_btrees(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db,
                         std::vector<std::uint64_t> roots) {
  roots = freeing_order(std::move(roots));
  const std::size_t former_root = b.alloc_register();
  const std::size_t any_moved = b.alloc_register();
  b.emit_insn(insn::Integer{.value = 0, .dest = any_moved});
  for (const std::uint64_t root : roots) {
    // The is_temp field carries the database index here.
    b.emit_insn(insn::Destroy{.root = root, .former_root_reg = former_root, .is_temp = db});
    // Must run before the next Destroy, which overwrites former_root.
    emit_root_page_rewrite(b, schema, db, former_root, static_cast<std::int64_t>(root));
    const BranchOffset kept = b.allocate_label();
    b.emit_insn(insn::IfNot{.reg = former_root, .target_pc = kept, .jump_if_null = true});
    // former_root tells only of the latest tree, so this flag remembers a move across the whole
    // loop.
    b.emit_insn(insn::Integer{.value = 1, .dest = any_moved});
    b.resolve_label_here(kept);
  }
  // The connection's schema takes the moved roots from the rewritten rows once every tree is freed: a
  // statement that fails before leaves it as it was, with its pages.
  const BranchOffset none_moved = b.allocate_label();
  b.emit_insn(insn::IfNot{.reg = any_moved, .target_pc = none_moved, .jump_if_null = true});
  b.emit_insn(insn::ParseSchema{.db = db, .where_clause = std::nullopt});
  b.resolve_label_here(none_moved);
}

}  // namespace quorl::core
