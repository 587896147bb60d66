/*
 * Answers which stored tables a piece of a program reads and whether the statement may write them.
 * The name checks compare against b.tables_written, while trees_opened_since reads the opened
 * trees back from the emitted instructions.
 */
#include "sql/core/translate/emitter/loop/written_tables.hpp"

#include <algorithm>

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

bool statement_may_write(const ProgramBuilder& b, std::string_view name) {
  if (b.tables_written.empty()) return false;
  // The list is searched for the normalized name, so a differently written spelling of the same
  // table is still found.
  const std::string key = normalize_ident(name);
  return std::find(b.tables_written.begin(), b.tables_written.end(), key) != b.tables_written.end();
}

bool cursors_read_written_table(const ProgramBuilder& b, std::size_t first_cursor) {
  if (b.tables_written.empty()) return false;
  const auto& cursors = b.cursors();
  for (std::size_t i = first_cursor; i < cursors.size(); ++i) {
    const vdbe::CursorType& type = cursors[i].type;
    if (type.table && statement_may_write(b, type.table->name)) return true;
    // An ephemeral index is the program's own; what fills it is read through cursors of its own.
    if (type.index && !type.index->ephemeral && statement_may_write(b, type.index->table_name)) return true;
  }
  return false;
}

std::vector<TreeRoot> trees_opened_since(const ProgramBuilder& b, std::uint32_t first_insn) {
  std::vector<TreeRoot> out;
  auto add = [&](std::size_t db, std::uint64_t root) {
    // Both parts identify a tree: root page 5 of database 0 and root page 5 of database 1 are two
    // entries.
    const TreeRoot tree{static_cast<std::uint32_t>(db), root};
    if (std::find(out.begin(), out.end(), tree) == out.end()) out.push_back(tree);
  };
  for (std::uint32_t i = first_insn; i < b.offset(); ++i) {
    const vdbe::Insn& insn = b.insn_at(i);
    if (const auto* read = insn.get_if<vdbe::insn::OpenRead>()) add(read->db, read->root_page);
    const auto* write = insn.get_if<vdbe::insn::OpenWrite>();
    // A root page held in a register is known only at run time, so such a tree cannot be listed.
    if (write && write->root_page.kind == vdbe::RegisterOrLiteral::Kind::Literal) {
      add(write->db, write->root_page.value);
    }
  }
  return out;
}

}  // namespace quorl::core
