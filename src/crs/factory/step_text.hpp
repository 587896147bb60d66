// The pieces of PROJ pipeline text written from a CRS or a database record: ellipsoid, prime meridian,
// projection, geocentric conversion and Helmert steps. Pure functions; a missing part gives the empty
// text. These texts are the contract between the operation factory and the engine.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "crs/crs.hpp"
#include "crs/lookup_records.hpp"

namespace meridra::crs {

// "+ellps=K", "+a=A +b=A" for a sphere, else "+a=A +rf=RF".
std::string ellipsoid_step_text(const GeodeticDatum& datum);
// "+pm=name" for a built-in meridian, "+pm=degrees" otherwise; empty at Greenwich.
std::string prime_meridian_step_text(const GeodeticDatum& datum);
// The projection's own parameters, without the keys that the other pieces write.
std::string conversion_params_text(const std::vector<ProjParam>& pairs);
std::string join_step_parts(const std::vector<std::string>& parts);

// Moves longitudes between the datum's prime meridian and Greenwich; empty at Greenwich.
std::string geographic_step_text(const GeodeticCrs& geodetic, bool inverse);
// The same for a CRS: empty unless it is Geographic.
std::string geographic_step_text_of(const Crs& crs, bool inverse);
// Only for a Projected CRS; empty for every other kind.
std::string projected_inverse_step_text(const Crs& crs);
std::string projected_forward_step_text(const Crs& crs);
// Geodetic to geocentric conversion of the CRS's geodetic base (and back); empty without a base and for a
// geocentric CRS, whose coordinates are already geocentric.
std::string cart_step_text(const Crs& crs);
std::string cart_inverse_step_text(const Crs& crs);

// The Bursa-Wolf shift of towgs84 parameters (position vector, small-angle rotation matrix); empty for a shift
// of zeros, which moves no X, Y, Z (pipeline texts leave empty steps out).
std::string helmert_step_text(const Towgs84& params, bool inverse);
// A "molobadekas" step when the record has a pivot point, else a "helmert" step; the exact rotation
// matrix only for the records of EPSG's full-matrix methods, written as their coordinate-frame matrix of
// the published angles (the record's negated ones).
std::string helmert_record_step_text(const crs::DbHelmert& record, bool inverse);

using HelmertChain = std::vector<std::pair<crs::DbHelmert, bool>>;  // (record, inverted)
std::vector<std::string> helmert_chain_texts(const HelmertChain& steps);
std::vector<std::string> helmert_chain_texts_reversed(const HelmertChain& steps);

// Whether the datums differ and either is shifted to WGS 84 by grid files (its towgs84 then unused).
bool shifts_by_grids(const GeodeticDatum& source, const GeodeticDatum& target);
// The steps from coordinates on the source datum (longitude, latitude in radians from Greenwich and height,
// or X, Y, Z when `from_geocentric`) to those on the target datum (X, Y, Z when `to_geocentric`), through
// WGS 84: each datum joins it by its grids (longitude and latitude move, the height is kept) or by its
// towgs84 (in X, Y, Z); a datum with neither takes WGS 84's coordinates as its own.
std::vector<std::string> grid_route_steps(const GeodeticDatum& source, bool from_geocentric,
                                          const GeodeticDatum& target, bool to_geocentric);

struct DatumShiftSteps {
  std::vector<std::string> steps;
  bool applies = false;
};
// Source datum -> WGS 84 -> target datum in geocentric coordinates, when the datums differ and at least
// one has a towgs84 that moves coordinates (towgs84_moves). Datums shifted by grids take grid_route_steps instead.
DatumShiftSteps datum_shift_steps(const GeodeticDatum& source, const GeodeticDatum& target);

}  // namespace meridra::crs
