// Datums of the CRS model: the geodetic datum (the engine's ellipsoid, prime meridian, built-in keywords,
// ensemble and datum shift to WGS 84) and the vertical datum. Plain values, copied deeply.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crs/ensemble_members.hpp"
#include "crs/identifier.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::engine {
struct DatumDef;
}  // namespace meridra::engine

namespace meridra::crs {

// The abridged shift of a datum to WGS 84: translations in metres, rotations in arc-seconds (position
// vector convention), scale difference in parts per million.
struct Towgs84 {
  enum class Kind { ThreeParameter, SevenParameter, NullShift };
  double tx = 0, ty = 0, tz = 0;
  double rx = 0, ry = 0, rz = 0;
  double ds = 0;
  Kind kind = Kind::NullShift;

  // Three translations; all three exactly 0 make a null shift.
  static Towgs84 three(double tx, double ty, double tz);
  static Towgs84 seven(double tx, double ty, double tz, double rx, double ry, double rz, double ds);
  bool all_zero() const noexcept;
  // Same seven values (exactly; the kinds are not compared).
  bool same_values(const Towgs84& other) const noexcept;
  // Within 1e-6 m for translations and 1e-9 for rotations and scale; NaN never matches.
  bool close_to(const Towgs84& other) const noexcept;
  bool operator==(const Towgs84&) const = default;
};

struct PrimeMeridian {
  std::string name;
  double longitude = 0;  // radians east of Greenwich

  static PrimeMeridian greenwich();
  bool operator==(const PrimeMeridian&) const = default;
};

// Two prime meridians' longitudes (radians) are one meridian's: within 1e-10 of a radian (0.6 mm on the
// equator), as the parameters of two projections are compared. Paris is 2.5969213 grads in the dataset and
// 2d20'14.025" to other writers and the engine's keyword, 5.8e-11 radian (0.4 mm) apart. A NaN is no
// meridian.
bool same_meridian(double x, double y) noexcept;

// A prime meridian of the engine's built-in table by its exact name, keeping the name as given; none for
// an unknown name or an entry whose angle does not read.
std::optional<PrimeMeridian> prime_meridian_named(const std::string& name);
// A prime meridian a text states by a name and a longitude (radians), as the model holds it: the operations
// read a name that is one of the engine's keywords ("paris") as that keyword's meridian. A name that is a
// keyword in any ASCII case ("Paris", the dataset's name) with the keyword's own longitude (to 1e-14 radian,
// what a change of unit leaves) is the keyword's meridian, as a writer gives it back; one with another
// longitude (the dataset's 2.5969213 grads, 0.4 mm from the engine's 2d20'14.025") keeps its longitude,
// under a name that is no keyword.
PrimeMeridian stated_prime_meridian(std::string name, double longitude);

// The shift of a datum of the engine's built-in table: none for a grid-based datum; kind IllegalArgValue for an unknown
// keyword or a definition that does not read. "WGS84" and "NAD83" give a null shift.
engine::OpResult<std::optional<Towgs84>> builtin_datum_towgs84(std::string_view keyword);
// The same for a row of the engine's table (engine::datum_by_name), found once by a reader that asks more of it.
engine::OpResult<std::optional<Towgs84>> builtin_datum_towgs84(const engine::DatumDef& row);
// The EPSG code of the geodetic datum a built-in datum keyword stands for ("NAD83": 6269, "potsdam": 6314);
// none for a keyword the table does not list.
std::optional<std::string_view> builtin_datum_epsg_code(std::string_view keyword);

struct DatumEnsemble {
  std::string name;
  EnsembleMembers members;
  std::optional<std::string> ellipsoid_name;
  double a = 0;
  double rf = 0;
  double b = 0;
  std::optional<Identifier> identifier;
  double accuracy = 0;  // metres
  bool operator==(const DatumEnsemble&) const = default;
};

struct GeodeticDatum {
  engine::Ellipsoid ellipsoid;
  std::string name;
  PrimeMeridian prime_meridian;
  std::optional<std::string> ellipsoid_keyword;  // the engine's "+ellps=" name
  std::optional<std::string> ellipsoid_name;     // descriptive, e.g. from WKT
  std::optional<std::string> datum_keyword;      // the engine's "+datum=" name
  std::optional<Identifier> identifier;
  std::optional<DatumEnsemble> ensemble;  // when present it stands for the datum
  std::optional<Towgs84> towgs84;
  // The grid files that shift the datum's longitudes and latitudes to WGS 84 ("+nadgrids=", comma-separated
  // as written; "@" before a file that may be missing). When present they are the datum's shift, and the
  // towgs84 is not used.
  std::optional<std::string> nadgrids;

