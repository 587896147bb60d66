// The translate entry: the one door from a parsed statement to a runnable Program. It creates the
// bytecode builder, emits the program's first instruction (Init), records the schema version the program
// was compiled against, numbers the statement's parameters, hands the statement to the statement
// dispatcher (one arm per statement kind, each going to its translator), and builds the Program from the
// filled builder.
// Thread-safety, said once here for every header under translate/ (a header adds only what differs for it):
// nothing under translate/ keeps state between calls. A translation runs on one thread, one at a time; the
// builder, plan, context and syntax tree it is handed, and the values it makes, belong to it, and the schema
// (with the schema objects those values point to) is only read. A function is therefore safe on any thread
// for arguments no other thread changes. This entry also uses the connection and its registry on the calling
// thread alone.
#pragma once

#include <cstdint>
#include <memory>

#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/program.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

// How a statement is translated: plainly, or for the EXPLAIN listing (the builder keeps instruction
// comments and the program is marked `explain`, so that a statement lists it rather than runs it). The
// connection's prepare path chooses it from the command.
enum class TranslationMode : std::uint8_t { Normal = 0, Explain = 1 };

struct TranslateInputs {
  std::shared_ptr<const Schema> schema;             // names resolve against it; kept by the program
  std::shared_ptr<vdbe::ConnectionState> connection;  // given to the builder and the program (may be null)
  const ExtensionLookup* extensions = nullptr;       // the connection's extension registry (may be null)
  std::uint32_t schema_cookie = 0;                  // the database header's schema cookie, read by the caller
  TranslationMode mode = TranslationMode::Normal;
};

EngineResult<vdbe::Program> translate(parser::ParsedStatement statement, const TranslateInputs& inputs);

// Whether a program of this statement kind counts the rows it changes (DELETE, INSERT, UPDATE): its count
// becomes what changes() reads. Other statements leave changes() alone.
bool counts_changes(const parser::ParsedStatement& statement);

// Whether the statement changes the schema (CREATE, DROP, ALTER TABLE, ANALYZE): its program runs under
// the statement savepoint from its start to its end, so that it changes nothing when it fails at any
// point, inside a transaction as well, and the connection's schema follows what the rollback took back.
bool changes_schema(const parser::ParsedStatement& statement);

// The b-tree whose rows the statement's count counts, and how (see vdbe::ChangeTarget).
std::optional<vdbe::ChangeTarget> change_target(const parser::ParsedStatement& statement, const Schema& schema);

}  // namespace quorl::core
