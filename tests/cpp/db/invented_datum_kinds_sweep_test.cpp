// What datum a text computes on follows from the datum's own statement, whatever kind of CRS holds it: one
// DATUM of a name no datum of the dataset has, on every figure and prime meridian the dataset's current
// geodetic CRSs use, written as a geographic 2D, geographic 3D and geocentric CRS, a PROJ string with
// "+vunits", a projection of one's own, a map of the dataset on that figure, a derived projected CRS, a
// compound CRS's part and a bound CRS's source. Each computes on the datum the 2D text does, which is the one
// datum of the dataset's current geodetic CRSs on that figure and meridian (found here from the EPSG dataset
// itself), or none where they are on several; and each is transformed from WGS 84 as the 2D text is. The
// datum was decided by identifying the whole CRS: the Hough 1960 figure's 2D text was Marshall Islands 1960
// (EPSG:4732) while its 3D, geocentric and "+vunits" texts and a map of one's own were on no datum, 75-98 m
// away, and a UTM zone 31 on an International 1924 datum renamed was ED50's, on a figure of 127 datums.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "area_middle.hpp"
#include "code_against_text.hpp"
#include "crs/crs_text.hpp"
#include "crs/datum_identity.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "texts_without_identifiers.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::Faults;
using testing::PointResult;

std::string number(double x) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  return ec == std::errc() ? std::string(buffer, end) : "nan";
}

// A figure and prime meridian of the dataset: the ellipsoid in metres (inverse flattening 0 for a sphere),
// the meridian in degrees east of Greenwich, and the datums of the current geodetic CRSs on them.
struct Figure {
  double a = 0, rf = 0, e2 = 0, meridian = 0;
  std::string meridian_code;
  std::set<std::string> datums;
  std::string representative;  // a current geographic 2D CRS on the figure, the first in code order
};

// The figures of the dataset's current geographic 2D and 3D and geocentric CRSs, read from the EPSG dataset
// itself: ellipsoids of one size and shape (within 1 mm and 1e-11, as figures compare) and one meridian are
// one figure.
std::vector<Figure> dataset_figures() {
  std::vector<Figure> out;
  const SqlRows rows = testing::dataset_rows(
      "SELECT c.coord_ref_sys_code, c.datum_code, c.coord_ref_sys_kind FROM epsg_coordinatereferencesystem c "
      "WHERE c.deprecated = 0 AND c.coord_ref_sys_kind IN ('geographic 2D', 'geographic 3D', 'geocentric') "
      "ORDER BY c.coord_ref_sys_code");
  for (const SqlRow& row : rows) {
    const std::string code = testing::row_text(row, 0), datum = testing::row_text(row, 1);
    const testing::DatasetEllipsoid e = testing::dataset_ellipsoid(code);
    // A datum ensemble's meridian is its first member's, as its ellipsoid is.
    const SqlRows pm = testing::dataset_rows(
        "SELECT d.prime_meridian_code FROM epsg_datum d WHERE d.datum_code = coalesce((SELECT m.datum_code FROM "
        "epsg_datumensemblemember m WHERE m.datum_ensemble_code = " + datum +
        " ORDER BY m.datum_sequence LIMIT 1), " + datum + ")");
    if (std::isnan(e.a) || pm.empty()) continue;
    const std::string meridian = testing::row_text(pm[0], 0);
    Figure* figure = nullptr;
    for (Figure& f : out) {
      if (std::fabs(f.a - e.a) < 1e-3 && std::fabs(f.e2 - e.e2) < 1e-11 && f.meridian_code == meridian) figure = &f;
    }
    if (figure == nullptr) {
      figure = &out.emplace_back();
      figure->a = e.a;
      figure->e2 = e.e2;
      figure->meridian_code = meridian;
    }
    figure->datums.insert(datum);
    if (figure->representative.empty() && testing::row_text(row, 2) == "geographic 2D") figure->representative = code;
  }
  return out;
}

// The figure's numbers as the dataset's CRS of the representative code has them (the meridian in degrees).
bool take_numbers(Figure& figure) {
  const crs::Crs crs = testing::by_code(figure.representative);
  const crs::GeodeticCrs* g = crs.as_geodetic();
  if (g == nullptr) return false;
  figure.a = g->datum.ellipsoid.a;
  const double f = 1 - g->datum.ellipsoid.b / g->datum.ellipsoid.a;
  figure.rf = f == 0 ? 0 : 1 / f;
  figure.meridian = g->datum.prime_meridian.longitude * crs::kRadToDeg;
  return true;
}

constexpr const char* kDegree = "ANGLEUNIT[\"degree\",0.0174532925199433]";
constexpr const char* kMetre = "LENGTHUNIT[\"metre\",1]";

