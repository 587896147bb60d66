// Virtual tables: rows that a module (or a PRAGMA used as a table-valued function) produces, driven
// through the connection's virtual-table services.
#include "sql/core/vdbe/execute/common.hpp"
#include "sql/core/vdbe/execute/handlers.hpp"

namespace quorl::core::vdbe {

using meridra::common::Err;
using meridra::common::InvariantError;
using namespace exec;

namespace {

// Copies the registers from start on, in register order, into values the caller owns, so the
// argument list handed to a module does not refer back to register storage.
std::vector<Value> register_values(const ProgramState& s, std::size_t start, std::size_t n) {
  std::vector<Value> out;
  out.reserve(n);
  for (const Register& r : s.register_range(start, n)) out.push_back(r.get_value());
  return out;
}

}  // namespace

HandlerResult op_vopen(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::VOpen>();
  const CursorType& type = cursor_type(p, in.cursor_id);
  // The kind and the table pointer are both tested because the pointer is dereferenced just below.
  // A mismatch means the program itself is malformed, so it throws instead of returning a
  // statement error.
  if (type.kind != CursorType::Kind::VirtualTable || !type.virtual_table) {
    throw InvariantError("VOpen on non-virtual table cursor");
  }
  // The open comes before the slot is touched: a module that fails to open returns here and leaves
  // the cursor slot as it was.
  MERIDRA_TRY(auto cursor, connection(p, s).open_virtual_table(*type.virtual_table));
  s.cursor_slot(in.cursor_id).emplace(Cursor::Storage(std::move(cursor)));
  return advance(s);
}

HandlerResult op_vcreate(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::VCreate>();
  const std::string module = s.value(in.module_name).display_text();
  const std::string table = s.value(in.table_name).display_text();
  std::vector<Value> args;
  // Without an argument register the module gets an empty list. With one, the register must hold a
  // record, whose fields become the arguments in order.
  if (in.args_reg) {
    const ImmutableRecord* rec = s.reg(*in.args_reg).record_if();
    if (!rec) return Err{EngineError::internal("VCreate: args_reg is not a record")};
    // The record's values are references into it, so each is turned into an owned value before the
    // list is passed on.
    for (const ValueRef& v : rec->values()) args.push_back(v.to_owned());
  }
  MERIDRA_CHECK(connection(p, s).create_virtual_table(table, module, args));
  return advance(s);
}

HandlerResult op_vfilter(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::VFilter>();
  VirtualTableCursor& c = s.cursor(in.cursor_id).as_virtual();
  std::vector<Value> args = register_values(s, in.args_reg, in.arg_count);
  std::optional<std::string> idx_str;
  if (in.idx_str) idx_str = s.value(*in.idx_str).display_text();
  // The arguments are positional: their meaning is fixed by idx_num and idx_str, which are passed
  // along with them. Filtering also places the cursor on its first row, hence the has_row result.
  MERIDRA_TRY(bool has_row, c.filter(static_cast<std::int64_t>(in.idx_num), idx_str, args));
  // Jumps when there is no row, the reverse of VNext, so an empty result skips the loop body
  // altogether.
  return branch(s, !has_row, in.pc_if_empty);
}

HandlerResult op_vcolumn(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::VColumn>();
  MERIDRA_TRY(Value v, s.cursor(in.cursor_id).as_virtual().column(in.column));
  s.set(in.dest, std::move(v));
  return advance(s);
}

HandlerResult op_vnext(const Program&, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::VNext>();
  MERIDRA_TRY(bool has_row, s.cursor(in.cursor_id).as_virtual().next());
  // Jumps while a row is left, normally back to the loop body, and falls through once the cursor
  // is exhausted.
  return branch(s, has_row, in.pc_if_next);
}

HandlerResult op_vupdate(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  const auto& in = i.expect<insn::VUpdate>();
  const CursorType& type = cursor_type(p, in.cursor_id);
  if (type.kind != CursorType::Kind::VirtualTable || !type.virtual_table) {
    throw InvariantError("VUpdate on non-virtual table cursor");
  }
  // The first two arguments are the rowid and the insert rowid, so a shorter list could not be
  // interpreted by the module.
  if (in.arg_count < 2) {
    return Err{EngineError::internal("VUpdate: arg_count must be at least 2 (rowid and insert_rowid)")};
  }
  std::vector<Value> args;
  args.reserve(in.arg_count);
  for (std::size_t k = 0; k < in.arg_count; ++k) {
    // Tested per register so that the error names the first bad one. With start_reg 8, arg_count 4
    // and 10 registers, k = 0 and 1 pass and k = 2 reports register 10.
    if (in.start_reg + k >= s.register_count()) {
      return Err{EngineError::internal("VUpdate: register out of bounds at " + std::to_string(in.start_reg + k))};
    }
    args.push_back(s.value(in.start_reg + k));
  }
  // The result is kept instead of being unwrapped by MERIDRA_TRY, because an error is given a new
  // prefix before it is returned.
  auto r = connection(p, s).update_virtual_table(*type.virtual_table, args);
  if (!r.ok()) {
    // The module's own extension error says it once: "Extension error: Virtual table update failed: why".
    const EngineError& why = r.error();
    return Err{EngineError(EngineError::Kind::ExtensionError,
                           "Virtual table update failed: " +
                               (why.kind() == EngineError::Kind::ExtensionError ? why.message() : why.to_string()))};
  }
  constexpr std::uint16_t kReplace = 5;
  // The update yields an optional rowid. The connection's last_insert_rowid moves only if there is
  // one and the conflict action is replace; otherwise it keeps its earlier value.
  if (*r && in.conflict_action == kReplace) connection(p, s).last_insert_rowid = **r;
  return advance(s);
}

HandlerResult op_vdestroy(const Program& p, ProgramState& s, const Insn& i, const PagerRef&, const MvccStoreRef&) {
  MERIDRA_CHECK(connection(p, s).destroy_virtual_table(i.expect<insn::VDestroy>().table_name));
  return advance(s);
}

}  // namespace quorl::core::vdbe
