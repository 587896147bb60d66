// The ready operation texts of the EPSG methods that change heights by a formula of their parameters (no
// grid), as the operation factory compiles them: heights in metres, positive up, and the horizontal
// position, where a method needs one, as longitude and latitude in radians.
// - 9616 Vertical Offset: X2 = X1 + A, the offset A added to the value in the source CRS.
// - 1046 Vertical Offset and Slope: H2 = H1 + A + IncLat rhoO (lat - latO) + IncLon nuO (lon - lonO) cos lat,
//   rhoO and nuO the radii of curvature at latO of the ellipsoid of the horizontal CRS the record names.
// - 1136 Geographic3D to GravityRelatedHeight with one geoid height N for the whole area: H = h - N.
// A record between two depth CRSs, or whose parameters cannot be read (a missing value, a unit without a
// factor), has no text: its depths must be turned into heights and back by the CRSs' own frames first.
#pragma once

#include <string>

#include "epsg_dataset.hpp"

namespace meridra::crsdb_builder {

// The text of the record, or empty for a record of another method or one that has none.
std::string height_offset_text(const EpsgDataset& d, const OperationRow& op);

}  // namespace meridra::crsdb_builder
