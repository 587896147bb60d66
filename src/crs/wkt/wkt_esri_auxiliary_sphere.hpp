// ESRI's Mercator_Auxiliary_Sphere, the method of WGS_1984_Web_Mercator_Auxiliary_Sphere (the commonest .prj
// of web-map data): a Mercator of a sphere that PARAMETER["Auxiliary_Sphere_Type"] chooses, 0 the sphere of
// the datum's semi-major axis, on which the geographic coordinates of the datum are taken as they are.
// That is the EPSG dataset's Popular Visualisation Pseudo Mercator (EPSG:1024, the method of Web Mercator,
// EPSG:3857), with ESRI's Central_Meridian, False_Easting and False_Northing as its own. The other types (the
// semi-minor axis, 1; the authalic sphere, 2; the authalic sphere of authalic latitudes, 3) are refused, as
// is a Standard_Parallel_1 other than 0 (a scale the Pseudo-Mercator has no place for), naming them.
#pragma once

#include <string_view>

#include "crs/epsg_methods.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// Whether a WKT1 PROJECTION name is ESRI's Mercator_Auxiliary_Sphere (in any case).
bool is_esri_auxiliary_sphere(std::string_view projection_name);

// The Pseudo-Mercator method, for the PARAMETERs of a PROJCS whose PROJECTION is Mercator_Auxiliary_Sphere;
// InvalidCrs naming what is not read (another type, no type, a standard parallel other than 0).
engine::OpResult<const EpsgMethod*> esri_auxiliary_sphere_method(const WktChildren& projcs);

// Whether the PARAMETER only chooses the sphere (Auxiliary_Sphere_Type, and Standard_Parallel_1, which
// esri_auxiliary_sphere_method found 0): the Pseudo-Mercator has no parameter for it.
bool chooses_auxiliary_sphere(std::string_view parameter_name);

}  // namespace meridra::crs
