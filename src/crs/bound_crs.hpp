// A bound CRS is its source CRS together with the source datum's shift to WGS 84. Everything that places
// coordinates (the operation factory, the PROJ-string writer, the WKT1 writer, a CRS taken in from text)
// reads it as that source with the shift as its datum's towgs84, exactly as the same CRS written with
// "+towgs84=" is read. Pure functions; any thread.
#pragma once

#include "crs/crs.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// The CRS with every bound CRS in it (the CRS itself, a bound CRS's source, a compound CRS's components)
// replaced by its source carrying the bound CRS's transformation as its datum's towgs84 (for a compound
// source, the datum of its horizontal component); the bound CRS's own identifier, when it has one,
// replaces the source's. A bound CRS without a transformation is its source as it is. Any other CRS is
// returned as it is.
// Fails with kind InvalidCrs, saying why, when a bound CRS has a transformation that cannot be folded: its
// target is not WGS 84 (a shift to another datum has no towgs84 form), or its source has no geodetic datum
// to carry the shift (a vertical or engineering CRS).
engine::OpResult<Crs> fold_bound_crs(const Crs& crs);

// Whether the CRS holds a bound CRS anywhere (itself, a bound source, a compound component).
bool holds_bound_crs(const Crs& crs) noexcept;

}  // namespace meridra::crs
