// Every projection method of the dataset survives its WKT: for the first CRSs of each conversion method
// (by code), the CRS read back from its WKT2 and WKT1 texts is the same CRS and places points inside the
// area of use where the CRS itself does. The Pseudo-Mercator read back as the ellipsoidal Mercator
// (32.75 km off at 50N) and a south-orientated grid with its signs flipped before the method rules were
// shared by the database's text and the readers.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "crs/proj_string_writer.hpp"
#include "crs/projected_equivalence.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_by_code.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

struct Sample {
  std::string code;
  std::string method;
  double west, south, east, north;
};

// The first `per_method` projected CRSs of each conversion method that have an extent.
std::vector<Sample> samples(std::size_t per_method) {
  auto rows = embedded().query(
      "SELECT p.code, m.name, e.west_lon, e.south_lat, e.east_lon, e.north_lat FROM projected_crs p "
      "JOIN conversion_table c ON c.auth_name = 'EPSG' AND c.code = p.conversion_code "
      "JOIN conversion_method m ON m.code = c.method_code "
      "JOIN usage u ON u.object_table_name = 'projected_crs' AND u.object_code = p.code "
      "JOIN extent e ON e.code = u.extent_code WHERE p.auth_name = 'EPSG' ORDER BY m.name, p.code");
  EXPECT_TRUE(rows.ok());
  std::vector<Sample> out;
  std::map<std::string, std::size_t> taken;
  if (!rows.ok()) return out;
  for (const SqlRow& row : *rows) {
    const auto code = column_text(row, 0);
    const auto method = column_text(row, 1);
    const auto w = column_number(row, 2), s = column_number(row, 3), e = column_number(row, 4),
               n = column_number(row, 5);
    if (!code || !method || !w || !s || !e || !n) continue;
    if (!out.empty() && out.back().code == *code) continue;  // one usage per CRS
    if (taken[*method]++ >= per_method) continue;
    out.push_back(Sample{*code, *method, *w, *s, *e, *n});
  }
  return out;
}

// Points inside the extent (degrees), away from its edges.
std::vector<std::pair<double, double>> points_in(const Sample& s) {
  const double east = s.east < s.west ? s.east + 360 : s.east;
  std::vector<std::pair<double, double>> out;
  for (const auto& [fx, fy] : {std::pair{0.3, 0.63}, std::pair{0.5, 0.5}, std::pair{0.8, 0.2}}) {
    double lon = s.west + fx * (east - s.west);
    if (lon > 180) lon -= 360;
    out.emplace_back(lon, s.south + fy * (s.north - s.south));
  }
  return out;
}

// The projection of a CRS from its own base, without the database (the conversion alone).
transformer::Facade projection_of(const crs::Crs& crs) {
  auto base = crs.base_crs();
  EXPECT_TRUE(base.has_value());
  auto facade = transformer::build_facade(*base, crs, nullptr, crs::OperationOptions{}, nullptr);
  EXPECT_TRUE(facade.ok());
  return std::move(facade).value();
}

// The number of points inside the sample's extent that both facades place within a micrometre of each
// other (points neither can place do not count; one placing a point the other cannot fails).
int compare_points(const transformer::Facade& own, const transformer::Facade& read, const Sample& s,
                   const std::string& what) {
  int placed = 0;
  for (const auto& [lon, lat] : points_in(s)) {
    auto a = own.transform_2d(lon, lat);
    auto b = read.transform_2d(lon, lat);
    EXPECT_EQ(a.ok(), b.ok()) << s.code << " at " << lon << " " << lat;
    if (!a.ok() || !b.ok()) continue;
    EXPECT_NEAR(a->x, b->x, 1e-6) << s.code << " " << s.method << " " << what;
    EXPECT_NEAR(a->y, b->y, 1e-6) << s.code << " " << s.method << " " << what;
    ++placed;
  }
  return placed;
}

TEST(EpsgWktRoundTrip, EveryMethodGivesTheSameCoordinates) {
  const std::vector<Sample> all = samples(2);
  std::map<std::string, int> methods;
  for (const Sample& s : all) methods[s.method] = 0;
  // The dataset's methods number about fifty; the sample must reach them all.
  EXPECT_GE(methods.size(), 40u);
  int compared = 0;
  for (const Sample& s : all) {
    auto crs = crs_record_by_code(embedded(), "EPSG", s.code);
    if (!crs.ok()) continue;  // a method without a PROJ projection (Tunisia Mining Grid, the zoned grid system)
    const transformer::Facade own = projection_of(*crs);
    for (std::uint8_t version : {0, 2}) {
      auto text = crs::write_wkt(*crs, version);
      ASSERT_TRUE(text.ok()) << s.code;
      auto back = crs::parse_wkt(*text);
      ASSERT_TRUE(back.ok()) << s.code << "\n" << *text;
      // The projection reads back as the same one (the datum's identity is another matter: a datum the
      // PROJ text names by keyword, such as NAD83, reads back as its ellipsoid).
      ASSERT_EQ(back->kind(), crs::CrsKind::Projected) << s.code;
      EXPECT_EQ(back->as_projected()->conversion.method, crs->as_projected()->conversion.method) << s.code;
      EXPECT_TRUE(crs::conversions_and_units_agree(*crs->as_projected(), *back->as_projected()))
          << s.code << " " << s.method << "\n" << *text << "\n" << crs::to_proj_string(*crs).value_or("") << "\n"
          << crs::to_proj_string(*back).value_or("");
      EXPECT_EQ(back->axis_at(0)->direction, crs->axis_at(0)->direction) << s.code;
      EXPECT_EQ(back->axis_at(1)->direction, crs->axis_at(1)->direction) << s.code;
      const int placed = compare_points(own, projection_of(*back), s, "WKT version " + std::to_string(version));
      methods[s.method] += placed;
      compared += placed;
    }
  }
  EXPECT_GT(compared, 400);
}

