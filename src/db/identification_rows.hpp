// How identification reads the rows of the image: the units of measure, the figure of a datum (ellipsoid and
// prime meridian), the parameters of a conversion that place its grid, and the key of a projected CRS made
// of its datum's figure and its conversion. Pure functions over rows already read; thread-safe.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "crs/lookup_records.hpp"
#include "db/sql_rows.hpp"

namespace meridra::db {

// The columns a conversion row is read with: code, method code, then seven parameter slots of code, value
// and unit.
extern const char* const kConversionColumns;

// The units of measure of the image (rows: code, type, conv_factor), to bring lengths to metres and angles
// to degrees.
class UnitTable {
 public:
  void add(const SqlRow& row);
  // A length in that unit in metres; unchanged for a unit that is not a known length unit.
  double metres(double value, const std::optional<std::string>& unit) const;
  // An angle in that unit in degrees (packed sexagesimal decoded); unchanged for a unit that is not a known
  // angle unit.
  double degrees(double value, const std::optional<std::string>& unit) const;

 private:
  struct Unit {
    std::string type;
    double factor = 0;
  };
  std::map<std::string, Unit> units_;
};

// The parameters of a conversion that place its grid, in metres and degrees: none where the conversion
// has no such parameter or its value is not a number.
struct PlacingParameters {
  std::string method_code;
  std::optional<double> false_easting, false_northing, longitude, standard_parallel;
};

// A row of kConversionColumns. The false easting is the first of the natural origin's, the false origin's
// and the projection centre's that the row has; so are the false northing and the longitude (of the natural
// origin, the false origin, the projection centre or the origin).
PlacingParameters placing_parameters(const SqlRow& row, const UnitTable& units);

// The key of a projected CRS on a datum of this figure with this conversion: the figure (the sphere of its
// semi-major axis for the Pseudo-Mercator), the false origin as the operation reads it (x_0 and y_0 of the
// projection's PROJ parameters) and the longitude of origin (unknown, NaN, for the Belgian Lambert, which
// moves it by an amount that depends on the cone).
crs::ProjectedKey projected_key_of(const crs::FigureKey& figure, const PlacingParameters& conversion);

// The Pseudo-Mercator's method code: its CRSs project the sphere of their datum's semi-major axis.
extern const char* const kPseudoMercatorMethod;

}  // namespace meridra::db
