// Plan display of one FROM-list entry ("t", "JOIN t", "OUTER JOIN t"). The query plan is seen through
// JoinedTablesView, the little plan display needs of it, so that this helper does not depend on the
// planner's types. Thread-safety: pure function of its arguments.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorl::core {

// The FROM entries of a query plan, as plan display sees them.
class JoinedTablesView {
 public:
  virtual ~JoinedTablesView() = default;
  virtual std::size_t joined_table_count() const = 0;
  // The entry's identifier as written (its alias, or the table's name).
  virtual std::string_view joined_table_identifier(std::size_t entry) const = 0;
  // Whether the entry joins as the right side of an outer join.
  virtual bool joined_table_is_outer(std::size_t entry) const = 0;
  // The SQL text of the entry's table reference: the table's name, or a FROM-clause subquery's plan text.
  virtual std::string table_reference_sql_text(std::size_t entry) const = 0;
  // The names the plan carries; an entry whose identifier is one of them is shown by that identifier.
  virtual std::span<const std::string> name_list() const = 0;
};

// The display text of entry `entry` shown at `position` of the join order: the identifier when it is
// in the plan's name list (both compared normalised), else the table reference's text; after the
// first position written "JOIN {}" or "OUTER JOIN {}". None when the entry does not exist.
std::optional<std::string> joined_table_display_text(const JoinedTablesView& plan, std::size_t entry,
                                                     std::size_t position);

}  // namespace quorl::core
