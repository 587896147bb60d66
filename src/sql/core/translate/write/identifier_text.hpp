// Names written into SQL text that the engine stores or parses again (index definitions, generated
// statements): a name that reads as one plain identifier is written as it is, any other (a keyword,
// spaces, punctuation, a leading digit, an empty name) between double quotes with inner double quotes
// doubled, so that no name can change what the text says.
#pragma once

#include <string>
#include <string_view>

namespace quorl::core {

std::string sql_identifier(std::string_view name);

}  // namespace quorl::core
