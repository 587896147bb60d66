// Web Mercator (EPSG:3857), every projected CRS and the maps computed on a sphere, reached through the datum
// shifts of the dataset. A map on a sphere does not make its datum a sphere: the geocentric step of a shift
// to or from 3857 once took the sphere of its map for the WGS 84 ellipsoid and put points 20 to 40 km off.
//
// The oracle is chained. The datum shifts themselves are checked against the guidance's formulas elsewhere
// (helmert_operations_test.cpp, tests/python/test_datum_shifts.py), and each projected CRS's conversion
// against its base by the round-trip sweep (projected_round_trip_test.cpp). Here what a CRS gives on WGS 84
// (EPSG:4326), taken through the Popular Visualisation Pseudo-Mercator's closed form written out below,
// must be what it gives on 3857, within 1 mm, and from 3857 it must come back where 4326 comes back from
// the closed form's inverse of that point. A projected CRS must reach WGS 84 where its base does, and a
// map on a sphere meets its own closed form, with its parameters and ellipsoid from the EPSG dataset.
//
// The points are the middles of the areas of the operations the factory offers to WGS 84 (each may be
// the one chosen there), within a projected CRS's area, and the middle of that area.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crs/factory/create_operations.hpp"
#include "crs/factory/ordering.hpp"
#include "crs/proj_string_writer.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::dataset_ellipsoid;
using testing::dataset_rows;
using testing::embedded;

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180;
constexpr double kWebMercatorRadius = 6378137.0;
constexpr double kMillimetre = 1e-3;
constexpr double kNanodegrees10 = 1e-8;  // 1.1 mm of latitude
// A CRS without height gives the shift a height of 0 both ways, so the way back does not start from the
// height the way there ended at (up to hundreds of metres); that height, tilted by the few arc-seconds the
// shift turns the vertical, moves the point: 3 cm at most over the dataset (Reykjavik 1900). A way back
// through another operation, or the ballpark, is metres to hundreds of metres off.
constexpr double kRoundTrip = 1e-6;  // degrees, 11 cm
constexpr double kRoundTripMetres = kRoundTrip * kDegree * kWebMercatorRadius;
// Between WGS 84 and these the dataset records two operations of one accuracy in opposite directions
// (GDA2020: 8450 and 9690, 1.5 m apart), and each direction takes its own, as between 4326 and them.
bool takes_another_way_back(const std::string& geographic_code) { return geographic_code == "7844"; }

// A point in degrees of longitude east of Greenwich and of latitude.
struct Geo {
  double lon = 0, lat = 0;
};

struct Grid {
  double e = 0, n = 0;
};

double wrapped(double lon) { return lon - 360 * std::round(lon / 360); }

// The Popular Visualisation Pseudo-Mercator of EPSG:3857: E = FE + a (lon - lon0), N = FN + a ln tan(pi/4 +
// lat/2), a = 6378137, on the WGS 84 latitude; lon0, FE and FN are 0.
Grid web_mercator(const Geo& g) {
  return {kWebMercatorRadius * wrapped(g.lon) * kDegree,
          kWebMercatorRadius * std::log(std::tan(kPi / 4 + g.lat * kDegree / 2))};
}

// Its inverse: lat = pi/2 - 2 atan(exp(-N / a)).
Geo web_mercator_inverse(const Grid& p) {
  return {p.e / kWebMercatorRadius / kDegree,
          (kPi / 2 - 2 * std::atan(std::exp(-p.n / kWebMercatorRadius))) / kDegree};
}

std::vector<std::string> codes_of(const std::string& sql) {
  std::vector<std::string> out;
  auto rows = embedded().query(sql);
  EXPECT_TRUE(rows.ok()) << sql;
  if (!rows.ok()) return out;
  for (const SqlRow& row : *rows) {
    if (auto code = column_text(row, 0)) out.push_back(*code);
  }
  return out;
}

crs::Crs crs_of(const std::string& code) {
  std::optional<crs::Crs> crs = embedded().crs_by_code(code);
  MERIDRA_INVARIANT(crs.has_value(), "a CRS of the database builds");
  return std::move(*crs);
}

