// The WKT element readers: ellipsoid, geodetic datum (WKT1 and WKT2 forms), datum ensemble, identifier,
// usage and units, each reading the children of one node. The built-in engine keywords of a datum are
// set only for the engine's built-in ellipsoids and datums (the ellipsoid's by the figure stated, the
// datum's by its name on that figure), so that PROJ texts made from them always read back. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "crs/datum.hpp"
#include "crs/identifier.hpp"
#include "crs/wkt/wkt_tree.hpp"
#include "engine/core/ellipsoid.hpp"
#include "engine/core/op_error.hpp"

namespace meridra::crs {

struct WktEllipsoid {
  engine::Ellipsoid ellipsoid;
  std::string name;
};

struct WktLinearUnit {
  std::string name;
  double factor = 1.0;
};

// Kind InvalidSyntax without a semi-major axis; kind IllegalArgValue from the ellipsoid constructors. The
// semi-major axis is in the ellipsoid's own LENGTHUNIT (WKT2: "kilometre",1000, "Clarke's foot",0.3047972654)
// and in metres without one (WKT1's SPHEROID states none).
engine::OpResult<WktEllipsoid> wkt_ellipsoid(const WktChildren& children);
// The same read into `figure` and `name`, where they stay.
engine::OpStatus wkt_read_ellipsoid(const WktChildren& children, engine::Ellipsoid& figure, std::string& name);
// Metres per unit of the length unit an ELLIPSOID node's children state; 1 without one.
double wkt_ellipsoid_length_factor(const WktChildren& children);
std::optional<Identifier> wkt_identifier(const WktChildren& children);
std::optional<Usage> wkt_usage(const WktChildren& children);
// The same from the ID (or AUTHORITY) and USAGE node a caller found in its own walk of the children (none:
// the node states none).
std::optional<Identifier> wkt_identifier_of(const WktNode* id);
std::optional<Usage> wkt_usage_of(const WktNode* usage);
// Radians per unit; a factor that is one degree rounded to the digits of a text ("0.0174532925199433")
// is the degree itself, so that degrees read back without drifting on every round trip.
double wkt_angle_factor(double factor);
// An angle in a unit of `factor` radians, in degrees; degrees stay exactly as written.
double wkt_angle_in_degrees(double value, double factor);
// Radians per unit of the first UNIT or ANGLEUNIT child; one degree without one.
double wkt_angular_unit_factor(const WktChildren& children);
// Whether a UNIT's name is that of a length: the metre and its multiples, the feet, yards, chains, links,
// miles, fathoms and inches of the unit tables, under their names or keywords.
bool wkt_unit_names_a_length(std::string_view name);
// The linear unit of a projected CRS, from its children: the LENGTHUNIT of the first AXIS that states one,
// else the LENGTHUNIT of its first CS, else its first UNIT; the metre without any.
WktLinearUnit wkt_projected_linear_unit(const WktChildren& children);
engine::OpResult<DatumEnsemble> wkt_datum_ensemble(const WktChildren& children);
// Children of GEOGCS or GEOCCS (DATUM, its SPHEROID and TOWGS84, and the CRS's PRIMEM), with the angular
// unit the PRIMEM is stated in (radians per unit): a GEOGCS's own UNIT, the degree in a GEOCCS, whose UNIT
// is its linear one.
engine::OpResult<GeodeticDatum> wkt1_datum(const WktChildren& children, double angular_factor);
// The same read into `datum`, a new one, where it stays (a CRS's own).
engine::OpStatus wkt1_read_datum(const WktChildren& children, double angular_factor, GeodeticDatum& datum);
// Children of a WKT2 geodetic CRS or base CRS (datum or ensemble, and PRIMEM).
engine::OpResult<GeodeticDatum> wkt2_geodetic_datum(const WktChildren& children);
// The same read into `datum`, a new one, where it stays (a CRS's own).
engine::OpStatus wkt2_read_geodetic_datum(const WktChildren& children, GeodeticDatum& datum);

}  // namespace meridra::crs
