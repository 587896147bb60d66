// The geometry and ordering rules of the operation factory: candidate order (ballpark last, after the
// fallbacks, known and smaller accuracy first, then the nearer to current of superseded records, those
// superseded elsewhere after the others, then whether the candidate's area contains the area of interest,
// then the records' names), the areas of candidates and CRS pairs, and
// the choice of the candidate that covers a CRS pair's area.
// Pure functions; the lookup, when given, is used from the calling thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/database_lookup.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/factory/hub_legs.hpp"

namespace meridra::crs {

enum class Ordering { Less, Equal, Greater };

Ordering compare_candidates(const CandidateOperation& a, const CandidateOperation& b,
                            const OperationOptions& options, crs::DatabaseLookup* lookup);
// A stable sort by compare_candidates. NaN accuracies are treated as unknown for the accuracy key only
// where comparing them would break the ordering's transitivity (see the .cpp).
void sort_candidates(std::vector<CandidateOperation>& list, const OperationOptions& options,
                     crs::DatabaseLookup* lookup);
// The same, candidates the comparator holds equal then ordered by the names of the records they are made
// of (named_before): the searches of a pair one way and the other list such candidates alike, so that a
// transformer and the one the other way choose the same candidate for a point.
void sort_candidates_either_way(std::vector<CandidateOperation>& list, const OperationOptions& options,
                                crs::DatabaseLookup* lookup);
// The order sort_candidates_either_way would put candidates made of these records alone in, as indices into
// the list: the ranking of a datum's records to WGS 84 that its own search makes, for the sides of the
// routes through WGS 84.
std::vector<std::size_t> order_either_way(const std::vector<HubLegRecord>& list, const OperationOptions& options,
                                          crs::DatabaseLookup* lookup);
// Whether the candidate named `a` comes before the one named `b` where they rank alike: the names of the
// records each is made of, whichever way each runs and whatever route joins them, in name order, compared
// as lists. The one order of tied candidates, which every part of the search that keeps one of two alike
// follows (a transformer takes the first of those that rank alike for a point).
bool named_before(const std::string& a, const std::string& b);

// Names the choice per point reads: an operation "- offshore" never displaces another chosen for a point, and
// the few whose published extent understates where they are the right choice keep their place against a
// smaller extent.
bool offshore_name(const std::string& name);
bool preferred_name(const std::string& name);

std::optional<GeoBox> candidate_box(const CandidateOperation& candidate, crs::DatabaseLookup* lookup);
std::optional<GeoBox> candidate_box(const HubLegRecord& record, crs::DatabaseLookup* lookup);
// Whether the candidate's own area is the empty box: the common part of its parts' areas, which do not
// meet. Such a candidate holds no point, so it is never the one chosen for a point, and it must not be the
// one run where none is (it led the list of a compound pair by its accuracy, ahead of those that hold
// points, and ran for every point outside them).
bool holds_no_point(const CandidateOperation& candidate);
bool area_of_use_score(const CandidateOperation& candidate, const OperationOptions& options,
                       crs::DatabaseLookup* lookup);

// The smaller of the two CRSs' areas; a projected CRS known to the lookup by its base's code counts with the
// area of that base, whose operations it takes.
std::optional<GeoBox> pair_area_of_use(const crs::Crs& source, const crs::Crs& target,
                                       crs::DatabaseLookup* lookup = nullptr);
std::optional<std::size_t> select_by_area(const std::vector<CandidateOperation>& candidates,
                                          const crs::Crs& source, const crs::Crs& target,
                                          crs::DatabaseLookup* lookup);
// The common part of two database extents; crossing boxes are intersected piecewise.
std::optional<crs::Usage> extent_intersection(const std::optional<std::string>& first,
                                              const std::optional<std::string>& second, crs::DatabaseLookup& lookup);
// The same for two boxes, either of which may be unknown (the other then stands alone).
std::optional<crs::Usage> box_intersection(const std::optional<GeoBox>& a, const std::optional<GeoBox>& b);

}  // namespace meridra::crs
