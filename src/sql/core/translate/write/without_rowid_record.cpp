/*
 * Lays a table-order row out in record order, and spells out the key columns for messages.
 */
#include "sql/core/translate/write/without_rowid_record.hpp"

#include "sql/core/schema/index.hpp"

namespace quorl::core {

namespace insn = vdbe::insn;

std::size_t emit_record_order_row(vdbe::ProgramBuilder& b, const BTreeTable& table, std::size_t first_column) {
  const std::vector<std::size_t> order = without_rowid_record_columns(table);
  bool same = true;
  for (std::size_t j = 0; j < order.size(); ++j) same = same && order[j] == j;
  if (same) return first_column;
  // Fresh registers keep the table-order row intact and stop one copy from overwriting a value
  // still to be read. With first_column 10 and order {2, 0, 1}, registers 12, 10 and 11 are copied
  // in turn.
  const std::size_t out = b.alloc_registers(order.size());
  for (std::size_t j = 0; j < order.size(); ++j) {
    b.emit_insn(insn::Copy{.src_reg = first_column + order[j], .dst_reg = out + j, .amount = 0});
  }
  return out;
}

std::string without_rowid_key_description(const BTreeTable& table) {
  std::string out = table.name + ".";
  for (std::size_t k = 0; k < table.primary_key_columns.size(); ++k) {
    const auto found = table.get_column(table.primary_key_columns[k].first);
    // The declared spelling of the column is preferred; the key's own name stands in when the
    // lookup finds nothing.
    out += (k ? ", " : "") + (found ? found->second->name.value_or("") : table.primary_key_columns[k].first);
  }
  return out;
}

}  // namespace quorl::core
