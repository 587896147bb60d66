#include "sql/core/translate/statements/attach.hpp"

#include "common/unicode.hpp"
#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/expr/translate_expr.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
namespace insn = vdbe::insn;

// A bare or quoted name in place of the file or the schema name is taken as its text, without its
// quotes and in the case written: a file name is the file's, and "Aux.db" is not aux.db. (Schema names
// are compared ignoring case where they are looked up.)
EngineResult<std::size_t> operand(vdbe::ProgramBuilder& b, const parser::Expr& e, const ExprEnv& env) {
  const std::size_t r = b.alloc_register();
  if (auto* id = std::get_if<parser::Expr::Id>(&e.v)) {
    b.emit_insn(insn::String8{.value = dequote_identifier(id->id.text), .dest = r});
    return r;
  }
  MERIDRA_CHECK(translate_expr(b, nullptr, e, r, env));
  return r;
}

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_attach(const Schema& schema, const parser::ParsedStatement::Attach& stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  if (stmt.key) return Err{EngineError::parse("ATTACH ... KEY is not supported (no encryption extension)")};
  b.reserve(8);
  const ExprEnv env{&schema, extensions, {}, {}};
  MERIDRA_TRY(std::size_t path, operand(b, stmt.expr, env));
  MERIDRA_TRY(std::size_t alias, operand(b, stmt.db_name, env));
  b.emit_insn(insn::Attach{.path_reg = path, .alias_reg = alias});
  b.epilogue(vdbe::TransactionMode::None);
  return b;
}

EngineResult<vdbe::ProgramBuilder> translate_detach(const Schema& schema, const parser::ParsedStatement::Detach& stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  b.reserve(4);
  const ExprEnv env{&schema, extensions, {}, {}};
  MERIDRA_TRY(std::size_t alias, operand(b, stmt.expr, env));
  b.emit_insn(insn::Detach{.alias_reg = alias});
  b.epilogue(vdbe::TransactionMode::None);
  return b;
}

}  // namespace quorl::core
