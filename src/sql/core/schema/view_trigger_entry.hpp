// The CREATE VIEW and CREATE TRIGGER texts of sqlite_schema rows turned into View and Trigger objects;
// build_trigger_object is shared with CREATE TRIGGER itself, so a created trigger equals a loaded one.
#pragma once

#include <string_view>

#include "sql/core/error.hpp"
#include "sql/core/schema/trigger.hpp"
#include "sql/core/schema/view.hpp"

namespace quorl::core {

// `name` is the row's name, used in the error text only.
EngineResult<View> parse_create_view_entry(std::string_view sql, std::string_view name);
EngineResult<Trigger> parse_create_trigger_entry(std::string_view sql);

// The trigger of a parsed CREATE TRIGGER; its WHEN expression and body move into the trigger.
Trigger build_trigger_object(parser::ParsedStatement::CreateTrigger&& statement, std::string_view sql);

}  // namespace quorl::core
