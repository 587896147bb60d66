#include "sql/core/translate/write/tables_written.hpp"

#include <algorithm>
#include <set>

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

namespace {

// The name of the table a trigger's body statement writes; none for a SELECT.
std::optional<std::string> written_by(const parser::TriggerCommand& command) {
  return std::visit(
      [](const auto& c) -> std::optional<std::string> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, parser::TriggerCommand::SelectCmd>) {
          return std::nullopt;
        } else {
          return normalize_ident(c->tbl_name.text);
        }
      },
      command.v);
}

// Every database a trigger may be held in: main, temp, and each one a table is recorded in.
std::set<std::uint32_t> databases(const Schema& schema) {
  std::set<std::uint32_t> out{0, 1};
  for (const auto& [key, db] : schema.table_to_database()) out.insert(db);
  return out;
}

// The tables the triggers of `table` write in their bodies, added to `out` where it lacks them.
void add_trigger_writes(const Schema& schema, const std::set<std::uint32_t>& dbs, const std::string& table,
                        std::vector<std::string>& out) {
  for (const std::uint32_t db : dbs) {
    for (const auto& trigger : schema.get_triggers_in_database(db, table)) {
      if (!trigger->commands) continue;
      for (const parser::TriggerCommand& command : *trigger->commands) {
        std::optional<std::string> written = written_by(command);
        if (written && std::find(out.begin(), out.end(), *written) == out.end()) out.push_back(*written);
      }
    }
  }
}

// `out`, with every table the triggers of a table in it write, at any depth, added.
std::vector<std::string> closed_over_triggers(const Schema& schema, std::vector<std::string> out) {
  const std::set<std::uint32_t> dbs = databases(schema);
  for (std::size_t next = 0; next < out.size(); ++next) {
    const std::string table = out[next];  // a copy: `out` grows
    add_trigger_writes(schema, dbs, table, out);
  }
  return out;
}

}  // namespace

std::vector<std::string> tables_a_write_may_change(const Schema& schema, std::string_view target) {
  return closed_over_triggers(schema, {normalize_ident(target), "sqlite_sequence"});
}

std::vector<std::string> tables_its_triggers_may_change(const Schema& schema, std::string_view target) {
  std::vector<std::string> out;
  add_trigger_writes(schema, databases(schema), normalize_ident(target), out);
  if (!out.empty()) out.push_back("sqlite_sequence");
  return closed_over_triggers(schema, std::move(out));
}

}  // namespace quorl::core
