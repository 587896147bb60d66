/*
 * Writes one FROM entry for plan display, reading the plan only through the JoinedTablesView
 * interface.
 */
#include "sql/core/schema/joined_table_display.hpp"

#include <algorithm>

#include "sql/core/schema/ident.hpp"

namespace quorl::core {

std::optional<std::string> joined_table_display_text(const JoinedTablesView& plan, std::size_t entry,
                                                     std::size_t position) {
  if (entry >= plan.joined_table_count()) return std::nullopt;
  const std::string_view identifier = plan.joined_table_identifier(entry);
  const std::string key = normalize_ident(identifier);
  const auto names = plan.name_list();
  const bool named =
      std::any_of(names.begin(), names.end(), [&](const std::string& n) { return normalize_ident(n) == key; });
  std::string text = named ? std::string(identifier) : plan.table_reference_sql_text(entry);
  // The prefix goes by the place in the join order, not by the entry's number: an entry shown
  // first gets no JOIN, even when it is an outer one.
  if (position == 0) return text;
  return std::string(plan.joined_table_is_outer(entry) ? "OUTER " : "") + "JOIN " + text;
}

}  // namespace quorl::core
