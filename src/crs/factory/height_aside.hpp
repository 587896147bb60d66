// A horizontal candidate set between steps that carry a height it leaves alone: the steps that run it with
// the third value set aside. For the candidate builders that join horizontal operations with height
// operations; pure functions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "crs/factory/candidate.hpp"

namespace meridra::crs::detail {

// The steps of a horizontal candidate with the height set aside around them; none where its text cannot be
// split into steps. A candidate to or from a CRS with heights carries the height it is given as an
// ellipsoidal one and may move it (a shift through geocentric coordinates): its way back is then the exact
// inverse of its way there at the height set aside (height_kept_steps), so that the transformers built
// either way are one another's inverse too. The way that runs as written is the one from the CRS with
// heights, else its record's own direction (of a route of several records, the one of the two texts that
// reads first). Between CRSs without heights the candidate sets the height aside itself.
std::optional<std::vector<std::string>> height_aside(const CandidateOperation& path);

}  // namespace meridra::crs::detail
