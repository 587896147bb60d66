// The records of the join-order search: how one table is read at one place of a plan (AccessChoice), a
// left-deep plan of a set of tables (JoinN), and the order the rows must come out in (RequiredOrder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sql/core/translate/optimizer/constraints.hpp"

namespace quorl::core {

struct AccessChoice {
  std::vector<ConstraintRef> refs;  // empty for a scan
  double cost = 0;
  std::shared_ptr<Index> index;      // null for a scan or the rowid
  IterationDirection iter_dir = IterationDirection::Forwards;
  double visited = 0;  // the estimated rows the read visits, before `cost` rounds them
};

struct JoinN {
  std::vector<std::pair<std::size_t, std::size_t>> members;  // (FROM position, access-choice position)
  std::uint64_t output_rows = 0;
  double cost = 0;
  double visited = 0;  // the rows its reads visit, before their costs round them: what breaks a tie
};

struct OrderColumn {
  TableReferenceId table_id;
  std::size_t column = 0;
  SortDirection direction = SortDirection::Asc;
  bool rowid = false;  // the table's rowid (of a table without an alias column for it); `column` unused
};

enum class RequiredOrderSource : std::uint8_t { FromGroupBy, FromOrderBy, FromGroupByAndOrderBy };

struct RequiredOrder {
  std::vector<OrderColumn> columns;
  RequiredOrderSource source = RequiredOrderSource::FromOrderBy;
};

}  // namespace quorl::core
