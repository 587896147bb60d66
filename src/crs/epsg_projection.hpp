// The PROJ projection of an EPSG conversion method. The parameter table (EPSG parameter name to PROJ
// parameter key; the methods' PROJ keywords are crs/epsg_methods.hpp's) and the builder that turns the
// method and its parameter values into the projection's PROJ parameters, with the rules that depend on
// the method: the first standard parallel that is a latitude of true scale, the natural origin of the
// Lambert 1SP variant B and of the Bonne, the Belgian rotation of the Lambert 2SP, the pole of the polar
// stereographic variants B and C and the false origin of the variant C, the false origin of the west- and
// south-orientated grids, and the keys a projection reads for a centre's longitude ("lonc" only for the
// oblique Mercator) and the Laborde's azimuth ("azi"). The database's PROJ text and the WKT readers both
// go through it, so that a CRS read back from its WKT runs the projection the database gives it. Names
// compare after folding ASCII A-Z to a-z, otherwise exactly. Constant tables and pure functions;
// thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crs/conversion.hpp"
#include "crs/epsg_methods.hpp"
#include "engine/core/ellipsoid.hpp"

namespace meridra::crs {

std::optional<ProjProjection> proj_projection_for_method(std::string_view method_name);
// The Pseudo-Mercator in its customary PROJ view: the Mercator ("merc") on the sphere of the datum's
// semi-major axis. The datum keeps its own ellipsoid, on which its geodetic latitudes and any datum shift
// are computed; only the map formula and the PROJ text take the sphere.
bool projects_on_semi_major_sphere(const Conversion& conversion);
// The EPSG method a PROJ projection with these parameters stands for: among the methods of the keyword,
// the one whose flags all occur among the parameters (the most flags first), else the first one without
// flags; none for a keyword no EPSG method has.
const EpsgMethod* epsg_method_for_projection(std::string_view keyword, const std::vector<ProjParam>& params);

// The parameter's name as the EPSG dataset writes it, for a name the parameter table knows.
std::optional<std::string_view> epsg_parameter_name(std::string_view parameter_name);
// The same for a name spelt with other case, blanks or underscores (parameter_name_key, crs/name_tables.hpp).
std::optional<std::string_view> epsg_parameter_spelled(std::string_view parameter_name);
// The key, when it is one the parameter table gives for a parameter ("lat_0", "lonc", "k" ...; exactly).
std::optional<std::string_view> parameter_table_key(std::string_view key);
// The PROJ key of an EPSG parameter of the method; none for a parameter without one.
std::optional<std::string_view> proj_key_for_parameter(std::string_view method_name, std::string_view parameter_name);
// The PROJ key of a parameter of the method by any name texts give it: its EPSG name (also with underscores
// for blanks), else the WKT1 and other spellings of the name tables, as the method's projection reads it
// (WKT1 calls the true-scale latitude of a Mercator (2SP) or an equidistant cylindrical its
// standard_parallel_1, which is PROJ's lat_ts there, and the centre of a Hotine oblique Mercator its
// longitude_of_center, PROJ's lonc), else any of these in other case, with blanks, underscores or neither
// ("Central Meridian", "centralMeridian"), else the PROJ key itself; none for a name no table knows.
std::optional<std::string_view> parameter_key_in_method(std::string_view method_name, std::string_view name);
// The same for a method of the table, without looking it up by its name.
std::optional<std::string_view> parameter_key_in_method(const EpsgMethod& method, std::string_view name);
// The EPSG name under which the method states a PROJ key: the name the name tables give the key, else the
// first of the parameter table's, that the method reads back as that key (the scale's k and k_0 are one);
// none when no parameter stands for the key in the method.
std::optional<std::string_view> epsg_parameter_for_key(std::string_view method_name, std::string_view key);
// The same for a method of the table, without looking it up by its name.
std::optional<std::string_view> epsg_parameter_for_key(const EpsgMethod& method, std::string_view key);
// The key the method's projection reads for a quantity named by its usual key (the WKT1 names give
// those): a first standard parallel is the latitude of true scale ("lat_ts") of the methods that have
// one; the longitude of a centre is "lonc" for the oblique Mercator and "lon_0" for every other
// projection (the Laborde, the local orthographic); the Laborde's azimuth is "azi". Other keys, and
// every key of a method the table does not know, come back unchanged.
std::string_view proj_key_in_method(std::string_view method_name, std::string_view key);

// What a PROJ key's value is: an angle (degrees), a length (metres) or a number taken as it is.
enum class ProjKeyKind { Angle, Length, Other };
ProjKeyKind proj_key_kind(std::string_view key);

// The slotted keys, in the order the text writes them.
inline constexpr std::array<std::string_view, 12> kProjSlotKeys = {
    "lat_0", "lon_0", "lonc", "lat_ts", "lat_1", "lat_2", "alpha", "gamma", "k_0", "k", "x_0", "y_0"};

// The parameters of a projection as PROJ takes them: one slot per slotted key (a later value replaces an
// earlier one), the other keys in the order given, duplicates kept.
struct EpsgProjection {
  ProjProjection projection;
  std::array<std::optional<double>, kProjSlotKeys.size()> slots;
  std::vector<std::pair<std::string_view, double>> listed;
  // The keys in the order they were first given (a slot a rule added comes first).
  std::vector<std::string_view> given_order;
  // The Pseudo-Mercator: the customary PROJ text projects on the sphere of the datum's semi-major axis.
  bool on_semi_major_sphere = false;