// The transformer from_crs builds: every operation the factory offers, chosen point by point.
std::optional<transformer::Facade> facade(const crs::Crs& source, const crs::Crs& target) {
  auto built = transformer::build_facade(source, target, nullptr, crs::OperationOptions{}, &embedded());
  EXPECT_TRUE(built.ok()) << source.name() << " -> " << target.name();
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

std::optional<engine::Coord2> run(const transformer::Facade& f, const engine::Coord2& c) {
  auto out = f.transform_2d(c.x, c.y);
  if (!out.ok()) return std::nullopt;
  return *out;
}

// How a geographic CRS writes a point: in its angular unit, longitudes from its prime meridian.
struct Angles {
  double unit = 1;      // degrees
  double meridian = 0;  // degrees east of Greenwich
  engine::Coord2 of(const Geo& g) const { return {wrapped(g.lon - meridian) / unit, g.lat / unit}; }
  Geo geo(const engine::Coord2& c) const { return {wrapped(c.x * unit + meridian), c.y * unit}; }
};

Angles angles_of(const crs::Crs& geographic) {
  const crs::GeodeticCrs* g = geographic.as_geodetic();
  MERIDRA_INVARIANT(g != nullptr, "a geographic CRS");
  return {g->coordinate_system.axes.at(0).unit.factor / kDegree, g->datum.prime_meridian.longitude / kDegree};
}

// The gap between two points, in degrees of latitude (the longitude's along its parallel).
double gap(const Geo& a, const Geo& b) {
  return std::max(std::fabs(wrapped(a.lon - b.lon)) * std::cos(a.lat * kDegree), std::fabs(a.lat - b.lat));
}

// The gap between two points of a projected CRS, metres.
double metres_apart(const engine::Coord2& a, const engine::Coord2& b, double unit) {
  return std::hypot(a.x - b.x, a.y - b.y) * unit;
}

Geo centre(const crs::GeoBox& box) {
  const double east = box.crosses_antimeridian() ? box.east + 360 : box.east;
  return {wrapped((box.west + east) / 2), (box.south + box.north) / 2};
}

// The common part of two boxes (its widest piece in longitude), none when they do not meet.
std::optional<crs::GeoBox> overlap(const crs::GeoBox& a, const crs::GeoBox& b) {
  const double south = std::max(a.south, b.south), north = std::min(a.north, b.north);
  const double a_east = a.crosses_antimeridian() ? a.east + 360 : a.east;
  const double b_east = b.crosses_antimeridian() ? b.east + 360 : b.east;
  double west = 0, east = 0;
  for (double turn : {-720.0, -360.0, 0.0, 360.0, 720.0}) {
    const double w = std::max(a.west, b.west + turn), e = std::min(a_east, b_east + turn);
    if (e - w > east - west) west = w, east = e;
  }
  if (!(west < east) || !(south < north)) return std::nullopt;
  return crs::GeoBox{wrapped(west), south, wrapped(east), north};
}

// The middles of the areas of the operations the factory offers from a CRS to WGS 84, the ballpark aside
// (within `within` when given). Empty when the CRS has no operation to WGS 84.
std::vector<Geo> shift_points(const crs::Crs& source, const crs::Crs& wgs84,
                              const std::optional<crs::GeoBox>& within = std::nullopt) {
  std::vector<Geo> out;
  for (const crs::CandidateOperation& c :
       crs::create_operations(source, wgs84, crs::OperationOptions{}, &embedded())) {
    if (c.ballpark) continue;
    std::optional<crs::GeoBox> box = crs::candidate_box(c, &embedded());
    if (box.has_value() && within.has_value()) box = overlap(*box, *within);
    if (!box.has_value()) continue;
    const Geo g = centre(*box);
    bool seen = false;
    for (const Geo& o : out) seen = seen || (o.lon == g.lon && o.lat == g.lat);
    if (!seen) out.push_back(g);
  }
  return out;
}

std::string at(const std::string& code, const Geo& g) {
  return "EPSG:" + code + " at " + std::to_string(g.lon) + " " + std::to_string(g.lat);
}

// The ways between a CRS and WGS 84 and 3857, both ways, as from_crs builds them.
struct Routes {
  std::optional<transformer::Facade> to_wgs84, to_web, from_web, from_wgs84;
  bool built() const { return to_wgs84 && to_web && from_web && from_wgs84; }
};

Routes routes_of(const crs::Crs& crs, const crs::Crs& wgs84, const crs::Crs& web) {
  return {facade(crs, wgs84), facade(crs, web), facade(web, crs), facade(wgs84, crs)};
}

// A point taken to 3857 must land where its WGS 84 point goes by the closed form, within 1 mm. What comes
// back from there, and what comes back from the closed form's inverse of it on 4326, are the caller's to
// compare in the CRS's own terms.
struct Through {
  Geo wgs84;
  engine::Coord2 back, back_via_wgs84;
};

std::optional<Through> through_web_mercator(const Routes& r, const engine::Coord2& point) {
  const std::optional<engine::Coord2> on_wgs84 = run(*r.to_wgs84, point), on_web = run(*r.to_web, point);
  EXPECT_TRUE(on_wgs84 && on_web);
  if (!on_wgs84 || !on_web) return std::nullopt;
  const Grid expected = web_mercator({on_wgs84->x, on_wgs84->y});
  // On the antimeridian an easting and the one a turn of the equator away are the same place.
  const double turn = 2 * kPi * kWebMercatorRadius;
  const double east = on_web->x - expected.e;
  EXPECT_NEAR(east - turn * std::round(east / turn), 0, kMillimetre) << r.to_web->last_operation().value_or("");
  EXPECT_NEAR(on_web->y, expected.n, kMillimetre) << r.to_web->last_operation().value_or("");
  const Geo inverse = web_mercator_inverse(expected);
  const std::optional<engine::Coord2> back = run(*r.from_web, {expected.e, expected.n});
  const std::optional<engine::Coord2> back_via = run(*r.from_wgs84, {inverse.lon, inverse.lat});
  EXPECT_TRUE(back && back_via);
  if (!back || !back_via) return std::nullopt;
  return Through{{on_wgs84->x, on_wgs84->y}, *back, *back_via};
}

struct Counts {
  std::size_t crss = 0, points = 0;
};

// Every current geographic 2D CRS with an operation to WGS 84 reaches 3857 where its WGS 84 point goes by
// the closed form, comes back from there where 4326 comes back, and so to the point itself.
TEST(SphereMapDatumShift, EveryGeographicCrsReachesWebMercatorThroughItsShiftToWgs84) {
  const crs::Crs wgs84 = crs_of("4326"), web = crs_of("3857");
  Counts counts;
  for (const std::string& code : codes_of("SELECT code FROM geodetic_crs WHERE auth_name='EPSG' AND "
                                          "type='geographic 2D' AND deprecated=0 ORDER BY code")) {
    if (code == "4326") continue;
    const crs::Crs source = crs_of(code);
    const std::vector<Geo> points = shift_points(source, wgs84);
    if (points.empty()) continue;
    const Routes routes = routes_of(source, wgs84, web);
    ASSERT_TRUE(routes.built()) << code;
    const Angles angles = angles_of(source);
    ++counts.crss;
    for (const Geo& g : points) {
      SCOPED_TRACE(at(code, g));
      const std::optional<Through> t = through_web_mercator(routes, angles.of(g));
      if (!t) continue;
      EXPECT_LE(gap(angles.geo(t->back), angles.geo(t->back_via_wgs84)), kNanodegrees10)
          << routes.from_web->last_operation().value_or("");
      if (!takes_another_way_back(code)) {
        EXPECT_LE(gap(angles.geo(t->back), g), kRoundTrip) << routes.to_web->last_operation().value_or("") << " / "
                                                           << routes.from_web->last_operation().value_or("");
      }
      ++counts.points;
    }
  }
  std::cout << "geographic CRSs with a shift to WGS 84: " << counts.crss << ", points " << counts.points << "\n";
  EXPECT_GT(counts.crss, 400u);
}

// The map of a projected CRS as the guidance writes it, on the figure of its datum. Parameters by EPSG
// parameter code, in radians and metres: 8801 latitude and 8802 longitude of natural origin, 8806 false
// easting, 8807 false northing, 8823 latitude of the first standard parallel.
using MapForm = Grid (*)(const std::map<int, double>& parameters, const testing::DatasetEllipsoid& e, const Geo& g);

// The radius of the sphere of the ellipsoid's area: a sqrt(qp / 2), qp = (1 - e2) (1 / (1 - e2) - ln((1 - e) /
// (1 + e)) / (2 e)); a for a sphere.
double authalic_radius(const testing::DatasetEllipsoid& ellipsoid) {
  if (ellipsoid.e2 == 0) return ellipsoid.a;
  const double e = std::sqrt(ellipsoid.e2);
  const double qp = (1 - ellipsoid.e2) * (1 / (1 - ellipsoid.e2) - std::log((1 - e) / (1 + e)) / (2 * e));
  return ellipsoid.a * std::sqrt(qp / 2);
}

// Popular Visualisation Pseudo-Mercator: the Mercator on the sphere of the semi-major axis, the geodetic
// latitude taken as the sphere's.
Grid pseudo_mercator(const std::map<int, double>& p, const testing::DatasetEllipsoid& e, const Geo& g) {
  const double dlon = wrapped(g.lon - p.at(8802) / kDegree) * kDegree;
  return {p.at(8806) + e.a * dlon, p.at(8807) + e.a * std::log(std::tan(kPi / 4 + g.lat * kDegree / 2))};
}

// Lambert Azimuthal Equal Area (Spherical): the sphere's formula on the authalic sphere, the geodetic
// latitude taken as the sphere's.
Grid laea_spherical(const std::map<int, double>& p, const testing::DatasetEllipsoid& e, const Geo& g) {
  const double r = authalic_radius(e), lat0 = p.at(8801), lat = g.lat * kDegree;
  const double dlon = wrapped(g.lon - p.at(8802) / kDegree) * kDegree;
  const double cos_c = std::sin(lat0) * std::sin(lat) + std::cos(lat0) * std::cos(lat) * std::cos(dlon);
  const double k = std::sqrt(2 / (1 + cos_c));
  return {p.at(8806) + r * k * std::cos(lat) * std::sin(dlon),
          p.at(8807) + r * k * (std::cos(lat0) * std::sin(lat) - std::sin(lat0) * std::cos(lat) * std::cos(dlon))};
}

// Lambert Cylindrical Equal Area (Spherical): E = FE + R (lon - lon0) cos(lat1), N = FN + R sin(lat) / cos(lat1).
Grid cea_spherical(const std::map<int, double>& p, const testing::DatasetEllipsoid& e, const Geo& g) {
  const double r = authalic_radius(e), lat1 = p.at(8823);
  const double dlon = wrapped(g.lon - p.at(8802) / kDegree) * kDegree;
  return {p.at(8806) + r * dlon * std::cos(lat1), p.at(8807) + r * std::sin(g.lat * kDegree) / std::cos(lat1)};
}

const std::map<int, MapForm> kSphereMaps = {{1024, &pseudo_mercator}, {1027, &laea_spherical}, {9834, &cea_spherical}};

// The conversion of a projected CRS in the EPSG dataset: its method code and its parameters (radians, metres).
std::pair<int, std::map<int, double>> dataset_conversion(const std::string& crs_code) {
  const SqlRows method = dataset_rows(
      "SELECT o.coord_op_method_code FROM epsg_coordinatereferencesystem c JOIN epsg_coordoperation o ON "
      "o.coord_op_code=c.projection_conv_code WHERE c.coord_ref_sys_code=" + crs_code);
  std::map<int, double> parameters;
  for (const SqlRow& row : dataset_rows(
           "SELECT p.parameter_code, p.parameter_value * u.factor_b / u.factor_c FROM "
           "epsg_coordinatereferencesystem c JOIN epsg_coordoperationparamvalue p ON "
           "p.coord_op_code=c.projection_conv_code JOIN epsg_unitofmeasure u ON u.uom_code=p.uom_code WHERE "
           "c.coord_ref_sys_code=" + crs_code)) {
    parameters[static_cast<int>(column_number(row, 0).value_or(0))] = column_number(row, 1).value_or(NAN);
  }
  return {method.empty() ? 0 : static_cast<int>(column_number(method[0], 0).value_or(0)), std::move(parameters)};
}

std::string base_code_of(const crs::ProjectedCrs& p) {
  return p.base.identifier.has_value() && p.base.identifier->authority == "EPSG" ? p.base.identifier->code : "";
}

// A projected CRS reaches WGS 84 where its base does, within 1e-8 degrees, and 3857 where that point goes by
// the closed form; from 3857 it comes back where 4326 comes back, within 1 mm, and so to its point. With
// `map`, the conversion from the base meets the map's closed form too, within 1 mm.
void check_projected(const crs::Crs& projected, const std::string& code, const crs::Crs& wgs84, const crs::Crs& web,
                     Counts& counts, MapForm map = nullptr) {
  const crs::ProjectedCrs* p = projected.as_projected();
  ASSERT_NE(p, nullptr) << code;
  const std::optional<crs::Usage>* usage = projected.usage();
  if (usage == nullptr || !usage->has_value()) return;
  const std::string base_code = base_code_of(*p);
  ASSERT_FALSE(base_code.empty()) << code;
  const crs::Crs base = crs_of(base_code);
  const crs::GeoBox area = crs::box_of(**usage);
  // The points of the operations to WGS 84 within the area, then the middle of the area (and, for a map
  // checked against its closed form, two more inside it), where the base is not compared: outside every
  // operation's area the choice follows the pair's area, which the base and the projected CRS do not share
  // (DHDN's, say, and that of a Gauss-Kruger zone of it at sea, which takes the ballpark).
  std::vector<Geo> points = shift_points(base, wgs84, area);
  const std::size_t shifted = points.size();
  points.push_back(centre(area));
  if (map != nullptr) {
    const double east = area.crosses_antimeridian() ? area.east + 360 : area.east;
    for (const auto& [fx, fy] : {std::pair{0.3, 0.63}, std::pair{0.8, 0.2}}) {
      points.push_back({wrapped(area.west + fx * (east - area.west)), area.south + fy * (area.north - area.south)});
    }
  }
  const std::optional<transformer::Facade> conversion = facade(base, projected), base_to_wgs84 = facade(base, wgs84);
  const Routes routes = routes_of(projected, wgs84, web);
  ASSERT_TRUE(conversion && base_to_wgs84 && routes.built()) << code;
  const auto [method, parameters] = dataset_conversion(code);
  const testing::DatasetEllipsoid ellipsoid = dataset_ellipsoid(base_code);
  const Angles angles = angles_of(base);
  const double unit = p->coordinate_system.axes.at(0).unit.factor;  // metres
  ++counts.crss;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Geo& g = points[i];
    SCOPED_TRACE(at(code, g));
    const engine::Coord2 on_base = angles.of(g);
    const std::optional<engine::Coord2> grid = run(*conversion, on_base);
    if (!grid) continue;  // a corner outside the projection's domain
    if (map != nullptr) {
      const Grid expected = map(parameters, ellipsoid, g);
      EXPECT_LE(metres_apart(*grid, {expected.e, expected.n}, unit), kMillimetre) << method;
    }
    const std::optional<engine::Coord2> base_on_wgs84 = run(*base_to_wgs84, on_base);
    const std::optional<Through> t = through_web_mercator(routes, *grid);
    ASSERT_TRUE(base_on_wgs84);
    if (!t) continue;
    if (i < shifted) {
      EXPECT_LE(gap(t->wgs84, {base_on_wgs84->x, base_on_wgs84->y}), kNanodegrees10)
          << routes.to_wgs84->last_operation().value_or("") << " / " << base_to_wgs84->last_operation().value_or("");
    }
    EXPECT_LE(metres_apart(t->back, t->back_via_wgs84, unit), kMillimetre)
        << routes.from_web->last_operation().value_or("") << " / "
        << routes.from_wgs84->last_operation().value_or("");
    if (!takes_another_way_back(base_code)) {
      EXPECT_LE(metres_apart(t->back, *grid, unit), kRoundTripMetres)
          << routes.to_web->last_operation().value_or("") << " / " << routes.from_web->last_operation().value_or("");
    }
    ++counts.points;
  }
}

