// A shift to WGS 84 of zeros on every figure of the dataset, as the texts state it: "+towgs84=0,0,0", seven
// zeros, and WKT1's TOWGS84[0,0,0,0,0,0,0]. It says that the datum's geocentric X, Y, Z are WGS 84's, so a point
// from WGS 84 goes through them onto the figure: its latitude and height change with the figure (89 m in latitude
// on the International 1924 figure at 4.45 E 50.505 N), where the point came back unchanged. Only on WGS 84's
// own figure, to a millimetre (GRS 1980's), it moves nothing. Every writer keeps the shift: the CRS's PROJ
// string, WKT2 and WKT1 read back place the point alike. The expected point is computed here, geodetic to
// geocentric on WGS 84 and back to geodetic on the figure.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_by_code.hpp"
#include "crs_texts_as_read.hpp"
#include "db_fixture.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

constexpr double kPi = 3.141592653589793;
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84Rf = 298.257223563;

struct Figure {
  std::string code;
  double a = 0;
  double rf = 0;  // 0 for a sphere
  double es = 0;
};

struct Point {
  double lon, lat, h;
};

Point geodetic_to_geodetic_through_geocentric(const Point& p, double a1, double es1, double a2, double es2) {
  const double phi = p.lat * kPi / 180, lam = p.lon * kPi / 180;
  const double n = a1 / std::sqrt(1 - es1 * std::sin(phi) * std::sin(phi));
  const double x = (n + p.h) * std::cos(phi) * std::cos(lam);
  const double y = (n + p.h) * std::cos(phi) * std::sin(lam);
  const double z = (n * (1 - es1) + p.h) * std::sin(phi);
  const double r = std::hypot(x, y);
  double lat = std::atan2(z, r * (1 - es2));
  double h = 0;
  for (int i = 0; i < 30; ++i) {
    const double n2 = a2 / std::sqrt(1 - es2 * std::sin(lat) * std::sin(lat));
    h = r / std::cos(lat) - n2;
    lat = std::atan2(z, r * (1 - es2 * n2 / (n2 + h)));
  }
  return {std::atan2(y, x) * 180 / kPi, lat * 180 / kPi, h};
}

// Every figure of the dataset in metres: its inverse flattening, or its semi-minor axis.
std::vector<Figure> dataset_figures() {
  std::vector<Figure> out;
  const SqlRows rows = testing::embedded_rows(
      "SELECT e.code, e.semi_major_axis * u.conv_factor, e.inv_flattening, e.semi_minor_axis * u.conv_factor "
      "FROM ellipsoid e JOIN unit_of_measure u ON u.code = e.uom_code ORDER BY e.code");
  for (const SqlRow& row : rows) {
    Figure f;
    f.code = testing::row_text(row, 0);
    const std::optional<double> a = column_number(row, 1);
    const std::optional<double> rf = column_number(row, 2);
    const std::optional<double> b = column_number(row, 3);
    if (!a.has_value()) {
      ADD_FAILURE() << "the ellipsoid " << f.code << " has no semi-major axis";
      continue;
    }
    f.a = *a;
    if (rf.has_value() && *rf > 0) {
      f.rf = *rf;
    } else if (b.has_value() && *b < f.a) {
      f.rf = f.a / (f.a - *b);
    }
    const double flattening = f.rf > 0 ? 1 / f.rf : 0;
    f.es = 2 * flattening - flattening * flattening;
    out.push_back(f);
  }
  return out;
}

crs::Crs by_code(const std::string& code) {
  auto found = crs_record_by_code(embedded(), "EPSG", code);
  MERIDRA_INVARIANT(found.ok(), "a CRS of the dataset builds");
  return std::move(found).value();
}

struct Form {
  std::string name;
  std::string text;
};

std::vector<Form> zero_shift_texts(const Figure& f) {
  const std::string a = common::format_shortest(f.a);
  const std::string rf = common::format_shortest(f.rf);
  const std::string figure = "+a=" + a + (f.rf > 0 ? " +rf=" + rf : " +b=" + a);
  const std::string wkt1 = "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\"," + a + "," + rf +
                           "],TOWGS84[0,0,0,0,0,0,0]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
  return {{"+towgs84=0,0,0", "+proj=longlat " + figure + " +towgs84=0,0,0"},
          {"+towgs84= 7 zeros", "+proj=longlat " + figure + " +towgs84=0,0,0,0,0,0,0"},
          {"WKT1 TOWGS84", wkt1}};
}

// The CRS's own texts, read back: PROJ string, WKT2, WKT1.
std::vector<std::pair<std::string, std::optional<crs::Crs>>> written_back(const crs::Crs& crs) {
  std::vector<std::pair<std::string, std::optional<crs::Crs>>> out;
  auto proj = crs::to_proj_string(crs);
  out.emplace_back("to_proj_string", proj.ok() ? testing::read_as_python(*proj) : std::nullopt);
  for (int version : {0, 2}) {
    auto wkt = crs::write_wkt(crs, version);
    out.emplace_back(version == 0 ? "WKT2" : "WKT1", wkt.ok() ? testing::read_as_python(*wkt) : std::nullopt);
  }
  return out;
}

