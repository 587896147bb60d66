/*
 * Gives the instruction handlers their checked lookups into a program and its state. A program
 * that breaks a rule throws InvariantError, while an overlong value comes back as an EngineStatus
 * the handler can pass on. The length check builds on the limit lookup, and the B-tree check on
 * the cursor kind lookup.
 */
#include "sql/core/vdbe/execute/common.hpp"

#include <algorithm>

#include "sql/core/types/value_limits.hpp"

namespace quorl::core::vdbe::exec {

using meridra::common::InvariantError;

ConnectionState& connection(const Program& program, const ProgramState& s) {
  ConnectionState* conn = s.connection_for(program);
  if (!conn) throw InvariantError("the program was built without a connection");
  return *conn;
}

std::size_t value_length_limit(const Program& program, const ProgramState& s) {
  const ConnectionState* conn = s.connection_for(program);
  // A connection can lower the limit but not raise it past kMaxValueLength.
  return conn ? std::min(conn->value_length_limit, kMaxValueLength) : kMaxValueLength;
}

EngineStatus check_built_value(const Program& program, const ProgramState& s, const Value& v) {
  std::size_t length = 0;
  // Length counts bytes, not characters; numbers and NULL pass without a limit lookup.
  if (v.is_text()) length = v.text_bytes().size();
  else if (v.is_blob()) length = v.as_blob().size();
  else return meridra::common::Unit{};
  return check_value_length(length, value_length_limit(program, s));
}

const CursorType& cursor_type(const Program& program, std::size_t id) {
  // With 3 cursors, id 2 is the last valid one and 3 throws.
  if (id >= program.cursor_kinds.size()) throw InvariantError("cursor id " + std::to_string(id) + " out of bounds");
  return program.cursor_kinds[id].type;
}

std::vector<ValueRef> register_key(const ProgramState& s, std::size_t start, std::size_t n) {
  std::vector<ValueRef> key;
  key.reserve(n);
  // The views borrow from the registers, which must stay unchanged while the key is used.
  for (const Register& r : s.register_range(start, n)) key.push_back(ValueRef::of(r.get_value()));
  return key;
}

void expect_btree_type(const Program& program, std::size_t id, const char* insn_name) {
  // Tests the recorded kind only, so it passes even if the slot is not open.
  switch (cursor_type(program, id).kind) {
    case CursorType::Kind::BTreeTable:
    case CursorType::Kind::BTreeIndex: return;
    case CursorType::Kind::Pseudo: throw InvariantError(std::string(insn_name) + " on pseudo cursor");
    case CursorType::Kind::Sorter: throw InvariantError(std::string(insn_name) + " on sorter cursor");
    case CursorType::Kind::VirtualTable: throw InvariantError(std::string(insn_name) + " on virtual table cursor");
  }
}

}  // namespace quorl::core::vdbe::exec
