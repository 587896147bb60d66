// Broken internal invariants. These are the only exceptions in the code base: they are thrown where an
// invariant is found broken and caught at the statement boundary (SQL engine) and at the Python boundary
// (module), so a bug becomes a catchable error instead of ending the process.
#pragma once

#include <stdexcept>
#include <string>

namespace meridra::common {

class InvariantError : public std::logic_error {
 public:
  explicit InvariantError(const std::string& what) : std::logic_error(what) {}
};

[[noreturn]] void invariant_failed(const char* text, const char* file, int line);

}  // namespace meridra::common

// MERIDRA_INVARIANT(cond, "what must hold"): throws InvariantError naming the broken invariant.
#define MERIDRA_INVARIANT(cond, text)                                          \
  do {                                                                         \
    if (!(cond)) ::meridra::common::invariant_failed((text), __FILE__, __LINE__); \
  } while (0)
