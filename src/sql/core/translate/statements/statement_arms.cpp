/*
 * Routes a parsed statement to the translator of its kind, chosen at compile time for each
 * alternative of the statement variant. The statement and the builder come in by value; the chosen
 * arm passes the builder on by move and returns what the translator gives back. Kinds with no
 * translator here end in an error value, and a SELECT, which callers must not send, ends in an
 * exception.
 */
#include "sql/core/translate/statements/statement_arms.hpp"

#include "common/invariant.hpp"
#include "sql/core/translate/ddl/alter_table.hpp"
#include "sql/core/translate/ddl/create_table.hpp"
#include "sql/core/translate/ddl/create_virtual_table.hpp"
#include "sql/core/translate/ddl/drop_table.hpp"
#include "sql/core/translate/ddl/index_ddl.hpp"
#include "sql/core/translate/ddl/trigger_ddl.hpp"
#include "sql/core/translate/ddl/view_ddl.hpp"
#include "sql/core/translate/dml/delete.hpp"
#include "sql/core/translate/dml/update.hpp"
#include "sql/core/translate/insert/insert.hpp"
#include "sql/core/translate/statements/analyze.hpp"
#include "sql/core/translate/statements/attach.hpp"
#include "sql/core/translate/statements/transaction.hpp"

namespace quorl::core {

namespace {

using meridra::common::Err;
using S = parser::ParsedStatement;

}  // namespace

EngineResult<vdbe::ProgramBuilder> translate_statement_arm(const Schema& schema, parser::ParsedStatement statement,
                                                           const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  // The statement is this function's own copy, so each arm may move parts out of it. One arm runs
  // per call, which is why every arm can move from the same builder.
  return std::visit(
      [&](auto& s) -> EngineResult<vdbe::ProgramBuilder> {
        using T = std::decay_t<decltype(s)>;
        // The type tested must be the one the variant stores, unique_ptr included. Testing for the
        // bare type of a boxed kind would let that kind fall through to the static_assert at the
        // end and stop the build.
        if constexpr (std::is_same_v<T, std::unique_ptr<S::AlterTable>>) {
          return translate_alter_table(schema, std::move(s), extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Analyze>) {
          return translate_analyze(schema, s.name, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Attach>) {
          return translate_attach(schema, s, extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Begin>) {
          return translate_begin(s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Commit>) {
          return translate_commit(std::move(b));
        } else if constexpr (std::is_same_v<T, S::CreateIndex>) {
          return translate_create_index(schema, s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::CreateTable>) {
          return translate_create_table(schema, std::move(s), extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::CreateTrigger>>) {
          return translate_create_trigger(schema, std::move(s), std::move(b));
        } else if constexpr (std::is_same_v<T, S::CreateView>) {
          return translate_create_view(schema, std::move(s), std::move(b));
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::CreateVirtualTable>>) {
          return translate_create_virtual_table(schema, *s, extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::Delete>>) {
          // The pointee is moved, not the pointer: this translator is handed the statement itself,
          // while ALTER TABLE is handed the unique_ptr.
          return translate_delete(schema, std::move(*s), extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Detach>) {
          return translate_detach(schema, s, extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::DropIndex>) {
          // No lookup happens here. The if_exists flag travels with the name, so the case of a
          // missing index is left to the translator.
          return translate_drop_index(schema, s.idx_name, s.if_exists, std::move(b));
        } else if constexpr (std::is_same_v<T, S::DropTable>) {
          return translate_drop_table(schema, s.tbl_name, s.if_exists, std::move(b));
        } else if constexpr (std::is_same_v<T, S::DropTrigger>) {
          return translate_drop_trigger(schema, s.trigger_name, s.if_exists, std::move(b));
        } else if constexpr (std::is_same_v<T, S::DropView>) {
          return translate_drop_view(schema, s.view_name, s.if_exists, std::move(b));
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::Insert>>) {
          return translate_insert(schema, std::move(*s), extensions, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Pragma>) {
          // An error value, since a user's statement can lead here; the builder is simply dropped.
          return Err{EngineError::parse("PRAGMA statement cannot be evaluated in a nested context")};
        } else if constexpr (std::is_same_v<T, S::Reindex>) {
          return Err{EngineError::parse("REINDEX not supported yet")};
        } else if constexpr (std::is_same_v<T, S::Release>) {
          return translate_release(s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Rollback>) {
          return translate_rollback(s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Savepoint>) {
          return translate_savepoint(s, std::move(b));
        } else if constexpr (std::is_same_v<T, S::Select>) {
          // Thrown rather than returned: a SELECT here means that a caller broke the precondition,
          // not that the user's SQL is wrong.
          throw meridra::common::InvariantError("SELECT reaches the statement arms");
        } else if constexpr (std::is_same_v<T, std::unique_ptr<S::Update>>) {
          return translate_update(schema, std::move(*s), extensions, std::move(b));
        } else {
          // Whatever kind no branch above took must be VACUUM. A kind newly added to the variant
          // fails to compile here until it gets an arm of its own.
          static_assert(std::is_same_v<T, S::Vacuum>);
          return Err{EngineError::parse("VACUUM not supported yet")};
        }
      },
      statement.v);
}

}  // namespace quorl::core