  std::optional<double> slot(std::string_view key) const;
  // The flags, then the slots in their fixed order and the listed keys (the database's text), or every
  // key in the order given (a text read back keeps its order); numbers written by `number_text`.
  enum class Order { Slots, AsGiven };
  std::vector<ProjParam> proj_params(std::string (*number_text)(double), Order order = Order::Slots) const;
};

// Whether a rule of the method depends on the ellipsoid (the Belgian rotation and the false origin of the
// polar stereographic variant C do); other methods may be given any ellipsoid.
bool epsg_projection_needs_ellipsoid(std::string_view method_name);

// The signs that turn the method's false easting and northing into PROJ's x_0 and y_0, and back. A grid
// orientated west (or south) counts W = FE - E' (S = FN - N'), while PROJ turns the axes after adding
// x_0 and y_0: x_0 = -FE there. Both +1 for every other method.
struct FalseOriginSigns {
  double x = 1;
  double y = 1;
};
FalseOriginSigns false_origin_signs(std::string_view method_name);

// PROJ's false easting and northing (x_0, y_0, metres) for the method's own (FE, FN): turned round for a
// west- or south-orientated grid; for the polar stereographic variant C, whose false origin lies on its
// standard parallel `lat_ts` (degrees), moved to the pole on the ellipsoid of semi-major axis `a` and
// eccentricity squared `es`. Unchanged for every other method.
struct FalseOrigin {
  double x = 0;
  double y = 0;
};
FalseOrigin proj_false_origin(std::string_view method_name, FalseOrigin own, std::optional<double> lat_ts, double a,
                              double es);

// The projection of an EPSG method from its parameters, each given by its PROJ key with the value in
// degrees or metres (see proj_key_kind); none for a method without a PROJ projection. The ellipsoid is
// the one the projection runs on (the Belgian rotation depends on its eccentricity).
std::optional<EpsgProjection> epsg_projection(std::string_view method_name,
                                              std::span<const std::pair<std::string_view, double>> keyed_values,
                                              const engine::Ellipsoid& ellipsoid);
// The same for a method of the method table, its row in hand.
EpsgProjection epsg_projection_of(const EpsgMethod& method,
                                  std::span<const std::pair<std::string_view, double>> keyed_values,
                                  const engine::Ellipsoid& ellipsoid);

}  // namespace meridra::crs
