// The transaction statements: BEGIN, COMMIT (END), ROLLBACK, ROLLBACK TO, SAVEPOINT and RELEASE. Each is
// at most two instructions; the work happens when they run. A BEGIN without a type starts the write
// transaction at once, like BEGIN IMMEDIATE. Transaction names are ignored; a savepoint's name is passed
// without its quotes.
#pragma once

#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

vdbe::ProgramBuilder translate_begin(const parser::ParsedStatement::Begin& stmt, vdbe::ProgramBuilder b);
vdbe::ProgramBuilder translate_commit(vdbe::ProgramBuilder b);
vdbe::ProgramBuilder translate_rollback(const parser::ParsedStatement::Rollback& stmt, vdbe::ProgramBuilder b);
vdbe::ProgramBuilder translate_savepoint(const parser::ParsedStatement::Savepoint& stmt, vdbe::ProgramBuilder b);
vdbe::ProgramBuilder translate_release(const parser::ParsedStatement::Release& stmt, vdbe::ProgramBuilder b);

}  // namespace quorl::core