std::vector<std::string> current_projected_codes() {
  return codes_of("SELECT code FROM projected_crs WHERE auth_name='EPSG' AND deprecated=0 ORDER BY code");
}

// Every 20th current projected CRS, and 3857 to each of them.
TEST(SphereMapDatumShift, ProjectedCrssReachWebMercatorThroughTheirBase) {
  const crs::Crs wgs84 = crs_of("4326"), web = crs_of("3857");
  const std::vector<std::string> codes = current_projected_codes();
  Counts counts;
  for (std::size_t i = 0; i < codes.size(); i += 20) {
    const std::optional<crs::Crs> projected = embedded().crs_by_code(codes[i]);
    if (!projected.has_value()) continue;  // the grid systems refused by design (see the round-trip sweep)
    check_projected(*projected, codes[i], wgs84, web, counts);
  }
  std::cout << "projected CRSs sampled: " << counts.crss << " of " << codes.size() << ", points " << counts.points
            << "\n";
  EXPECT_GT(counts.crss, 250u);
}

// Whether the map of a CRS takes a sphere: a spherical method, or a PROJ text that names a sphere (+R, +R_A,
// a = b) for a datum on an ellipsoid.
bool maps_on_a_sphere(const crs::Crs& crs, const crs::ProjectedCrs& p) {
  const std::string& method = p.conversion.name;
  if (method.find("(Spherical)") != std::string::npos || method == "Popular Visualisation Pseudo Mercator") return true;
  if (dataset_ellipsoid(base_code_of(p)).e2 == 0) return false;
  const auto text = crs::to_proj_string(crs);
  if (!text.ok()) return false;
  const std::string t = " " + *text + " ";
  if (t.find(" +R=") != std::string::npos || t.find(" +R_") != std::string::npos) return true;
  const std::size_t a = t.find(" +a="), b = t.find(" +b=");
  if (a == std::string::npos || b == std::string::npos) return false;
  return t.substr(a + 4, t.find(' ', a + 1) - a - 4) == t.substr(b + 4, t.find(' ', b + 1) - b - 4);
}

