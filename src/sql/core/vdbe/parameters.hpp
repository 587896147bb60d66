// Parameters: the bound-parameter record of a program. Translation registers every parameter expression
// it meets ("?", "?NNN", ":name", "@name", "$name", "#name", and the planner's "__param_N") and gets the
// index under which the statement binds its value and the Variable instruction reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sql/core/error.hpp"

namespace quorl::core::vdbe {

struct Parameter {
  enum class Kind : std::uint8_t { Named, Anonymous, Indexed };
  Kind kind = Kind::Anonymous;
  std::string name;  // Named only: the name as written, prefix character included
  std::size_t index = 0;
  bool operator==(const Parameter&) const = default;
};

struct Parameters {
  std::vector<Parameter> list;  // one entry per registration, in order
  std::size_t next_index = 1;

  // Registers one parameter expression (its text as the lexer delivered it) and returns its index:
  // anonymous "?" takes the next index, a name keeps the index of its first appearance, "?N" is N, and
  // "__param_N" is N. A "?N" whose N is 0 or past 32766 fails with ParseError "variable number must be
  // between ?1 and ?32766"; an unreadable number with InternalError "failed to parse parameter index '{}': {}".
  EngineResult<std::size_t> push(std::string_view name);
  // The index of the Named entry with exactly that name, 0 when there is none.
  std::size_t index_of(std::string_view name) const noexcept;
  // The largest index in use (0 without parameters).
  std::size_t count() const noexcept;
  // Removes consecutive entries with the same index (done once when the program is built).
  void dedup_consecutive();
};

}  // namespace quorl::core::vdbe
