// Trigger: a schema trigger with its event, time, WHEN clause and body, built the same way at CREATE
// TRIGGER time and when loaded from sqlite_schema.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/core/schema/syntax_refs.hpp"

namespace quorl::core {

struct TriggerEvent {
  enum class Kind : std::uint8_t { Insert, Delete, Update };
  Kind kind = Kind::Insert;
  std::optional<std::vector<std::string>> update_columns;  // UPDATE OF: normalised names; absent otherwise
};

enum class TriggerTime : std::uint8_t { Before = 0, After = 1, InsteadOf = 2 };

struct Trigger {
  std::string name;        // normalised
  std::string table_name;  // normalised
  // The ON clause's database qualifier, normalised, when it has one. Only a TEMP trigger reads it: its
  // table may be in another database.
  std::optional<std::string> table_database;
  TriggerCommandsRef commands;
  std::string sql;
  TriggerEvent event;
  ExprRef when_clause;  // null when the trigger has no WHEN
  TriggerTime time = TriggerTime::Before;
};

}  // namespace quorl::core
