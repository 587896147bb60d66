// The generation of each superseded operation: how far the dataset's chains of supersession part it from a
// current record. EPSG succeeds a record by one it holds better, and that one in turn by another
// (CH1903 to WGS 84 (1) by (2), (2) by the CHENyx06 grid record (3)); the search ranks a superseded record
// after the current ones, and after the superseded ones of a lower generation. Pure function.
#pragma once

#include <cstdint>
#include <vector>

#include "crs/lookup_records.hpp"

namespace meridra::crs {

// Each superseded operation of `supersessions` with its generation: 1 where some record that succeeds it is
// current (superseded by none), else one more than the lowest generation of the records that succeed it. A
// record whose every chain runs in a circle without reaching a current record (which the dataset should
// never hold) takes kLastGeneration.
SupersededSet superseded_generations(const std::vector<Supersession>& supersessions);

// The generation of `record` in `superseded`; 0 for a current one.
std::uint8_t generation_in(const SupersededSet& superseded, const SupersededOperation& record);

}  // namespace meridra::crs
