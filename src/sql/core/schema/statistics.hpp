// Statistics read from sqlite_stat1: per table the largest row count seen, per index the numbers of its
// stat text after the first. The loader keys them by the tbl and idx texts with ASCII letters folded, as
// the schema keys the names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorl::core {

struct TableStatistics {
  std::int64_t row_count = 0;
  std::unordered_map<std::string, std::vector<std::int64_t>> index_stats;
};

using StatisticsMap = std::unordered_map<std::string, TableStatistics>;

// Reads one sqlite_stat1 row into the map. A stat text whose first piece is not a 64-bit integer leaves
// the map untouched (no entry is created); the index list stops at the first piece that is not one.
void parse_stat1_row(StatisticsMap& map, std::string_view tbl, std::optional<std::string_view> idx,
                     std::string_view stat);

// The numbers stored for (table, index), both matched byte for byte; null when either is missing.
const std::vector<std::int64_t>* stat1_lookup(const StatisticsMap& map, std::string_view table,
                                              std::string_view index);

}  // namespace quorl::core
