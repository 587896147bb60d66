// Whether two projected CRSs place points alike beyond their method, datum and coordinate-system kind:
// the conversion parameters as the operation reads them, and the linear unit of the coordinates. Zone 31
// against zone 32, or metres against feet, are different CRSs, and code that skips a transformation
// between equal CRSs would otherwise return wrong coordinates.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crs/crs.hpp"
#include "crs/written_digits.hpp"
#include "engine/core/ellipsoid.hpp"

namespace meridra::crs {

// True when
// - every PROJ-view parameter (the first entry of a key; "k" standing for "k_0" unless "k_0" is given)
//   agrees: numbers by the digits they are written with (value_agreement; angles, by their keys, compared in
//   radians, so "9d30'" equals "9.5"), other values as text, bare keys as bare keys; a parameter on one
//   side only agrees when it holds the value its absence means (0 for lat_0, lon_0, x_0, y_0; 1 for k_0);
//   the two standard parallels of the Lambert conformal, Albers and equidistant conics agree in either
//   order; where the farthest agree only as a rounding, agreement_holds decides by the points;
// - every parameter only the EPSG view holds (a name without a PROJ key) agrees in the same way, in SI
//   units;
// - the linear units ("units"/"to_meter" or the axes) have sizes within 1e-10 relative.
// Where the two disagree so, a PROJ parameter the projection does not read ("+alpha" of a Krovak, "+lonc"
// of a transverse Mercator, a lat_0 the Mercator ignores) is left out on both sides and they are compared
// again: it changes nothing the CRS computes.
// NaN agrees with nothing.
bool conversions_and_units_agree(const ProjectedCrs& a, const ProjectedCrs& b);

// Whether the two compute one map in units of one size. With `on_one_map_figure` (the base datums agree on
// the figures their maps are computed on) and one PROJ method, the parameters say so, as
// conversions_and_units_agree has them (by their written digits, a rounding by the points of the area).
// Where the parameters are stated otherwise, the projections set up on their datums' own figures compute
// alike (engine::same_computation): a text that leaves to the projection what another states
// ("+proj=krovak" takes its central meridian 24 deg 50' east of Greenwich, "+proj=geos" sweeps about y, a
// polar "+proj=stere" has its true scale at the pole), a method with values of its own that another states
// ("+proj=ups", the polar stereographic variant A with its pole, scale and false origin; "+proj=webmerc",
// the Pseudo-Mercator). Only conversions of one EPSG method are set up against each other (other methods
// compute other maps); a projection that does not set up computes nothing to compare. The map axes'
// directions ("+axis=") and the parameters only the EPSG view holds are compared as parameters.
// requires: UTM zones written as their transverse Mercators (as_transverse_mercator).
bool maps_agree(const ProjectedCrs& a, const ProjectedCrs& b, bool on_one_map_figure);

struct ConversionReadings;

// A projected CRS's map seen as another method and PROJ view (a UTM zone as its transverse Mercator), all
// else read from the CRS in place: maps_agree of the CRS with that method and view, without a copy of it.
// `readings`, where given, are conversion_readings(crs, method, proj_params), made beforehand.
struct MapView {
  const ProjectedCrs& crs;
  std::string_view method;
  const std::vector<ProjParam>& proj_params;
  const ConversionReadings* readings = nullptr;
};
bool maps_agree(const MapView& a, const MapView& b, bool on_one_map_figure);

// Whether two maps whose parameters agree as `agreement` says are one map: Same yes, Different no. Values
// that agree only to the digits the shorter is written with are one where the two maps, each set up on the
// figure it is computed on, place every point of a grid over the area of use of either within
// points_within_metres of the agreement (a millimetre for a rounding, half of one for a last digit rounded the
// other way). Where neither states an area, a rounding is one map and a last digit rounded the other way is
// not.
bool agreement_holds(ValueAgreement agreement, const MapView& a, const MapView& b);

// One parameter as the operation reads it: its number, else its text; a bare key has neither.
struct ParameterReading {
  std::optional<double> number;
  std::optional<std::string> text;
};

// The readings of a conversion's parameters by key, each key once. A conversion has a few: they are kept
// in a list, in the order they were added.
class ParameterReadings {
 public:
  using Entry = std::pair<std::string, ParameterReading>;
  void reserve(std::size_t n) { entries_.reserve(n); }
  // Adds the reading under the key, unless the key has one already.
  void emplace(std::string key, ParameterReading reading);
  // The entry of the key; null when it has none.
  Entry* find(std::string_view key) noexcept;
  const Entry* find(std::string_view key) const noexcept;
  // The same, looked for first at position `at`: readings of two texts of one map list their keys alike.
  const Entry* find(std::string_view key, std::size_t at) const noexcept;
  std::vector<Entry>::const_iterator begin() const noexcept { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const noexcept { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

// What conversions_and_units_agree reads of a projected CRS before comparing: the size of its linear
// unit in metres and its parameters by key as the operation reads them. Made once for a CRS compared with
// many (a text's CRS with every candidate of its key) or many times (a database CRS kept for the process).
struct ConversionReadings {
  double unit = 1;
  ParameterReadings parameters;
};
ConversionReadings conversion_readings(const ProjectedCrs& crs);
// The readings of the CRS with `proj_params` under the PROJ keyword `method` in place of its conversion's
// own: conversion_readings of a copy of the CRS so changed, without the copy.
// requires: `proj_params` keeps the conversion's "units" and "to_meter" entries in their order.
ConversionReadings conversion_readings(const ProjectedCrs& crs, std::string_view method,
                                       const std::vector<ProjParam>& proj_params);

// A projected CRS's map as it is compared: a UTM zone whose zone reads as a number as the Transverse
// Mercator it stands for (its PROJ view, transverse_mercator_view, kept in `zone`), any other map as it is,
// with the readings of that view. Made once, it serves every comparison of the CRS.
struct ComparedMap {
  std::string method;
  std::optional<std::vector<ProjParam>> zone;
  ConversionReadings readings;
  // The view of `crs` with these readings.
  // requires: the map is compared_map(crs), and `crs` is not changed since.
  MapView view(const ProjectedCrs& crs) const;
};
ComparedMap compared_map(const ProjectedCrs& crs);

// How the parameters of two maps agree (the farthest of them) where the readings alone tell: units of other
// sizes are Different; none where some parameter is Different, and the two have to be compared again on the
// parameters their projections read.
std::optional<ValueAgreement> readings_agree(const ConversionReadings& ra, const ConversionReadings& rb);

// Whether the two PROJ views hold the same entries in one order, their unit entries ("units", "to_meter")
// left out: the views readings_agree_as_read finds alike.
bool same_but_unit_entries(const std::vector<ProjParam>& x, const std::vector<ProjParam>& y);
// Whether readings agree with themselves as Same, as readings_agree(r, r) has it (a number that is no finite
// number agrees with nothing): made once for a CRS compared with many.
bool readings_agree_with_themselves(const ConversionReadings& r);
// Whether readings_agree(conversion_readings(a, method, a_params), rb) is Same, without making the readings
// of `a`, where they are those of `b`: the two views hold the same entries in one order but for their unit
// entries (`views_alike`) and the EPSG parameters of `a` that the readings read by name (those without a
// PROJ key) are those of `b` by name and value (in their units' base) in its order. `rb_agrees` is
// readings_agree_with_themselves(rb). None where the readings do not tell so.
std::optional<bool> readings_agree_as_read(bool views_alike, const ProjectedCrs& a, const ProjectedCrs& b,
                                           const ConversionReadings& rb, bool rb_agrees);

// conversions_and_units_agree(a, b), from the readings of each made beforehand.
// requires: `ra` is conversion_readings(a), `rb` conversion_readings(b).
bool conversions_and_units_agree(const ProjectedCrs& a, const ConversionReadings& ra, const ProjectedCrs& b,
                                 const ConversionReadings& rb);

// A UTM zone written out as the Transverse Mercator it stands for (its zone's central meridian, scale
// 0.9996, false easting 500 km, false northing 10000 km south of the equator), so that it compares with one;
// any other CRS as it is.
ProjectedCrs as_transverse_mercator(ProjectedCrs crs);
// The same made of the CRS in place.
void make_transverse_mercator(ProjectedCrs& crs);
// The PROJ view of that transverse Mercator, for a conversion of a UTM zone whose zone reads as a number;
// none for any other conversion. The conversion is left as it is.
std::optional<std::vector<ProjParam>> transverse_mercator_view(const Conversion& conversion);

// What the PROJ view transverse_mercator_view writes of a UTM zone reads as, without writing it: its false
// easting and northing ("x_0", "y_0") as numbers and its central meridian ("lon_0") as an angle in radians.
// None for any other conversion, and for a zone whose meridian is no whole number of degrees (its view is
// then written).
struct UtmViewOrigin {
  double false_easting = 0;
  double false_northing = 0;
  double central_meridian = 0;
};
std::optional<UtmViewOrigin> utm_view_origin(const Conversion& conversion);
// Whether the transverse_mercator_views of two UTM conversions hold the same entries in one order but for
// their unit entries ("units", "to_meter"), as readings_agree_as_read compares views, without writing either.
// None where either has no such view.
std::optional<bool> utm_views_alike(const Conversion& a, const Conversion& b);

// The CRS with the figure its map is computed on in place of its datum's ellipsoid: the Pseudo-Mercator
// projects the sphere of its datum's semi-major axis, which its customary PROJ text
// ("+proj=merc +a=6378137 +b=6378137") states as the datum. Comparing maps reads this figure; the
// geodetic steps of an operation keep the datum's own ellipsoid.
ProjectedCrs on_map_figure(ProjectedCrs crs);
// The same made of the CRS in place.
void put_on_map_figure(ProjectedCrs& crs);
// That figure alone: the CRS's datum's ellipsoid, or the sphere the Pseudo-Mercator projects.
engine::Ellipsoid map_figure(const ProjectedCrs& crs);

}  // namespace meridra::crs
