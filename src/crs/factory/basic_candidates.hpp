// Candidates made from the CRS definitions and from single database records: the ballpark hub fallback,
// grid shifts, other transformations, compound pairs with the height passed through, and the geographic /
// geocentric conversions. Every builder compiles its text and yields no candidate when it does not compile.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crs/crs.hpp"
#include "crs/factory/candidate.hpp"
#include "crs/lookup_records.hpp"

namespace meridra::crs {

using crs::CandidateOperation;

std::optional<CandidateOperation> ballpark_hub_candidate(const Crs& source, const Crs& target);
// The same, only prepared: for a caller that sets further steps around it before compiling it.
std::optional<CandidateOperation> prepared_ballpark_hub_candidate(const Crs& source, const Crs& target);
// `inverse`: the record runs from the target CRS to the source CRS.
std::optional<CandidateOperation> grid_shift_candidate(const Crs& source, const Crs& target,
                                                       const crs::DbGridTransformation& record, bool inverse);
std::optional<CandidateOperation> other_transformation_candidate(const Crs& source, const Crs& target,
                                                                 const crs::DbOtherTransformation& record,
                                                                 bool inverse);
// `horizontal` runs between the horizontal parts of the compound pair; the height is saved and restored.
std::optional<CandidateOperation> compound_ballpark_candidate(const Crs& source, const Crs& target,
                                                              const CandidateOperation& horizontal);
// Its two halves: the steps set before and after the horizontal operation, and the compound candidate of
// `horizontal` over `op`, the operation that already runs between the compound CRSs.
struct StepsAround {
  std::vector<std::string> before, after;
};
StepsAround compound_height_steps(const Crs& source, const Crs& target);
CandidateOperation compound_ballpark_record(const CandidateOperation& horizontal, CompiledOperation op);
std::optional<CandidateOperation> geographic_to_geocentric_candidate(const Crs& source, const Crs& target);
std::optional<CandidateOperation> geocentric_to_geographic_candidate(const Crs& source, const Crs& target);

// A candidate around a compiled operation, every other field empty; builders fill what they know.
CandidateOperation make_candidate_record(CompiledOperation op, std::string name, std::string method);

}  // namespace meridra::crs
