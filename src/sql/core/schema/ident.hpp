// Identifier helpers: SQL names arrive as written (quotes and case included); these turn them into the
// canonical names that key every schema map, and compare them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/parser/ast/select.hpp"

namespace quorl::core {

// The name as dequote_identifier gives it, ASCII letters lowered: the dialect folds only ASCII case,
// and "a""b", [a"b] and `a"b` all name a"b.
std::string normalize_ident(std::string_view name);

// The key of a name that is already unquoted (a stored row's name, a dequoted declaration): ASCII
// letters lowered, nothing else changed.
std::string unquoted_name_key(std::string_view unquoted);

// The name without its enclosing quotes, case kept; doubled backquotes or double quotes inside are
// undoubled (bracketed names are returned as they are inside).
std::string dequote_identifier(std::string_view name);

// Each side dequoted (dequote_identifier), then equal ignoring ASCII case.
bool identifiers_equal(std::string_view left, std::string_view right) noexcept;

// The name with one enclosing quote pair removed, nothing else changed (a slice of the argument).
std::string_view strip_identifier_quotes(std::string_view name) noexcept;

// Whether a normalised name is one of the three names of a table's rowid (rowid, oid, _rowid_, any ASCII
// case). A column declared with such a name hides that name of the rowid.
bool is_rowid_name(std::string_view normalized) noexcept;

// normalize_ident of every column name of a list of indexed column references (foreign-key and view
// column lists), in order.
std::vector<std::string> collect_unquoted_names(const std::vector<parser::IndexedColumn>& columns);
// normalize_ident of every name of a plain name list (INSERT column lists), in order.
std::vector<std::string> collect_unquoted_name_list(const std::vector<parser::Name>& names);

}  // namespace quorl::core
