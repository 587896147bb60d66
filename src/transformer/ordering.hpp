// The geometry and ordering rules of the operation factory: candidate order (ballpark last, known and
// smaller accuracy first, then whether the candidate's area contains the area of interest), box tests on
// boxes that may cross the antimeridian, and the choice of the candidate that covers a CRS pair's area.
// Pure functions; the lookup, when given, is used from the calling thread only.
#pragma once

#include <optional>
#include <vector>

#include "crs/crs.hpp"
#include "db/database_lookup.hpp"
#include "transformer/candidate.hpp"

namespace meridra::transformer {

enum class Ordering { Less, Equal, Greater };

Ordering compare_candidates(const CandidateOperation& a, const CandidateOperation& b,
                            const OperationOptions& options, db::DatabaseLookup* lookup);
// A stable sort by compare_candidates. NaN accuracies are treated as unknown for the accuracy key only
// where comparing them would break the ordering's transitivity (see the .cpp).
void sort_candidates(std::vector<CandidateOperation>& list, const OperationOptions& options,
                     db::DatabaseLookup* lookup);

std::optional<Box> candidate_box(const CandidateOperation& candidate, db::DatabaseLookup* lookup);
bool area_of_use_score(const CandidateOperation& candidate, const OperationOptions& options,
                       db::DatabaseLookup* lookup);
bool box_contains(const Box& outer, const Box& inner) noexcept;
bool boxes_overlap(const Box& candidate, const Box& area) noexcept;
double box_area(const Box& box) noexcept;

std::optional<Box> pair_area_of_use(const crs::Crs& source, const crs::Crs& target);
std::optional<std::size_t> select_by_area(const std::vector<CandidateOperation>& candidates,
                                          const crs::Crs& source, const crs::Crs& target,
                                          db::DatabaseLookup* lookup);
// The common part of two database extents; crossing boxes are intersected piecewise.
std::optional<crs::Usage> extent_intersection(const std::optional<std::string>& first,
                                              const std::optional<std::string>& second, db::DatabaseLookup& lookup);

}  // namespace meridra::transformer
