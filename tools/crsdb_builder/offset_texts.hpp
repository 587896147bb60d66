// The ready operation texts of the EPSG methods that change heights by a formula of their parameters (no
// grid), as the operation factory compiles them: heights in metres, positive up, and the horizontal
// position, where a method needs one, as longitude and latitude in radians.
// - 9616 Vertical Offset: X2 = X1 + A, the offset A added to the value in the source CRS; between two depth
//   CRSs that is H2 = H1 - A on the heights (the factory turns each CRS's depths into heights and back).
// - 1046 Vertical Offset and Slope: H2 = H1 + A + IncLat rhoO (lat - latO) + IncLon nuO (lon - lonO) cos lat,
//   rhoO and nuO the radii of curvature at latO of the ellipsoid of the horizontal CRS the record names.
// - 1136 Geographic3D to GravityRelatedHeight with one geoid height N for the whole area: H = h - N.
// - 1107 zero-tide height to mean-tide height (EVRF2019), no parameters: H2 = H1 + 0.29541 sin^2 lat +
//   0.00042 sin^4 lat - 0.18533, the numbers of the method's formula.
// A record whose parameters cannot be read (a missing value, a unit without a factor), or that joins a
// depth to a height or gives a slope or a geoid height to depths, has no text.
#pragma once

#include <string>

#include "epsg_dataset.hpp"

namespace meridra::crsdb_builder {

// The text of the record, or empty for a record of another method or one that has none.
std::string height_offset_text(const EpsgDataset& d, const OperationRow& op);

}  // namespace meridra::crsdb_builder
