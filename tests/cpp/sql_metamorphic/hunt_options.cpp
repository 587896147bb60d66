/*
 * Reads the fuzzing switches from the environment on the first call and returns that same set for
 * the rest of the process.
 */
#include "hunt_options.hpp"

#include <cstdlib>

namespace quorl::metamorphic {

const HuntOptions& hunt_options() {
  static const HuntOptions options = [] {
    auto flag = [](const char* name) {
      const char* v = std::getenv(name);
      // Only the first character counts, so "0" and "01" both mean off.
      return v && *v && *v != '0';
    };
    HuntOptions o;
    o.no_nulls = flag("MERIDRA_SQL_FUZZ_NO_NULLS");
    o.no_subqueries = flag("MERIDRA_SQL_FUZZ_NO_SUBQUERIES");
    o.small_cache = flag("MERIDRA_SQL_FUZZ_SMALL_CACHE");
    if (const char* v = std::getenv("MERIDRA_SQL_FUZZ_SKIP")) o.skip = v;
    return o;
  }();
  return options;
}

}  // namespace quorl::metamorphic
