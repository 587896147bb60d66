// DATABASE_VERSION: the process-wide text that sqlite_version() reports, set once, when the first
// database of the process is opened, to the decimal digits of that file's "SQLite version number" header
// field (offset 96). Later opens leave it unchanged. Setting and reading are safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorl::core {

// Sets the text unless it is already set; answers whether this call set it.
bool set_database_version_once(std::string digits);

// The text, or none before the first open.
std::optional<std::string_view> database_version() noexcept;

}  // namespace quorl::core