// Every current projected CRS whose map takes a sphere shifts its datum on the datum's own figure: it reaches
// WGS 84 where its base does and 3857 through the closed form, and its map meets its own closed form.
TEST(SphereMapDatumShift, EveryMapOnASphereShiftsOnItsDatumsEllipsoid) {
  const crs::Crs wgs84 = crs_of("4326"), web = crs_of("3857");
  Counts counts;
  std::vector<std::string> found;
  for (const std::string& code : current_projected_codes()) {
    const std::optional<crs::Crs> crs = embedded().crs_by_code(code);
    if (!crs.has_value() || !maps_on_a_sphere(*crs, *crs->as_projected())) continue;
    found.push_back(code);
    const auto form = kSphereMaps.find(dataset_conversion(code).first);
    check_projected(*crs, code, wgs84, web, counts, form == kSphereMaps.end() ? nullptr : form->second);
  }
  std::string list;
  for (const std::string& code : found) list += " " + code;
  std::cout << "projected CRSs mapped on a sphere:" << list << "; points " << counts.points << "\n";
  // 3857, the EASE grids on their sphere (3408, 3409, 3410) and the spherical LAEA on NAD27 (9311).
  EXPECT_GE(found.size(), 5u) << list;
}

}  // namespace
}  // namespace meridra::db
