#include "sql/core/translate/statements/transaction.hpp"

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

namespace insn = vdbe::insn;

namespace {

// A savepoint is named as a table is: "A", [A] and A are one name (letter case is ignored when it is
// looked up), so the instruction gets the name without its quotes.
std::string savepoint_name(const parser::Name& name) { return dequote_identifier(name.text); }

}  // namespace

vdbe::ProgramBuilder translate_begin(const parser::ParsedStatement::Begin& stmt, vdbe::ProgramBuilder b) {
  if (stmt.kind != parser::TransactionKind::Deferred) {
    b.emit_insn(insn::Transaction{.write = true, .schema_cookie = b.schema_version});
  }
  b.emit_insn(insn::AutoCommit{.auto_commit = false, .rollback = false});
  b.epilogue(vdbe::TransactionMode::None);
  return b;
}

vdbe::ProgramBuilder translate_commit(vdbe::ProgramBuilder b) {
  b.emit_insn(insn::AutoCommit{.auto_commit = true, .rollback = false});
  b.epilogue(vdbe::TransactionMode::None);
  return b;
}

vdbe::ProgramBuilder translate_rollback(const parser::ParsedStatement::Rollback& stmt, vdbe::ProgramBuilder b) {
  if (stmt.savepoint_name) {
    b.emit_insn(
        insn::Savepoint{.op = vdbe::SavepointAction::RollbackTo, .name = savepoint_name(*stmt.savepoint_name)});
  } else {
    b.emit_insn(insn::AutoCommit{.auto_commit = true, .rollback = true});
  }
  b.epilogue(vdbe::TransactionMode::None);
  return b;
}

vdbe::ProgramBuilder translate_savepoint(const parser::ParsedStatement::Savepoint& stmt, vdbe::ProgramBuilder b) {
  b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Begin, .name = savepoint_name(stmt.name)});
  b.epilogue(vdbe::TransactionMode::None);
  return b;
}

vdbe::ProgramBuilder translate_release(const parser::ParsedStatement::Release& stmt, vdbe::ProgramBuilder b) {
  b.emit_insn(insn::Savepoint{.op = vdbe::SavepointAction::Release, .name = savepoint_name(stmt.name)});
  b.epilogue(vdbe::TransactionMode::None);
  return b;
}

}  // namespace quorl::core
