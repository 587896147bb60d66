// Options of a longer hunt, read from the environment once: steer the generators away from faults
// already known, so that a hunt can find others. The fixed seeds of the CI run set none of them
// (the small cache is on unless turned off).
//   MERIDRA_SQL_FUZZ_NO_NULLS=1        no NULL written into tables (NULL keys meet the open index faults)
//   MERIDRA_SQL_FUZZ_NO_SUBQUERIES=1   no subqueries in expressions (correlation faults)
//   MERIDRA_SQL_FUZZ_SKIP=<text>       failures whose report contains the text are not reported
//   MERIDRA_SQL_FUZZ_SMALL_CACHE=0     the write cases run with the default page cache only (by default
//                                      half of them run with a cache of 10 to 40 pages, so that
//                                      transactions spill pages to the log)
#pragma once

#include <string>

namespace quorl::metamorphic {

struct HuntOptions {
  bool no_nulls = false;
  bool no_subqueries = false;
  bool small_cache = true;
  std::string skip;
};

const HuntOptions& hunt_options();

}  // namespace quorl::metamorphic
