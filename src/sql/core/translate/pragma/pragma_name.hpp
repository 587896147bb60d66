// The seventeen PRAGMA names and what each allows: a query form, a set form, a database other than main.
// Thread-safety: no state of its own; safe on any thread for arguments no other thread changes.
#pragma once

#include <optional>
#include <string_view>

#include "sql/parser/ast/statement.hpp"

namespace quorl::core {

using parser::PragmaName;

inline constexpr std::size_t kPragmaCount = 17;

// The pragma whose name is exactly `text` (letter case and quotes count), none otherwise.
std::optional<PragmaName> parse_pragma_name(std::string_view text);

// application_id, page_count, schema_version and user_version read or write a database's own header and
// may name any database, as may database_list (the connection's list, whichever database is named),
// integrity_check (that database's trees and indexes) and the listings of an object (that database's
// object); every other pragma acts on the main database only.
bool pragma_allows_any_database(PragmaName pragma);

// foreign_key_list, index_info, index_list and table_info take an object's name as their value.
bool pragma_takes_object_name(PragmaName pragma);

}  // namespace quorl::core