// The WKT1 text with the name of every PARAMETER spelt otherwise by `spell`.
std::string respelt(const std::string& text, std::string (*spell)(const std::string&)) {
  static const std::string kKey = "PARAMETER[\"";
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(kKey, at)) != std::string::npos;) {
    const std::size_t name = found + kKey.size();
    const std::size_t end = text.find('"', name);
    out += text.substr(at, name - at) + spell(text.substr(name, end - name));
    at = end;
  }
  return out + text.substr(at);
}

// "false_easting" -> "FALSE EASTING"
std::string spaced_upper(const std::string& name) {
  std::string out;
  for (char c : name) out.push_back(c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

// "false_easting" -> "falseEasting"
std::string camel(const std::string& name) {
  std::string out;
  bool word_start = false;
  for (char c : name) {
    if (c == '_' || c == ' ') {
      word_start = !out.empty();
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    out.push_back(static_cast<char>(word_start ? std::toupper(u) : out.empty() ? std::tolower(u) : c));
    word_start = false;
  }
  return out;
}

std::string misspelt(const std::string& name) { return name + "x"; }

// Every WKT1 parameter name the methods of the dataset are written with reads in other spellings (upper
// case with blanks, camel case) as the parameter it names, placing points as the CRS does; with a letter
// too many it is refused by name, where it was dropped and its default taken.
TEST(EpsgWktRoundTrip, Wkt1ParameterNamesReadInAnySpelling) {
  int compared = 0, refused = 0;
  for (const Sample& s : samples(1)) {
    auto crs = crs_record_by_code(embedded(), "EPSG", s.code);
    if (!crs.ok()) continue;
    auto text = crs::write_wkt(*crs, 2);
    ASSERT_TRUE(text.ok()) << s.code;
    if (text->find("PARAMETER[") == std::string::npos) continue;
    const transformer::Facade own = projection_of(*crs);
    for (auto spell : {&spaced_upper, &camel}) {
      const std::string variant = respelt(*text, spell);
      auto back = crs::parse_wkt(variant);
      ASSERT_TRUE(back.ok()) << s.code << "\n" << variant << "\n" << back.error().fmt();
      compared += compare_points(own, projection_of(*back), s, variant);
    }
    auto wrong = crs::parse_wkt(respelt(*text, &misspelt));
    ASSERT_FALSE(wrong.ok()) << s.code << "\n" << respelt(*text, &misspelt);
    EXPECT_EQ(wrong.error().kind(), engine::OpErrorKind::InvalidCrs);
    EXPECT_NE(wrong.error().message().find("x\" of the projection"), std::string::npos) << wrong.error().message();
    ++refused;
  }
  EXPECT_GT(compared, 200);
  EXPECT_GE(refused, 40);
}

}  // namespace
}  // namespace meridra::db

namespace meridra::db {
namespace {

// NTF (Paris) gives its latitudes and longitudes in grads; the projected CRSs on it state their origin in
// grads too. Both WKT forms keep the unit, and 52 grad, the natural origin of Lambert zone II, is the
// false origin (600000, 2200000) in the CRS and in the CRS read back. They were read and written in
// degrees, which put the origin at northing 2779074.64.
TEST(EpsgWktRoundTrip, GradsStayGrads) {
  auto geographic = crs_record_by_code(embedded(), "EPSG", "4807");
  auto projected = crs_record_by_code(embedded(), "EPSG", "27572");
  ASSERT_TRUE(geographic.ok() && projected.ok());
  const double grad = 3.141592653589793 / 200;
  for (std::uint8_t version : {0, 2}) {
    auto g_text = crs::write_wkt(*geographic, version);
    auto p_text = crs::write_wkt(*projected, version);
    ASSERT_TRUE(g_text.ok() && p_text.ok());
    auto g = crs::parse_wkt(*g_text);
    auto p = crs::parse_wkt(*p_text);
    ASSERT_TRUE(g.ok() && p.ok()) << *g_text << "\n" << *p_text;
    for (const crs::Crs* c : {&*geographic, &*g}) {
      EXPECT_EQ(c->axis_at(0)->unit_name, "grad") << *g_text;
      EXPECT_NEAR(c->axis_at(1)->unit_factor, grad, 1e-15);
    }
    EXPECT_EQ(p->as_projected()->base.coordinate_system.axes.at(0).unit.name, "grad") << *p_text;
    for (const crs::Crs* target : {&*projected, &*p}) {
      auto facade = transformer::build_facade(*g, *target, nullptr, crs::OperationOptions{}, nullptr);
      ASSERT_TRUE(facade.ok());
      auto origin = facade->transform_2d(0, 52);
      ASSERT_TRUE(origin.ok());
      EXPECT_NEAR(origin->x, 600000, 1e-6) << int(version);
      EXPECT_NEAR(origin->y, 2200000, 1e-6) << int(version);
      auto back = facade->transform_2d(600000, 2200000, transformer::PointCall{true, false});
      ASSERT_TRUE(back.ok());
      EXPECT_NEAR(back->x, 0, 1e-12);
      EXPECT_NEAR(back->y, 52, 1e-12);
    }
  }
}

}  // namespace
}  // namespace meridra::db
