// WKT1 states a CRS with ellipsoidal heights (as LAS files and older GeoTIFF keys write a 3D CRS) as a
// COMPD_CS of its horizontal CRS and a VERT_CS whose VERT_DATUM has the type 2002, ellipsoidal: heights
// above the ellipsoid of the horizontal CRS's datum. No vertical CRS holds such heights (a vertical datum
// is a level surface, which the search joins to other heights by its records), so the pair is read as the
// one CRS it states: the geographic 3D CRS of its GEOGCS, or its PROJCS with the ellipsoidal height as a
// third axis (as "+vunits" gives it). Such a VERT_CS anywhere else is refused, saying what to write.
#pragma once

#include "crs/crs.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Whether the VERT_CS's VERT_DATUM states the type 2002 (VERT_DATUM["Ellipsoid",2002]).
bool wkt1_states_ellipsoidal_heights(const WktChildren& vert_cs);

// Kind InvalidCrs: the VERT_CS of ellipsoidal heights `vert_cs` where it is no second part of a COMPD_CS
// of a two-dimensional GEOGCS or PROJCS; `where` says where it stands ("alone", "beside ...").
engine::OpError wkt1_ellipsoidal_heights_refused(const WktChildren& vert_cs, const std::string& where);

// The 3D CRS that `horizontal` with the heights of `vert_cs` as its third axis is, named as the horizontal
// CRS and without its identifier (its code is the two-dimensional CRS's). Refused (InvalidCrs) for a
// horizontal CRS that is not a geographic or projected CRS of two axes, and for heights counted down.
engine::OpResult<Crs> wkt1_with_ellipsoidal_heights(const Crs& horizontal, const WktChildren& vert_cs);

}  // namespace meridra::crs
