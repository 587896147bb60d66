#include "sql/core/translate/pragma/index_content_check.hpp"

#include <algorithm>

#include "sql/core/translate/write/index_key.hpp"

namespace quorl::core {

namespace {

namespace insn = vdbe::insn;
using vdbe::BranchOffset;

// The registers that gather the findings: `found` the text so far (empty when none), `separator` what
// goes before the next one (empty, then a line feed).
struct Findings {
  std::size_t found;
  std::size_t separator;
  std::size_t line_feed;
};

// Appends the text in `text` to the findings.
void add_finding(vdbe::ProgramBuilder& b, const Findings& f, std::size_t text) {
  b.emit_insn(insn::Concat{.lhs = f.found, .rhs = f.separator, .dest = f.found});
  b.emit_insn(insn::Concat{.lhs = f.found, .rhs = text, .dest = f.found});
  b.emit_insn(insn::Copy{.src_reg = f.line_feed, .dst_reg = f.separator, .amount = 0});
}

// The registers that name the row under the table cursor in a finding: its rowid, or for a WITHOUT
// ROWID table the values of its PRIMARY KEY joined by commas.
std::size_t emit_row_name(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t cursor) {
  const std::size_t name = b.alloc_register();
  if (table.has_rowid) {
    b.emit_insn(insn::RowId{.cursor_id = cursor, .dest = name});
    return name;
  }
  const std::vector<std::size_t> primary_key = without_rowid_key_columns(table);
  const std::size_t value = b.alloc_register();
  const std::size_t comma = b.alloc_register();
  b.emit_insn(insn::String8{.value = ",", .dest = comma});
  for (std::size_t j = 0; j < primary_key.size(); ++j) {
    b.emit_table_column(cursor, primary_key[j], j == 0 ? name : value);
    if (j == 0) continue;
    b.emit_insn(insn::Concat{.lhs = name, .rhs = comma, .dest = name});
    b.emit_insn(insn::Concat{.lhs = name, .rhs = value, .dest = name});
  }
  return name;
}

void check_table(vdbe::ProgramBuilder& b, const std::shared_ptr<BTreeTable>& table,
                 const std::vector<std::shared_ptr<Index>>& indexes, std::size_t db, const Findings& f) {
  // A WITHOUT ROWID table's rows are the entries of its key's tree, read through that key's index.
  const std::size_t table_cursor =
      b.alloc_cursor_id(table->has_rowid ? vdbe::CursorType::btree_table(table)
                                         : vdbe::CursorType::btree_index(Index::without_rowid_primary_key(*table)));
  b.emit_insn(insn::OpenRead{.cursor_id = table_cursor, .root_page = table->root_page, .db = db});
  std::vector<std::size_t> index_cursors;
  for (const auto& index : indexes) {
    const std::size_t cursor = b.alloc_cursor_id(vdbe::CursorType::btree_index(index));
    b.emit_insn(insn::OpenRead{.cursor_id = cursor, .root_page = index->root_page, .db = db});
    index_cursors.push_back(cursor);
  }
  const std::size_t rows = b.alloc_register();
  const std::size_t one = b.alloc_register();
  const std::size_t text = b.alloc_register();
  const std::size_t part = b.alloc_register();
  b.emit_insn(insn::Integer{.value = 0, .dest = rows});
  b.emit_insn(insn::Integer{.value = 1, .dest = one});

  const BranchOffset scanned = b.allocate_label();
  const BranchOffset loop = b.allocate_label();
  b.emit_insn(insn::Rewind{.cursor_id = table_cursor, .pc_if_empty = scanned});
  b.resolve_label_checked(loop);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const Index& index = *indexes[i];
    const std::size_t key = table->has_rowid ? emit_index_key_from_cursor(b, *table, index, table_cursor)
                                             : emit_without_rowid_index_key_from_cursor(b, index, table_cursor);
    const BranchOffset present = b.allocate_label();
    b.emit_insn(insn::Found{.cursor_id = index_cursors[i], .target_pc = present, .record_reg = key,
                            .num_regs = index.columns.size() + (table->has_rowid ? 1 : index.key_suffix.size())});
    b.emit_insn(insn::String8{.value = "row ", .dest = text});
    b.emit_insn(insn::Concat{.lhs = text, .rhs = emit_row_name(b, *table, table_cursor), .dest = text});
    b.emit_insn(insn::String8{.value = " missing from index " + index.name, .dest = part});
    b.emit_insn(insn::Concat{.lhs = text, .rhs = part, .dest = text});
    add_finding(b, f, text);
    b.resolve_label_checked(present);
  }
  b.emit_insn(insn::Add{.lhs = rows, .rhs = one, .dest = rows});
  b.emit_insn(insn::Next{.cursor_id = table_cursor, .pc_if_next = loop});
  b.resolve_label_checked(scanned);