  // Same figure (a within 1 mm, es within 1e-11), the same prime meridian (same_meridian) and the same
  // shift (the same grid files, or the same towgs84).
  // Names, keywords, identifiers and ensembles are not compared; a NaN anywhere makes the datums differ.
  static bool is_equivalent(const GeodeticDatum& x, const GeodeticDatum& y) noexcept;
  // The same with the figures and towgs84 given compared in place of the datums' own (a map computed on
  // another figure than its datum's, a shift set aside), without copying the datums.
  static bool is_equivalent(const GeodeticDatum& x, const engine::Ellipsoid& x_figure,
                            const std::optional<Towgs84>& x_shift, const GeodeticDatum& y,
                            const engine::Ellipsoid& y_figure, const std::optional<Towgs84>& y_shift) noexcept;
  bool operator==(const GeodeticDatum&) const = default;
};

// The figure is WGS 84's to a millimetre: both semi-axes within 1 mm of its own, so that a change between the
// two figures through geocentric coordinates moves no point by as much (GRS 1980's semi-minor axis is 0.1 mm
// from WGS 84's). A NaN is no such figure.
bool has_wgs84_figure(const engine::Ellipsoid& ellipsoid) noexcept;
// The datum's towgs84 moves coordinates: a value other than 0 (a NaN counts), or a null shift on a figure
// other than WGS 84's. A null shift says that the datum's geocentric coordinates are WGS 84's, so on another
// figure its latitudes and heights change with the figure; only on WGS 84's own figure it moves nothing. No
// towgs84 moves nothing (the datum takes WGS 84's coordinates as its own, as the ballpark does).
bool towgs84_moves(const GeodeticDatum& datum) noexcept;

// The datum's towgs84 is its "+datum=" keyword's own null shift that moves nothing ("+datum=NAD83", as a
// database CRS built from its PROJ text carries it): the keyword's word, not a text's, which WKT, having no
// place for the keyword, does not carry.
bool keyword_null_shift(const GeodeticDatum& datum) noexcept;

// The name is WGS 84's own in any spelling (datum_name_key): "World Geodetic System 1984", its ensemble,
// "WGS 84", "WGS84", GDAL's "WGS_1984", ESRI's "D_WGS_1984". A realization's name ("World Geodetic System
// 1984 (G1762)", "WGS 84 (Transit)") names that realization, and another datum's name with those words in
// it ("WGS84 shifted") names that datum: neither is WGS 84's.
bool is_wgs84_name(std::string_view name);
// The name has a spelling of WGS 84 anywhere in it ("World Geodetic System 1984", "WGS 84", "WGS_1984",
// "WGS84", in any ASCII case): WGS 84 itself, one of its realizations, or a datum named after it.
bool mentions_wgs84(std::string_view name);
// The datum's keyword is "WGS84" or its name is WGS 84's (is_wgs84_name).
bool datum_is_wgs84(const GeodeticDatum& datum);

struct VerticalDatum {
  std::string name;
  std::optional<Identifier> identifier;
  std::optional<DatumEnsemble> ensemble;  // when present it stands for the datum
  bool operator==(const VerticalDatum&) const = default;
};

}  // namespace meridra::crs
