/*
 * Translates the method and parameter names of a map projection into the keywords and keys PROJ
 * understands. Both look-ups fold the given name to lower case and walk a constant table from the
 * top until a row equals it, so a name has to match in full. The method look-up stands alone,
 * while the parameter look-up also takes the method name, because one parameter changes its key
 * with the method. A name found nowhere gives an empty optional, which leaves the decision to the
 * caller.
 */
#include "db/method_names.hpp"

#include <string>

#include "db/sql_rows.hpp"

namespace meridra::db {
namespace {

struct MethodRow {
  std::string_view method;  // lower case, as compared
  std::string_view proj;
  std::string_view flags;
};

// Rows are compared as whole strings, so their order does not matter as long as no name occurs
// twice. Variants need their own rows because their flags can differ: "krovak" carries axis=swu,
// while "krovak (north orientated)" has none. A method name written with a capital letter here
// would not be found, since the name looked up is folded first.
constexpr MethodRow kMethods[] = {
    {"albers equal area", "aea", ""},
    {"azimuthal equidistant", "aeqd", ""},
    {"modified azimuthal equidistant", "aeqd", ""},
    {"guam projection", "aeqd", "guam"},
    {"aitoff", "aitoff", ""},
    {"bonne", "bonne", ""},
    {"cassini-soldner", "cass", ""},
    {"hyperbolic cassini-soldner", "cass", "hyperbolic"},
    {"lambert cylindrical equal area", "cea", ""},
    {"lambert cylindrical equal area (spherical)", "cea", "R_A"},
    {"colombia urban", "col_urban", ""},
    {"compact miller", "comill", ""},
    {"craster parabolic", "crast", ""},
    {"eckert i", "eck1", ""},
    {"eckert ii", "eck2", ""},
    {"eckert iii", "eck3", ""},
    {"eckert iv", "eck4", ""},
    {"eckert v", "eck5", ""},
    {"eckert vi", "eck6", ""},
    {"equidistant cylindrical", "eqc", ""},
    {"equidistant cylindrical (spherical)", "eqc", ""},
    {"equidistant conic", "eqdc", ""},
    {"equal earth", "eqearth", ""},
    {"gall stereographic", "gall", ""},
    {"geostationary satellite (sweep y)", "geos", ""},
    {"geostationary satellite (sweep x)", "geos", "sweep=x"},
    {"gnomonic", "gnom", ""},
    {"goode homolosine", "goode", ""},
    {"gauss-schreiber transverse mercator", "gstmerc", ""},
    {"interrupted goode homolosine", "igh", ""},
    {"krovak (north orientated)", "krovak", ""},
    {"krovak", "krovak", "axis=swu"},
    {"laborde oblique mercator", "labrd", ""},
    {"lambert azimuthal equal area", "laea", ""},
    {"lambert azimuthal equal area (spherical)", "laea", "R_A"},
    {"lambert conic conformal (1sp)", "lcc", ""},
    {"lambert conic conformal (2sp)", "lcc", ""},
    {"lambert conic conformal (1sp variant b)", "lcc", ""},
    {"lambert conic conformal (2sp belgium)", "lcc", ""},
    {"lambert conic conformal (2sp michigan)", "lcc", ""},
    {"loximuthal", "loxim", ""},
    {"flat polar quartic", "mbtfpq", ""},
    {"mercator (1sp)", "merc", ""},
    {"mercator (2sp)", "merc", ""},
    {"mercator (variant a)", "merc", ""},
    {"mercator (variant b)", "merc", ""},
    {"mercator (spherical)", "merc", "R_C"},
    {"miller cylindrical", "mill", "R_A"},
    {"krovak modified (north orientated)", "mod_krovak", ""},
    {"krovak modified", "mod_krovak", "axis=swu"},
    {"mollweide", "moll", ""},
    {"natural earth", "natearth", ""},
    {"natural earth ii", "natearth2", ""},
    {"vertical perspective", "nsper", ""},
    {"new zealand map grid", "nzmg", ""},
    {"hotine oblique mercator (variant b)", "omerc", ""},
    {"hotine oblique mercator (variant a)", "omerc", "no_uoff"},
    {"orthographic", "ortho", ""},
    {"local orthographic", "ortho", ""},
    {"patterson", "patterson", ""},
    {"american polyconic", "poly", ""},
    {"quadrilateralized spherical cube", "qsc", ""},
    {"quartic authalic", "qua_aut", ""},
    {"robinson", "robin", ""},
    {"spherical cross-track height", "sch", ""},
    {"sinusoidal", "sinu", ""},
    {"stereographic", "stere", ""},
    {"polar stereographic (variant a)", "stere", ""},
    {"polar stereographic (variant b)", "stere", ""},
    {"oblique stereographic", "sterea", ""},
    {"transverse cylindrical equal area", "tcea", ""},
    {"transverse mercator", "tmerc", ""},
    {"transverse mercator (3d)", "tmerc", ""},
    {"transverse mercator (3-degree gauss-kruger)", "tmerc", ""},
    {"gauss-kruger", "tmerc", ""},
    {"gauss kruger", "tmerc", ""},
    {"transverse mercator (south orientated)", "tmerc", "axis=wsu"},
    {"two point equidistant", "tpeqd", ""},
    {"van der grinten", "vandg", "R_A"},
    {"wagner i", "wag1", ""},
    {"wagner ii", "wag2", ""},
    {"wagner iii", "wag3", ""},
    {"wagner iv", "wag4", ""},
    {"wagner v", "wag5", ""},
    {"wagner vi", "wag6", ""},
    {"wagner vii", "wag7", ""},
    {"popular visualisation pseudo mercator", "webmerc", ""},
    {"winkel i", "wink1", ""},
    {"winkel ii", "wink2", ""},
    {"winkel tripel", "wintri", ""},
};

// One parameter name with its key. Several names may share a key, so the table cannot be read
// backwards to recover a name.
struct ParameterRow {
  std::string_view parameter;  // lower case, as compared
  // Case counts here, unlike in the name: x_0 is the false easting, X_0 the geocentric X of a
  // topocentric origin.
  std::string_view key;
};

// Latitude and longitude of the same point need not follow one pattern: the latitude of projection
// centre gives lat_0, the longitude of projection centre gives lonc. The row for the 1st standard
// parallel holds the general answer, lat_1, which proj_key_for_parameter overrides for the methods
// in kTrueScaleMethods.
constexpr ParameterRow kParameters[] = {
    {"latitude of natural origin", "lat_0"},
    {"latitude of false origin", "lat_0"},
    {"latitude of projection centre", "lat_0"},
    {"latitude of topocentric origin", "lat_0"},
    {"longitude of natural origin", "lon_0"},
    {"longitude of false origin", "lon_0"},
    {"longitude of origin", "lon_0"},
    {"longitude of topocentric origin", "lon_0"},
    {"longitude of projection centre", "lonc"},
    {"latitude of standard parallel", "lat_ts"},
    {"latitude of true scale", "lat_ts"},
    {"latitude of pseudo standard parallel", "lat_ts"},
    {"latitude of 1st standard parallel", "lat_1"},
    {"latitude of 1st point", "lat_1"},
    {"latitude of 2nd standard parallel", "lat_2"},
    {"latitude of 2nd point", "lat_2"},
    {"longitude of 1st point", "lon_1"},
    {"longitude of 2nd point", "lon_2"},
    {"azimuth of initial line", "alpha"},
    {"azimuth at projection centre", "alpha"},
    {"co-latitude of cone axis", "alpha"},
    {"angle from rectified to skew grid", "gamma"},
    {"scale factor at natural origin", "k_0"},
    {"ellipsoid scaling factor", "k_0"},
    {"scale factor on initial line", "k"},
    {"scale factor at projection centre", "k"},
    {"scale factor on pseudo standard parallel", "k"},
    {"false easting", "x_0"},
    {"easting at false origin", "x_0"},
    {"easting at projection centre", "x_0"},
    {"false northing", "y_0"},
    {"northing at false origin", "y_0"},
    {"northing at projection centre", "y_0"},
    {"satellite height", "h"},
    {"viewpoint height", "h"},
    {"projection plane origin height", "h_0"},
    {"peg point height", "h_0"},
    {"peg point latitude", "plat_0"},
    {"peg point longitude", "plon_0"},
    {"peg point heading", "phdg_0"},
    {"geocentric x topocentric origin", "X_0"},
    {"geocentric y topocentric origin", "Y_0"},
    {"geocentric z topocentric origin", "Z_0"},
};

// Methods whose first standard parallel is a latitude of true scale, not a cone's first parallel.
constexpr std::string_view kTrueScaleMethods[] = {
    "mercator (2sp)",          "mercator (variant b)", "equidistant cylindrical", "equidistant cylindrical (spherical)",
    "lambert cylindrical equal area", "lambert cylindrical equal area (spherical)",
};

}  // namespace

// "Transverse Mercator (South Orientated)" is folded to lower case, meets its row and gives tmerc
// with axis=wsu. The result refers to the table's literals and not to the caller's text, so it may
// outlive method_name.
std::optional<ProjProjection> proj_projection_for_method(std::string_view method_name) {
  const std::string name = ascii_lowercase(method_name);
  for (const MethodRow& row : kMethods) {
    if (row.method == name) return ProjProjection{row.proj, row.flags};
  }
  // An unknown or empty name ends here; there is no fallback to a similar method.
  return std::nullopt;
}

// The method name matters for a single parameter, the latitude of 1st standard parallel; for other
// parameters it is not looked at. With "Mercator (variant B)" that parameter gives lat_ts, with
// "Lambert Conic Conformal (2SP)" or an unknown method it gives lat_1.
std::optional<std::string_view> proj_key_for_parameter(std::string_view method_name, std::string_view parameter_name) {
  const std::string name = ascii_lowercase(parameter_name);
  // This test has to come before the table walk, because the table has a row for the same name and
  // would answer lat_1 first.
  if (name == "latitude of 1st standard parallel") {
    const std::string method = ascii_lowercase(method_name);
    for (std::string_view m : kTrueScaleMethods) {
      if (m == method) return std::string_view("lat_ts");
    }
  }
  for (const ParameterRow& row : kParameters) {
    if (row.parameter == name) return row.key;
  }
  return std::nullopt;
}

}  // namespace meridra::db