  const std::size_t entries = b.alloc_register();
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const BranchOffset agrees = b.allocate_label();
    b.emit_insn(insn::Count{.cursor_id = index_cursors[i], .target_reg = entries, .exact = true});
    b.emit_insn(insn::Eq{.lhs = entries, .rhs = rows, .target_pc = agrees, .flags = vdbe::CmpInsFlags{},
                         .collation = std::nullopt});
    b.emit_insn(insn::String8{.value = "wrong # of entries in index " + indexes[i]->name, .dest = text});
    add_finding(b, f, text);
    b.resolve_label_checked(agrees);
  }
}

}  // namespace

std::vector<std::shared_ptr<BTreeTable>> database_btree_tables(const Schema& schema, std::size_t db) {
  std::vector<std::shared_ptr<BTreeTable>> out;
  const std::optional<std::string> alias = schema.database_alias(static_cast<std::uint32_t>(db));
  if (!alias) return out;
  for (const auto& [key, entry] : schema.tables()) {
    std::shared_ptr<BTreeTable> table = entry->btree_table();
    if (!table) continue;
    // A combined schema names each database's tables under "<alias>.<name>" (and maybe the plain name too).
    // The key decides, not the table's own database: a file attached beside itself (main's file under
    // another name) shares main's table objects, which name main, yet the tables are that database's too.
    if (schema.combined() ? !key.starts_with(*alias + ".") : table->db_index != db) continue;
    out.push_back(std::move(table));
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->root_page < b->root_page; });
  return out;
}

void emit_index_content_check(vdbe::ProgramBuilder& b, const Schema& schema, std::size_t db, std::size_t message) {
  const BranchOffset done = b.allocate_label();
  b.emit_insn(insn::IfNot{.reg = message + 1, .target_pc = done, .jump_if_null = true});
  const Findings f{b.alloc_register(), b.alloc_register(), b.alloc_register()};
  b.emit_insn(insn::String8{.value = "", .dest = f.found});
  b.emit_insn(insn::String8{.value = "", .dest = f.separator});
  b.emit_insn(insn::String8{.value = "\n", .dest = f.line_feed});
  // What the page check found about the pages' use comes first.
  const std::size_t ok = b.alloc_register();
  const BranchOffset fresh = b.allocate_label();
  b.emit_insn(insn::String8{.value = "ok", .dest = ok});
  b.emit_insn(insn::Eq{.lhs = message, .rhs = ok, .target_pc = fresh, .flags = vdbe::CmpInsFlags{},
                       .collation = std::nullopt});
  b.emit_insn(insn::Copy{.src_reg = message, .dst_reg = f.found, .amount = 0});
  b.emit_insn(insn::Copy{.src_reg = f.line_feed, .dst_reg = f.separator, .amount = 0});
  b.resolve_label_checked(fresh);
  for (const std::shared_ptr<BTreeTable>& table : database_btree_tables(schema, db)) {
    const auto& indexes = schema.get_indices_in_database(static_cast<std::uint32_t>(db), table->name);
    if (!indexes.empty()) check_table(b, table, indexes, db, f);
  }
  const std::size_t none = b.alloc_register();
  b.emit_insn(insn::String8{.value = "", .dest = none});
  b.emit_insn(insn::Eq{.lhs = f.found, .rhs = none, .target_pc = done, .flags = vdbe::CmpInsFlags{},
                       .collation = std::nullopt});
  b.emit_insn(insn::Copy{.src_reg = f.found, .dst_reg = message, .amount = 0});
  b.resolve_label_checked(done);
}

}  // namespace quorl::core