// The point from `source` to `target`, or none where no transformation gives one.
std::optional<Point> through(const crs::Crs& source, const crs::Crs& target, const Point& p) {
  auto facade = transformer::build_facade(source, target, nullptr, crs::OperationOptions{}, &embedded());
  if (!facade.ok()) return std::nullopt;
  auto got = facade->transform_3d(p.lon, p.lat, p.h);
  if (!got.ok()) return std::nullopt;
  return Point{got->x, got->y, got->z};
}

TEST(ZeroShiftFigures, EveryFigureChangesThroughGeocentricCoordinates) {
  const crs::Crs wgs84 = by_code("4326");
  const crs::Crs wgs84_3d = by_code("4979");
  const double wgs84_es = (2 - 1 / kWgs84Rf) / kWgs84Rf;
  const std::vector<Point> points = {{4.45, 50.505, 0}, {-70.25, -33.45, 0}, {140.1, 35.7, 0}};
  std::vector<std::string> faults;
  std::size_t figures = 0, moved = 0;
  const auto fault = [&](const Figure& f, const std::string& form, const std::string& what) {
    faults.push_back(f.code + " " + form + ": " + what);
  };
  for (const Figure& f : dataset_figures()) {
    ++figures;
    for (const Form& form : zero_shift_texts(f)) {
      const std::optional<crs::Crs> crs = testing::read_as_python(form.text);
      if (!crs.has_value()) {
        fault(f, form.name, "not read");
        continue;
      }
      std::vector<std::pair<std::string, std::optional<crs::Crs>>> forms = {{"as read", crs}};
      for (auto& each : written_back(*crs)) forms.push_back(std::move(each));
      for (const auto& [name, each] : forms) {
        if (!each.has_value()) {
          fault(f, form.name, name + " does not read back");
          continue;
        }
        for (const Point& p : points) {
          const Point want = geodetic_to_geodetic_through_geocentric(p, kWgs84A, wgs84_es, f.a, f.es);
          const std::optional<Point> got = through(wgs84, *each, p);
          // A millimetre: 1e-8 degree.
          if (!got.has_value() || std::fabs(got->lon - want.lon) > 1e-8 || std::fabs(got->lat - want.lat) > 1e-8) {
            std::ostringstream detail;
            detail.precision(12);
            detail << name << " at " << p.lon << " " << p.lat << ": ";
            if (got.has_value()) detail << got->lon << " " << got->lat; else detail << "no point";
            detail << " where the figure gives " << want.lon << " " << want.lat;
            fault(f, form.name, detail.str());
          }
        }
      }
      // The height changes with the figure too: from WGS 84 3D to the text with heights.
      if (form.text.starts_with('+')) {
        const std::optional<crs::Crs> three_d = testing::read_as_python(form.text + " +vunits=m");
        const Point want = geodetic_to_geodetic_through_geocentric(points[0], kWgs84A, wgs84_es, f.a, f.es);
        const std::optional<Point> got =
            three_d.has_value() ? through(wgs84_3d, *three_d, points[0]) : std::nullopt;
        if (!got.has_value() || std::fabs(got->h - want.h) > 1e-3) {
          fault(f, form.name, "the height is not the figure's");
        }
      }
    }
    const Point want = geodetic_to_geodetic_through_geocentric(points[0], kWgs84A, wgs84_es, f.a, f.es);
    if (std::fabs(want.lat - points[0].lat) > 1e-8) ++moved;
  }
  std::cout << figures << " figures, " << moved << " of them more than a millimetre from WGS 84's at "
            << points[0].lon << " " << points[0].lat << "\n";
  EXPECT_GT(figures, 40u);
  EXPECT_GT(moved, 30u);
  for (std::size_t i = 0; i < faults.size() && i < 20; ++i) ADD_FAILURE() << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
}

// On WGS 84's own figure, and GRS 1980's (its semi-minor axis 0.1 mm from WGS 84's), a null shift moves
// nothing. The writers keep it: it says that the text is transformed by it, not by the dataset's operations
// for a datum its definition could be taken for.
TEST(ZeroShiftFigures, OnTheWgs84FigureNothingMoves) {
  const crs::Crs wgs84 = by_code("4326");
  for (const std::string text :
       {"+proj=longlat +ellps=WGS84 +towgs84=0,0,0", "+proj=longlat +ellps=GRS80 +towgs84=0,0,0",
        "+proj=longlat +a=6378137 +rf=298.257223563 +towgs84=0,0,0,0,0,0,0"}) {
    const std::optional<crs::Crs> crs = testing::read_as_python(text);
    ASSERT_TRUE(crs.has_value()) << text;
    auto facade = transformer::build_facade(wgs84, *crs, nullptr, crs::OperationOptions{}, &embedded());
    ASSERT_TRUE(facade.ok()) << text;
    auto got = facade->transform_3d(4.45, 50.505, 0);
    ASSERT_TRUE(got.ok()) << text;
    EXPECT_EQ(got->x, 4.45) << text;
    EXPECT_EQ(got->y, 50.505) << text;
    auto written = crs::to_proj_string(*crs);
    ASSERT_TRUE(written.ok());
    EXPECT_NE(written->find("+towgs84=0,0,0"), std::string::npos) << *written;
    const std::optional<crs::Crs> back = testing::read_as_python(*written);
    ASSERT_TRUE(back.has_value()) << *written;
    EXPECT_TRUE(crs::Crs::is_equivalent(*back, *crs)) << *written;
  }
}

}  // namespace
}  // namespace meridra::db
