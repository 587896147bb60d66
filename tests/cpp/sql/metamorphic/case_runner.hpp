// Running a relation over seeds: each seed makes one schema with its rows and a number of cases of the
// relation on it. A failing case is shrunk (setup statements and inserted rows dropped, expressions
// replaced by their parts or by plain literals) while it keeps failing the same way, and reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query_case.hpp"
#include "relation.hpp"

namespace quorl::metamorphic {

// Runs one case on a fresh database.
Verdict run_case(const Relation& relation, const QueryCase& c);
// A smaller case that still fails the same way (an engine fault, or the relation not holding).
QueryCase shrink(const Relation& relation, QueryCase c);

struct SeedFailure {
  std::uint64_t seed;
  int case_index;
  std::string detail;  // the shrunk case's failure
};

// `cases` cases of the relation on the database of `seed`. Stops at the first failure (shrunk).
std::vector<SeedFailure> run_seed(const Relation& relation, std::uint64_t seed, int cases);

}  // namespace quorl::metamorphic
