// The WKT bodies of projected CRSs: WKT1 PROJCS, WKT2 PROJCRS (also the base of a derived projected CRS)
// and the WKT2 CONVERSION, with UTM zones recognised from their parameters. Lengths are read into metres
// and angles into degrees, so the conversion's PROJ view is in PROJ's own units. Pure functions.
#pragma once

#include <cstdint>
#include <string>

#include "crs/crs.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

// A WKT1 PROJCS, read into `crs`, a new one, where it stays (the payload of the CRS returned).
engine::OpStatus wkt_read_projcs(const WktChildren& children, ProjectedCrs& crs);
engine::OpResult<ProjectedCrs> wkt_projcrs(const WktChildren& children);
// The same read into `crs`, a new one, where it stays (the payload of the CRS returned).
engine::OpStatus wkt_read_projcrs(const WktChildren& children, ProjectedCrs& crs);
// A DERIVEDPROJCRS whose deriving conversion is the axis order reversal (EPSG method 9843), from its
// BASEPROJCRS's and its own children: the base's projected CRS with its values in the other order, as
// the derived CRS's axes state them, under the derived CRS's name, identifier and usage.
engine::OpResult<ProjectedCrs> wkt_axis_reversed_projcrs(const WktChildren& base, const WktChildren& derived);
// Missing pieces take their defaults. `ellipsoid` is the one the projection runs on (an EPSG method's rule
// may depend on it). Kind InvalidCrs for a method name that neither the tables nor the engine know.
engine::OpResult<Conversion> wkt_conversion(const WktChildren& children, const engine::Ellipsoid& ellipsoid);
// The same read into `conversion`, a new one, where it stays (a CRS's own).
engine::OpStatus read_wkt_conversion(const WktChildren& children, const engine::Ellipsoid& ellipsoid,
                                     Conversion& conversion);
Conversion utm_conversion(std::string name, std::int32_t zone, bool south);
// The same made in `conversion`, a new one.
void read_utm_conversion(Conversion& conversion, std::string name, std::int32_t zone, bool south);

}  // namespace meridra::crs
