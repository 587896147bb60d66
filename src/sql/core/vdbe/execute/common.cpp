#include "sql/core/vdbe/execute/common.hpp"

namespace quorl::core::vdbe::exec {

using meridra::common::InvariantError;

ConnectionState& connection(const Program& program, const ProgramState& s) {
  ConnectionState* conn = s.connection_for(program);
  if (!conn) throw InvariantError("the program was built without a connection");
  return *conn;
}

const CursorType& cursor_type(const Program& program, std::size_t id) {
  if (id >= program.cursor_kinds.size()) throw InvariantError("cursor id " + std::to_string(id) + " out of bounds");
  return program.cursor_kinds[id].type;
}

std::vector<ValueRef> register_key(const ProgramState& s, std::size_t start, std::size_t n) {
  std::vector<ValueRef> key;
  key.reserve(n);
  for (const Register& r : s.register_range(start, n)) key.push_back(ValueRef::of(r.get_value()));
  return key;
}

void expect_btree_type(const Program& program, std::size_t id, const char* insn_name) {
  switch (cursor_type(program, id).kind) {
    case CursorType::Kind::BTreeTable:
    case CursorType::Kind::BTreeIndex: return;
    case CursorType::Kind::Pseudo: throw InvariantError(std::string(insn_name) + " on pseudo cursor");
    case CursorType::Kind::Sorter: throw InvariantError(std::string(insn_name) + " on sorter cursor");
    case CursorType::Kind::VirtualTable: throw InvariantError(std::string(insn_name) + " on virtual table cursor");
  }
}

}  // namespace quorl::core::vdbe::exec
