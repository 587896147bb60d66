#include "sql/core/translate/pragma/translate_pragma.hpp"

#include "sql/core/schema/ident.hpp"
#include "sql/core/translate/pragma/pragma_bodies.hpp"
#include "sql/core/types/ascii.hpp"

namespace quorl::core {

using meridra::common::Err;
namespace insn = vdbe::insn;

EngineResult<vdbe::ProgramBuilder> translate_pragma(const Schema& schema, const parser::ParsedStatement::Pragma& stmt,
                                                    const ExtensionLookup* extensions, vdbe::ProgramBuilder b) {
  b.reserve(20);
  const std::string& name = stmt.name.name.text;
  if (equals_ignore_ascii_case(name, "pragma_list")) {
    for (std::size_t i = 0; i < kPragmaCount; ++i) {
      const std::size_t r = b.alloc_register();
      b.emit_insn(insn::String8{.value = parser::pragma_name_text(static_cast<PragmaName>(i)), .dest = r});
      b.emit_insn(insn::ResultRow{.start_reg = r, .count = 1});
    }
    b.add_pragma_result_column("pragma_list");
    b.epilogue(vdbe::TransactionMode::None);
    return b;
  }
  const std::optional<PragmaName> pragma = parse_pragma_name(name);
  if (!pragma) return Err{EngineError::parse("Not a valid pragma name")};
  std::optional<std::string_view> db_name;
  if (stmt.name.db_name) db_name = stmt.name.db_name->text;
  MERIDRA_TRY(std::size_t db, b.resolve_ddl_database_id(db_name, false));
  // The message reads db_name, so this relies on an unqualified name resolving to database 0.
  if (db != 0 && !pragma_allows_any_database(*pragma)) {
    return Err{EngineError::parse("PRAGMA " + stmt.name.db_name->text + "." + name +
                                  " is not supported: this pragma applies to the main database only")};
  }
  std::optional<std::string> qualifier;
  // Left empty when the statement names no database, which the listings take as any database,
  // whereas an explicit main restricts them to main.
  if (db_name) qualifier = db == 0 ? std::string("main") : db == 1 ? std::string("temp") : normalize_ident(*db_name);
  const PragmaTarget target{schema, extensions, db, std::move(qualifier)};
  vdbe::TransactionMode mode = vdbe::TransactionMode::Read;
  if (!stmt.body) {
    MERIDRA_CHECK(emit_pragma(b, *pragma, nullptr, target));
  } else if (pragma_takes_object_name(*pragma)) {
    // The value says what to list and changes nothing, so the transaction stays a read, in both
    // table_info(t) and table_info = t.
    MERIDRA_CHECK(emit_pragma(b, *pragma, &stmt.body->value, target));
  } else if (*pragma == PragmaName::IntegrityCheck) {
    // integrity_check(N) bounds the number of problems reported; all of them are reported here.
    MERIDRA_CHECK(emit_pragma(b, *pragma, nullptr, target));
  } else {
    MERIDRA_CHECK(update_pragma(b, *pragma, stmt.body->value, target));
    mode = vdbe::TransactionMode::Write;
  }
  // A checkpoint begins no transaction: it copies what every snapshot of every connection allows, and a
  // write lock it held would refuse the writers it must never stop.
  if (*pragma == PragmaName::WalCheckpoint) mode = vdbe::TransactionMode::None;
  b.epilogue(mode);
  return b;
}

}  // namespace quorl::core
