#include "sql/core/vdbe/parameters.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace quorl::core::vdbe {

using meridra::common::Err;

namespace {

constexpr std::string_view kPlannerPrefix = "__param_";

// A positive decimal index, or the reason it is none (the texts of an integer parser's failures).
EngineResult<std::size_t> parse_index(std::string_view digits, std::string_view shown) {
  auto fail = [&](const char* why) {
    return Err{EngineError::internal("failed to parse parameter index '" + std::string(shown) + "': " + why)};
  };
  if (digits.empty()) return fail("cannot parse integer from empty string");
  std::size_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fail("invalid digit found in string");
  }
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) return fail("number too large to fit in target type");
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return fail("invalid digit found in string");
  if (value == 0) return fail("number would be zero for non-zero type");
  return value;
}

// A numbered parameter ?NNN the statement's writer gave names one of the variables 1 to 32766 (the
// dialect's limit on a statement's variables): ?0 or a larger number is the writer's error.
EngineStatus check_variable_number(std::string_view digits) {
  constexpr std::size_t kMaxVariableNumber = 32766;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return meridra::common::Unit{};
  }
  // Leading zeros count for nothing (?007 is ?7); more than five digits are past the limit anyway.
  const std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  std::size_t value = 0;
  if (significant.size() <= 5) std::from_chars(significant.data(), significant.data() + significant.size(), value);
  if (value == 0 || value > kMaxVariableNumber) {
    return Err{EngineError::parse("variable number must be between ?1 and ?" + std::to_string(kMaxVariableNumber))};
  }
  return meridra::common::Unit{};
}

std::size_t after(std::size_t index) {
  return index == std::numeric_limits<std::size_t>::max() ? index : index + 1;
}

}  // namespace

EngineResult<std::size_t> Parameters::push(std::string_view name) {
  if (name.empty()) {
    const std::size_t index = next_index;
    next_index = after(index);
    list.push_back({Parameter::Kind::Anonymous, {}, index});
    return index;
  }
  if (name.size() >= kPlannerPrefix.size() && name.substr(0, kPlannerPrefix.size()) == kPlannerPrefix) {
    next_index = after(next_index);
    const std::string_view suffix = name.substr(kPlannerPrefix.size());
    MERIDRA_TRY(std::size_t index, parse_index(suffix, suffix));
    list.push_back({Parameter::Kind::Anonymous, {}, index});
    return index;
  }
  if (name.front() == '#' || name.front() == '$' || name.front() == ':' || name.front() == '@') {
    for (const Parameter& p : list) {
      if (p.kind == Parameter::Kind::Named && p.name == name) {
        // `p` lives in the list that the push below may reallocate: the index is taken first.
        const std::size_t index = p.index;
        list.push_back({Parameter::Kind::Named, std::string(name), index});
        return index;
      }
    }
    const std::size_t index = next_index;
    next_index = after(index);
    list.push_back({Parameter::Kind::Named, std::string(name), index});
    return index;
  }
  MERIDRA_CHECK(check_variable_number(name));
  MERIDRA_TRY(std::size_t index, parse_index(name, name));
  // Numbers are taken in the order of the text: "?1" then "?" are 1 and 2, so the next free index is
  // always past every number seen.
  if (next_index <= index) next_index = after(index);
  list.push_back({Parameter::Kind::Indexed, {}, index});
  return index;
}

std::size_t Parameters::index_of(std::string_view name) const noexcept {
  for (const Parameter& p : list) {
    if (p.kind == Parameter::Kind::Named && p.name == name) return p.index;
  }
  return 0;
}

std::size_t Parameters::count() const noexcept {
  std::size_t n = 0;
  for (const Parameter& p : list) n = std::max(n, p.index);
  return n;
}

void Parameters::dedup_consecutive() {
  list.erase(std::unique(list.begin(), list.end(),
                         [](const Parameter& a, const Parameter& b) { return a.index == b.index; }),
             list.end());
}

}  // namespace quorl::core::vdbe
