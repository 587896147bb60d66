// Facts the builder reads off the EPSG dataset in several places: the size of a unit, the datum of a CRS
// through its base CRSs, the ellipsoid of a CRS (through an ensemble's members), the direction of a
// vertical CRS's axis, and one parameter of an operation. Pure functions of the dataset.
#pragma once

#include <optional>

#include "epsg_dataset.hpp"

namespace meridra::crsdb_builder {

// The size of a unit in the base unit of its kind: factor_b / factor_c, times the size of the unit it is
// stated in when that is not itself a base unit. None for units no factor describes (sexagesimal forms).
std::optional<double> unit_size(const EpsgDataset& d, Code unit);

// The datum of a CRS, following base CRSs for derived ones (EPSG records many 2D CRSs as derived from
// their 3D CRS, and some vertical CRSs from another vertical CRS).
std::optional<Code> datum_of(const EpsgDataset& d, Code crs);

// The ellipsoid of a geodetic CRS's datum; for a datum ensemble, that of its first member that has one.
const EllipsoidRow* ellipsoid_of(const EpsgDataset& d, Code crs);

// Whether the first axis of the CRS's coordinate system points down (a depth).
bool axis_points_down(const EpsgDataset& d, Code crs);

// The value row of one parameter of the operation, or null.
const ParameterValueRow* parameter_of(const OperationRow& op, Code parameter);

}  // namespace meridra::crsdb_builder
