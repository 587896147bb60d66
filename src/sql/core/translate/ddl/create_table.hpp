// CREATE TABLE: the program that creates the table's b-tree and those of its automatic indexes, writes
// their sqlite_schema rows and has the connection load them. The stored text is the statement as written
// (without its database prefix); the schema loader reads the table's definition back from it, so it is
// checked here with the loader's own reader before anything is emitted.
#pragma once

#include <cstddef>

#include "sql/core/schema/schema.hpp"
#include "sql/core/translate/extension_lookup.hpp"
#include "sql/core/vdbe/builder.hpp"
#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

EngineResult<vdbe::ProgramBuilder> translate_create_table(const Schema& schema,
                                                          parser::ParsedStatement::CreateTable stmt,
                                                          const ExtensionLookup* extensions, vdbe::ProgramBuilder b);

// The table `sql` declares, read as the schema loader will read it: the reader's error when the loader
// could not, the refusal of a generated column (see below), and of AUTOINCREMENT anywhere but on an
// INTEGER PRIMARY KEY of a rowid table ("AUTOINCREMENT is only allowed on an INTEGER PRIMARY KEY",
// "AUTOINCREMENT not allowed on WITHOUT ROWID tables").
EngineResult<BTreeTable> read_new_table_definition(std::string_view sql);

// The number of automatic-index rows CREATE TABLE writes for the table: the count the schema loader pairs
// those rows with (none for a WITHOUT ROWID table).
std::size_t automatic_index_count(const BTreeTable& table);

// Generated columns are not computed by the writes here (a generated value would be stored as given, or
// as NULL): a table or column that declares one is refused when it is created.
EngineStatus refuse_generated_column(std::string_view table_name, const Column& column);

}  // namespace quorl::core
