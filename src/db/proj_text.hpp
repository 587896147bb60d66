// The PROJ CRS text of a database CRS, in pieces: the datum part (datum or ellipsoid keyword, or the
// ellipsoid's axes, then the prime meridian when it is not Greenwich), the units part of a projected CRS,
// and the complete text of a projected CRS from its conversion. Numbers are written in their shortest
// round-trip form without exponent ("6378137", "0.0000001").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/components.hpp"

namespace meridra::db {

// The datum part for an EPSG geodetic datum code, e.g. "+datum=WGS84", "+ellps=airy",
// "+a=6378249.2 +rf=293.4660212936269 +pm=paris". Fails only when the datum or its ellipsoid cannot be read.
engine::OpResult<std::string> datum_proj_string(const CrsDatabase& db, std::string_view datum_code);

// The ellipsoid alone, for an EPSG ellipsoid code: "+ellps=GRS80", "+a=6378249.2 +b=6356515" ...
engine::OpResult<std::string> ellipsoid_proj_string(const CrsDatabase& db, std::string_view ellipsoid_code);

// A conversion parameter that has a PROJ key, with its value in the units PROJ takes: degrees for an
// angle, metres for a length, other numbers as stored.
struct ProjUnitParameter {
  std::string name;      // the EPSG name
  std::string_view key;  // the PROJ key (a static text)
  double value = 0;
};
// The conversion's parameters that have a PROJ key, in their order.
std::vector<ProjUnitParameter> conversion_parameters_in_proj_units(const CrsDatabase& db,
                                                                  const ConversionRecord& conversion);

// projection_proj_string from the conversion's parameters already in PROJ's units.
engine::OpResult<std::string> projection_proj_string_of(std::string_view method_name,
                                                        const std::vector<ProjUnitParameter>& parameters,
                                                        std::string_view datum, std::string_view units);

// The complete PROJ CRS text of a projected CRS; kind Other for a method without a PROJ projection.
// `datum` and `units` (with its leading blank) are copied in unchanged.
engine::OpResult<std::string> projection_proj_string(const CrsDatabase& db, const ConversionRecord& conversion,
                                                     std::string_view datum, std::string_view units);

// " +units=m", " +units=us-ft" ... by EPSG unit code or, failing that, by the factor; else " +to_meter=F".
std::string unit_proj_string(std::string_view unit_code, double factor);

}  // namespace meridra::db
