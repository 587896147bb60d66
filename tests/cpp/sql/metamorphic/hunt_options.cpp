#include "hunt_options.hpp"

#include <cstdlib>

namespace quorl::metamorphic {

const HuntOptions& hunt_options() {
  static const HuntOptions options = [] {
    auto flag = [](const char* name) {
      const char* v = std::getenv(name);
      return v && *v && *v != '0';
    };
    HuntOptions o;
    o.no_nulls = flag("MERIDRA_SQL_FUZZ_NO_NULLS");
    o.no_subqueries = flag("MERIDRA_SQL_FUZZ_NO_SUBQUERIES");
    // On unless set to 0: the CI run covers transactions that spill pages from a small cache.
    const char* small = std::getenv("MERIDRA_SQL_FUZZ_SMALL_CACHE");
    o.small_cache = !(small && *small == '0');
    if (const char* v = std::getenv("MERIDRA_SQL_FUZZ_SKIP")) o.skip = v;
    return o;
  }();
  return options;
}

}  // namespace quorl::metamorphic
