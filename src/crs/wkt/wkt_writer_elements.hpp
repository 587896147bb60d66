// The pieces both WKT writers share: the pretty layout (four spaces per level, one element per line),
// quoting, and the elements for identifiers, usages, datums, ellipsoids, ensembles, prime meridians,
// units, axes and conversions. Each writes one element text starting with its indentation and ending
// with its closing bracket: an append_ form puts it at the end of a text being written (a node's children
// follow it each after ",\n"), the write_ form of the same name returns it alone. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "crs/conversion.hpp"
#include "crs/coordinate_system.hpp"
#include "crs/crs.hpp"
#include "crs/datum.hpp"
#include "crs/identifier.hpp"
#include "crs/name_tables.hpp"
#include "crs/projected_unit.hpp"
#include "crs/units.hpp"

namespace meridra::crs {

inline constexpr std::string_view kWktMetreUnit = "LENGTHUNIT[\"metre\",1]";
inline constexpr std::string_view kWktDegreeUnit = "ANGLEUNIT[\"degree\",0.0174532925199433]";
inline constexpr std::string_view kWktUnityUnit = "SCALEUNIT[\"unity\",1]";

// The text that `append` (a call of an append_ form on the string it is given) writes, alone.
template <class Append>
std::string wkt_text_of(Append&& append) {
  std::string out;
  append(out);
  return out;
}
// The opening of a node: the indent of `depth`, then KEYWORD["name" -- the caller appends its values, its
// children and the closing bracket.
void open_wkt_node(std::string& out, std::size_t depth, std::string_view keyword, std::string_view name);
// A node of no children: the indent of `depth`, then KEYWORD[header] with the header as it is.
void append_wkt_leaf(std::string& out, std::size_t depth, std::string_view keyword, std::string_view header);

void append_id(std::string& out, const Identifier& identifier, std::size_t depth);
std::string write_id(const Identifier& identifier, std::size_t depth);
void append_usage(std::string& out, const Usage& usage, std::size_t depth);
std::string write_usage(const Usage& usage, std::size_t depth);
std::string ellipsoid_wkt_name(const GeodeticDatum& datum);
std::string inverse_flattening_text(const engine::Ellipsoid& ellipsoid);
// The datum's own name ("unknown" without one), but for the built-in datum WGS84 named by its keyword (a
// PROJ string's "+datum=WGS84"), which is the dataset's "World Geodetic System 1984".
std::string datum_wkt_name(const GeodeticDatum& datum);
// The prime meridian's name as the dataset names it: an engine keyword ("paris", which a PROJ string's
// "+pm=paris" and a database CRS built from its PROJ text hold) is the dataset's name of that meridian
// ("Paris"); any other name as it is, "unknown" without one.
std::string prime_meridian_wkt_name(const PrimeMeridian& pm);
// The opening of the datum's ellipsoid node, KEYWORD["name",semi-major axis,inverse flattening -- the caller
// appends the rest and the closing bracket.
void open_ellipsoid_node(std::string& out, const GeodeticDatum& datum, std::size_t depth, std::string_view keyword);
// A geodetic datum, or its ensemble, with its own identifier where it has one.
void append_datum(std::string& out, const GeodeticDatum& datum, std::size_t depth);
std::string write_datum(const GeodeticDatum& datum, std::size_t depth);
void append_ensemble(std::string& out, const DatumEnsemble& ensemble, std::size_t depth, bool with_identifier);
std::string write_ensemble(const DatumEnsemble& ensemble, std::size_t depth, bool with_identifier = false);
// The datum's own prime meridian, its longitude in degrees ("Greenwich",0 at Greenwich).
void append_prime_meridian(std::string& out, const PrimeMeridian& pm, std::size_t depth);
std::string write_prime_meridian(const PrimeMeridian& pm, std::size_t depth);
// An angle in radians as the number of units of `factor` radians that the reader turns back into exactly
// the same radians (the reader multiplies by the factor).
std::string wkt_angle_text(double radians, double factor);
// LENGTHUNIT, ANGLEUNIT or SCALEUNIT of a unit; the fixed texts for metre, degree and unity.
void append_unit(std::string& out, const UnitOfMeasure& unit, std::size_t depth);
void append_conversion(std::string& out, const Conversion& conversion, std::size_t depth, std::string_view keyword);
std::string write_conversion(const Conversion& conversion, std::size_t depth, std::string_view keyword);
void append_parameter(std::string& out, std::string_view name, double value, std::string_view unit_kind,
                      std::size_t depth);
void append_plain_parameter(std::string& out, std::string_view name, double value, std::size_t depth);
// The zone of a UTM conversion as the projection takes it ("+zone", else the zone of "+lon_0"); the zone
// text as written when it is no zone 1 to 60, "0" without one.
std::string utm_zone_text(const std::vector<ProjParam>& proj_params);
// The parameter of a PROJ key of the name tables, for the key written as the projections read it (lower
// case); none for other keys.
std::optional<EpsgParameter> exact_proj_to_epsg_parameter(std::string_view key);
// For a conversion that holds only its PROJ view: the parameters its projection computes with, named for
// the method; none when its text sets no projection up.
std::optional<std::vector<ConversionParameter>> parameters_in_use_of(const Conversion& conversion,
                                                                     std::string_view method_name);
// Whether a UTM conversion is a southern zone, by "+south" as the projection reads the flag.
bool utm_is_south(const std::vector<ProjParam>& proj_params);

bool has_proj_key(const std::vector<ProjParam>& proj_params, std::string_view key);
// The value of a PROJ-view parameter when it reads as a finite number; none otherwise (bare, text, "inf"),
// so that a writer leaves it out rather than putting another number in its place.
std::optional<double> proj_param_number(const ProjParam& param);
// Central meridian of a UTM zone text (6 zone - 183), -183 when the text is not an integer.
double utm_central_meridian(const std::vector<ProjParam>& proj_params);

}  // namespace meridra::crs
