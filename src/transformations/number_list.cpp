/*
 * Parses comma-separated text into numbers; the exact and pair readers build on the same splitter
 * and add a check of the count.
 */
#include "transformations/number_list.hpp"

#include "common/numbers.hpp"
#include "common/unicode.hpp"

namespace meridra::transformations {

std::optional<std::vector<double>> parse_number_list(std::string_view text) {
  std::vector<double> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // "1,2," gives the pieces "1", "2" and "", and the empty last one fails the list.
    const std::optional<double> v = common::parse_double_in_range(common::trim_unicode_whitespace(piece));
    if (!v) return std::nullopt;
    out.push_back(*v);
    // Tested after the piece is read, since the text behind the last comma still counts.
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

engine::OpResult<std::vector<double>> parse_number_list_exact(std::string_view text, std::size_t count) {
  std::optional<std::vector<double>> list = parse_number_list(text);
  if (!list || list->size() != count) return engine::illegal_value();
  return std::move(*list);
}

engine::OpResult<std::array<double, 2>> parse_number_pair(std::string_view text) {
  // The count check has passed here, so both indexes exist.
  MERIDRA_TRY(std::vector<double> list, parse_number_list_exact(text, 2));
  return std::array<double, 2>{list[0], list[1]};
}

}  // namespace meridra::transformations