// The texts of one invented datum on a figure, by kind.
struct InventedTexts {
  std::string datum, geographic_2d, geographic_3d, geocentric, vunits, own_map, derived;
};

InventedTexts invented_texts(const Figure& f, double lon, double lat) {
  InventedTexts t;
  t.datum = "DATUM[\"An invented datum\",ELLIPSOID[\"E\"," + number(f.a) + "," + number(f.rf) + "," + kMetre +
            "]],PRIMEM[\"M\"," + number(f.meridian) + "," + kDegree + "]";
  const std::string lat_lon = std::string(",AXIS[\"lat\",north,ORDER[1],") + kDegree + "],AXIS[\"lon\",east,ORDER[2]," +
                              kDegree + "]";
  t.geographic_2d = "GEOGCRS[\"G2\"," + t.datum + ",CS[ellipsoidal,2]" + lat_lon + "]";
  t.geographic_3d = "GEOGCRS[\"G3\"," + t.datum + ",CS[ellipsoidal,3]" + lat_lon + ",AXIS[\"h\",up,ORDER[3]," +
                    kMetre + "]]";
  t.geocentric = "GEODCRS[\"GC\"," + t.datum + ",CS[Cartesian,3],AXIS[\"X\",geocentricX,ORDER[1]," + kMetre +
                 "],AXIS[\"Y\",geocentricY,ORDER[2]," + kMetre + "],AXIS[\"Z\",geocentricZ,ORDER[3]," + kMetre + "]]";
  t.vunits = "+proj=longlat +a=" + number(f.a) + (f.rf == 0 ? " +b=" + number(f.a) : " +rf=" + number(f.rf)) +
             " +pm=" + number(f.meridian) + " +vunits=m +no_defs +type=crs";
  // A Transverse Mercator of one's own about the point, its meridian from the prime meridian.
  const std::string base = "BASEGEOGCRS[\"B\"," + t.datum + "]";
  const std::string conversion =
      "CONVERSION[\"Own\",METHOD[\"Transverse Mercator\",ID[\"EPSG\",9807]],PARAMETER[\"Latitude of natural "
      "origin\"," + number(std::round(lat)) + "," + kDegree + "],PARAMETER[\"Longitude of natural origin\"," +
      number(std::round(lon - f.meridian)) + "," + kDegree + "],PARAMETER[\"Scale factor at natural origin\","
      "0.9999,SCALEUNIT[\"unity\",1]],PARAMETER[\"False easting\",123456.7," + kMetre + "],PARAMETER[\"False "
      "northing\",765432.1," + kMetre + "]]";
  const std::string map_axes = std::string("CS[Cartesian,2],AXIS[\"E\",east,ORDER[1],") + kMetre +
                               "],AXIS[\"N\",north,ORDER[2]," + kMetre + "]";
  t.own_map = "PROJCRS[\"P\"," + base + "," + conversion + "," + map_axes + "]";
  // The same map with its axes in the other order, by a deriving conversion.
  t.derived = "DERIVEDPROJCRS[\"D\",BASEPROJCRS[\"BP\"," + base + "," + conversion +
              "],DERIVINGCONVERSION[\"Swap\",METHOD[\"axis order change\",ID[\"EPSG\",9843]]],CS[Cartesian,2],"
              "AXIS[\"N\",north,ORDER[1]," + kMetre + "],AXIS[\"E\",east,ORDER[2]," + kMetre + "]]";
  return t;
}

