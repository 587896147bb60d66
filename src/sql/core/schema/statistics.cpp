/*
 * Turns the stat text of sqlite_stat1 rows into numbers kept by table and index, and finds them
 * again. Rows for one table merge: the row count only grows, while an index's list is replaced by
 * the latest row. A lookup returns a pointer into the map, so a later row for the same index
 * changes what it points to.
 */
#include "sql/core/schema/statistics.hpp"

#include <algorithm>

#include "common/numbers.hpp"
#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace quorl::core {

namespace {

// Splits at runs of Unicode white space.
std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> pieces;
  // npos means that no piece is open. For " 10 2" a piece opens at 1 and closes at 3 as "10"; the
  // "2" opened at 4 is still open at the end and is added after the loop. Invalid bytes count as
  // part of a piece.
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size();) {
    const meridra::common::DecodedChar d = meridra::common::decode_utf8(text, i);
    const bool space = d.valid && meridra::common::is_unicode_whitespace(d.code_point);
    if (space && start != std::string_view::npos) {
      pieces.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i += d.length;
  }
  if (start != std::string_view::npos) pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

void parse_stat1_row(StatisticsMap& map, std::string_view tbl, std::optional<std::string_view> idx,
                     std::string_view stat) {
  const std::vector<std::string_view> pieces = split_whitespace(stat);
  if (pieces.empty()) return;
  const std::optional<std::int64_t> rows = meridra::common::parse_int64(pieces[0]);
  if (!rows) return;
  std::vector<std::int64_t> numbers;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const std::optional<std::int64_t> n = meridra::common::parse_int64(pieces[i]);
    // "100 10 x 5" gives the row count 100 and the list {10}.
    if (!n) break;
    numbers.push_back(*n);
  }
  TableStatistics& entry = map[std::string(tbl)];
  // Counts of 100 and then 80 leave 100; a negative count leaves the initial 0.
  entry.row_count = std::max(entry.row_count, *rows);
  if (idx) entry.index_stats[std::string(*idx)] = std::move(numbers);
}

const std::vector<std::int64_t>* stat1_lookup(const StatisticsMap& map, std::string_view table,
                                              std::string_view index) {
  auto t = map.find(std::string(table));
  if (t == map.end()) return nullptr;
  auto i = t->second.index_stats.find(std::string(index));
  return i == t->second.index_stats.end() ? nullptr : &i->second;
}

}  // namespace quorl::core