// A CRS text of the dataset with the name of its geodetic datum (or ensemble) changed and its identifiers
// taken off: the same definition on a datum no name of the dataset names.
std::optional<std::string> renamed_datum(const crs::Crs& crs) {
  const auto wkt = crs::write_wkt(crs, 0);
  if (!wkt.ok()) return std::nullopt;
  static const std::regex datum(R"re(([^A-Z])(DATUM|ENSEMBLE)\["[^"]*")re");
  const std::string bare = testing::without_identifiers(*wkt);
  std::smatch m;
  if (!std::regex_search(bare, m, datum)) return std::nullopt;
  std::string out = m.prefix().str() + m[1].str() + "DATUM[\"An invented datum\"" + m.suffix().str();
  // An ensemble's members and accuracy have no place in a DATUM.
  out = std::regex_replace(out, std::regex(R"re(,MEMBER\["[^"]*"(,ID\[[^\]]*\])?\])re"), "");
  out = std::regex_replace(out, std::regex(R"re(,ENSEMBLEACCURACY\[[^\]]*\])re"), "");
  return out;
}

// The current projected CRS of the lowest code on the figure's representative's datum, where it has one.
std::optional<std::string> projected_on(const std::string& geographic_code) {
  const std::vector<std::string> codes = testing::codes_of(
      "SELECT p.code FROM projected_crs p WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 AND p.geodetic_crs_code = '" +
      geographic_code + "' ORDER BY CAST(p.code AS INTEGER) LIMIT 1");
  if (codes.empty()) return std::nullopt;
  return codes.front();
}

std::optional<crs::Crs> read_unfolded(const std::string& text) {
  auto read = crs::read_crs_text(text, [](std::uint32_t code) { return embedded().epsg_crs(code); });
  if (!read.ok()) return std::nullopt;
  return std::move(read).value();
}

std::string text_of(const std::optional<std::string>& datum) { return datum.value_or("none"); }

// Geocentric X, Y, Z of a point, its longitude counted from the datum's prime meridian, as the geographic
// CRS on the datum counts it.
engine::Coord3 geocentric(const Figure& f, double lon, double lat, double h) {
  const double phi = lat * crs::kDegToRad, lambda = lon * crs::kDegToRad;
  const double n = f.a / std::sqrt(1 - f.e2 * std::sin(phi) * std::sin(phi));
  return {(n + h) * std::cos(phi) * std::cos(lambda), (n + h) * std::cos(phi) * std::sin(lambda),
          (n * (1 - f.e2) + h) * std::sin(phi)};
}

TEST(InventedDatumKinds, EveryKindComputesOnTheDatumOfThe2dText) {
  const std::vector<Figure> figures = dataset_figures();
  const crs::Crs wgs84 = testing::by_code("4326"), wgs84_3d = testing::by_code("4979");
  Faults faults;
  std::size_t on_one_datum = 0, on_none = 0, transformed = 0, dataset_maps = 0;
  for (Figure f : figures) {
    if (f.representative.empty() || !take_numbers(f)) continue;
    const std::string what = "figure of " + f.representative + " (" + number(f.a) + ", " + number(f.rf) + ", " +
                             number(f.meridian) + ")";
    // The one datum of the dataset's current geodetic CRSs on the figure, or none.
    const std::optional<std::string> expected =
        f.datums.size() == 1 ? std::optional<std::string>(*f.datums.begin()) : std::nullopt;
    (expected.has_value() ? on_one_datum : on_none)++;
    const std::optional<std::pair<double, double>> middle = testing::middle_of(testing::by_code(f.representative));
    if (!middle.has_value()) {
      faults.add("no area of use", what);
      continue;
    }
    const auto [lon, lat] = *middle;
    const InventedTexts t = invented_texts(f, lon, lat);
    std::vector<std::pair<std::string, std::string>> single = {
        {"geographic 2D", t.geographic_2d}, {"geographic 3D", t.geographic_3d}, {"geocentric", t.geocentric},
        {"PROJ +vunits", t.vunits},         {"own map", t.own_map},             {"derived projected", t.derived}};
    std::optional<crs::Crs> dataset_map;
    if (const std::optional<std::string> projected = projected_on(f.representative)) {
      if (std::optional<std::string> text = renamed_datum(testing::by_code(*projected))) {
        single.emplace_back("dataset map " + *projected, *text);
        ++dataset_maps;
      }
    }
    std::map<std::string, crs::Crs> read;
    for (const auto& [kind, text] : single) {
      std::optional<crs::Crs> crs = testing::read_as_python(text);
      if (!crs.has_value()) {
        faults.add("not read: " + kind, what, text);
        continue;
      }
      const std::optional<std::string> datum = crs::computed_datum(*crs, embedded());
      if (datum != expected) faults.add(kind + " on another datum", what, text_of(datum) + " | " + text_of(expected));
      read.emplace(kind, std::move(*crs));
    }
    // A compound CRS's part and a bound CRS's source are the datum the 2D text is: equal to the same CRS made
    // of the 2D CRS of that datum, on a figure of one datum, and to none of the representative's otherwise.
    // The same 2D text on the datum of that code, by the datum's identifier.
    const std::string coded_datum = expected.has_value() ? *expected : *embedded().datum_code(f.representative);
    std::string coded_text = t.geographic_2d;
    const std::string::size_type figure_end = coded_text.find("]],PRIMEM");
    coded_text.insert(figure_end + 1, ",ID[\"EPSG\"," + coded_datum + "]");
    const std::string height =
        std::string(",VERTCRS[\"V\",VDATUM[\"An invented height\"],CS[vertical,1],AXIS[\"H\",up,") + kMetre + "]]";
    const std::string shift = std::string(",TARGETCRS[") + crs::write_wkt(wgs84, 0).value() +
                              "],ABRIDGEDTRANSFORMATION[\"T\",METHOD[\"Geocentric translations\",ID[\"EPSG\",9603]],"
                              "PARAMETER[\"X-axis translation\",1," + kMetre + ",ID[\"EPSG\",8605]],PARAMETER[\"Y-axis "
                              "translation\",2," + kMetre + ",ID[\"EPSG\",8606]],PARAMETER[\"Z-axis translation\",3," +
                              kMetre + ",ID[\"EPSG\",8607]]]]";
    const auto of_2d = [&](const std::string& geographic) {
      return std::vector<std::pair<std::string, std::string>>{
          {"compound part", "COMPOUNDCRS[\"C\"," + geographic + height + "]"},
          {"bound source", "BOUNDCRS[SOURCECRS[" + geographic + "]" + shift}};
    };
    const auto invented_forms = of_2d(t.geographic_2d), coded_forms = of_2d(coded_text);
    for (std::size_t i = 0; i < invented_forms.size(); ++i) {
      const std::optional<crs::Crs> x = read_unfolded(invented_forms[i].second);
      const std::optional<crs::Crs> y = read_unfolded(coded_forms[i].second);
      if (!x.has_value() || !y.has_value()) {
        faults.add("not read: " + invented_forms[i].first, what);
        continue;
      }
      if (!crs::same_definitions(*x, *y)) {
        faults.add("definitions differ: " + invented_forms[i].first, what);
      } else if (crs::on_same_datums(*x, *y, embedded()) != expected.has_value()) {
        faults.add(invented_forms[i].first + " on another datum", what, text_of(expected));
      }
    }
    // Each kind is transformed from WGS 84 as the 2D text is.
    const auto found_2d = read.find("geographic 2D");
    if (found_2d == read.end()) continue;
    const crs::Crs& g2 = found_2d->second;
    const std::optional<transformer::Facade> into_2d = testing::facade(wgs84, g2);
    if (!into_2d.has_value()) {
      faults.add("no transformation: geographic 2D", what);
      continue;
    }
    // Points go east value first: longitude, latitude on the text's datum.
    const PointResult at_2d = into_2d->transform_3d(lon, lat, 0);
    const PointResult at_3d_by_2d =
        testing::facade(wgs84_3d, read.at("geographic 3D"))->transform_3d(lon, lat, 0);  // for the height
    if (!at_2d.ok() || !at_3d_by_2d.ok()) {
      faults.add("not transformed: geographic 2D or 3D", what);
      continue;
    }
    ++transformed;
    const double on_lon = at_2d->x, on_lat = at_2d->y, on_h = at_3d_by_2d->z;
    // Within a millimetre: 1e-8 of a degree, or a millimetre of a length.
    const auto check = [&](const std::string& kind, const crs::Crs& hub, const crs::Crs& target, double x, double y,
                           double z, bool angles) {
      const std::optional<transformer::Facade> into = testing::facade(hub, target);
      if (!into.has_value()) return faults.add("no transformation: " + kind, what);
      const PointResult got = into->transform_3d(lon, lat, 0);
      const double horizontal = angles ? 1e-8 : 1e-3;
      const bool off = !got.ok() || std::fabs(got->x - x) > horizontal || std::fabs(got->y - y) > horizontal ||
                       std::fabs(got->z - z) > 1e-3;
      if (off) {
        faults.add(kind + " transformed otherwise", what,
                   testing::text_of(got) + " where the 2D text gives " + number(x) + " " + number(y) + " " + number(z));
      }
    };
    check("geographic 3D", wgs84_3d, read.at("geographic 3D"), on_lon, on_lat, on_h, true);
    if (const auto v = read.find("PROJ +vunits"); v != read.end()) {
      check("PROJ +vunits", wgs84_3d, v->second, on_lon, on_lat, on_h, true);
    }
    if (const auto gc = read.find("geocentric"); gc != read.end()) {
      const engine::Coord3 xyz = geocentric(f, on_lon, on_lat, on_h);
      check("geocentric", wgs84_3d, gc->second, xyz.x, xyz.y, xyz.z, false);
    }
    // A map's coordinates are those of the 2D text's point projected: the 2D text to the map is a conversion.
    for (const auto& [kind, crs] : read) {
      if (crs.kind() != crs::CrsKind::Projected && crs.kind() != crs::CrsKind::DerivedProjected) continue;
      const std::optional<transformer::Facade> project = testing::facade(g2, crs);
      const PointResult map = project.has_value() ? project->transform_3d(on_lon, on_lat, 0) : PointResult(at_2d);
      if (!project.has_value() || !map.ok()) {
        faults.add("not projected: " + kind, what);
        continue;
      }
      check(kind, wgs84, crs, map->x, map->y, 0, false);
    }
  }
  std::cout << figures.size() << " figures: " << on_one_datum << " of one datum, " << on_none << " of several, "
            << transformed << " transformed, " << dataset_maps << " with a map of the dataset\n";
  EXPECT_GE(on_one_datum, 25u);
  EXPECT_GE(on_none, 20u);
  EXPECT_GE(transformed, 50u);
  EXPECT_GE(dataset_maps, 40u);
  faults.report();
}

}  // namespace
}  // namespace meridra::db
