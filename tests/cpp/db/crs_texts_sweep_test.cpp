// Every current CRS of the dataset, of every kind the database holds (geographic 2D and 3D, geocentric,
// projected, vertical, compound), written as WKT2 (also with the 2015 keywords and without its identifiers),
// as WKT1 and as a PROJ string and read back, is the same CRS: the same kind, axes (order, directions,
// units), ellipsoid, prime meridian and conversion, the same EPSG code, and it places points as the CRS itself
// does, both ways, within a millimetre. The points lie inside the CRS's area of use and come from a CRS of
// the same figure and meridian (latitude, longitude and a height), so that the comparison is the CRS's own
// maths, not its datum's place among the dataset's operations; a PROJ string, which cannot name a datum, is
// checked so too. What a text cannot carry is a loss only where the text has no place for it, each checked
// for what it is (a PROJ string has no vertical CRS, no geographic CRS in another angle unit than the degree,
// no datum name); every other difference fails.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crs/epsg_projection.hpp"
#include "crs/factory/usable_crs.hpp"
#include "crs/identification_match.hpp"
#include "crs/identify.hpp"
#include "crs/proj_string_reader.hpp"
#include "crs/proj_string_writer.hpp"
#include "crs/projected_equivalence.hpp"
#include "crs/wkt/wkt_reader.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "db/crs_by_code.hpp"
#include "crs_texts_as_read.hpp"
#include "db/sql_rows.hpp"
#include "db_fixture.hpp"
#include "texts_without_identifiers.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::millimetre_in;
using testing::without_identifiers;

struct Code {
  std::string code;
  std::string kind;  // as the database's tables say: geographic 2D ... compound
};

std::vector<Code> current_codes() {
  std::vector<Code> out;
  const char* queries[] = {
      "SELECT code, type FROM geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code",
      "SELECT code, 'projected' FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code",
      "SELECT code, 'vertical' FROM vertical_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code",
      "SELECT code, 'compound' FROM compound_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code"};
  for (const char* sql : queries) {
    auto rows = embedded().query(sql);
    EXPECT_TRUE(rows.ok()) << sql;
    if (!rows.ok()) continue;
    for (const SqlRow& row : *rows) out.push_back({column_text(row, 0).value_or(""), column_text(row, 1).value_or("")});
  }
  return out;
}

// The geodetic CRS under a CRS: its own, a projected CRS's base, a compound CRS's horizontal part's.
const crs::GeodeticCrs* geodetic_of(const crs::Crs& crs) {
  if (const crs::CompoundCrs* k = crs.as_compound()) {
    return k->components.empty() ? nullptr : geodetic_of(k->components[0]);
  }
  return crs.geodetic_base();
}

crs::Crs height_in_metres() {
  return crs::Crs(crs::VerticalCrs{"points", crs::VerticalDatum{"points", std::nullopt, std::nullopt},
                                   crs::gravity_height_metre_axes(), std::nullopt, std::nullopt});
}

// The CRS points are given in: latitude, longitude and ellipsoidal height on the CRS's own figure and
// prime meridian, in degrees and metres, with no shift of its own (a compound CRS's height a height in
// metres).
std::optional<crs::Crs> neutral_of(const crs::Crs& crs) {
  const crs::GeodeticCrs* base = geodetic_of(crs);
  // A height alone has no operation from another height without the database (not even from its own
  // datum's): its axis, which the comparisons check, is what places its values.
  if (base == nullptr) return std::nullopt;
  crs::GeodeticDatum datum = base->datum;
  datum.towgs84.reset();
  datum.identifier.reset();
  datum.ensemble.reset();
  datum.name = "points";
  datum.datum_keyword.reset();
  const bool compound = crs.kind() == crs::CrsKind::Compound;
  crs::Crs geographic = crs::Crs::geographic(
      crs::GeodeticCrs{std::move(datum), "points", compound ? crs::geographic_2d_axes() : crs::geographic_3d_axes(),
                       std::nullopt, std::nullopt});
  if (!compound) return geographic;
  return crs::Crs(crs::CompoundCrs{"points", {std::move(geographic), height_in_metres()}, std::nullopt, std::nullopt});
}

// The middle and two inner points of the area of use, as longitude from the CRS's prime meridian and
// latitude in degrees.
std::vector<std::pair<double, double>> points_of(const crs::Crs& crs) {
  const std::optional<crs::Usage>* usage = crs.usage();
  std::vector<std::pair<double, double>> out;
  if (usage == nullptr || !usage->has_value()) return out;
  const crs::Usage& area = **usage;
  const crs::GeodeticCrs* base = geodetic_of(crs);
  const double meridian = base != nullptr ? base->datum.prime_meridian.longitude * crs::kRadToDeg : 0;
  const double east = area.east < area.west ? area.east + 360 : area.east;
  for (const auto& [fx, fy] : {std::pair{0.5, 0.5}, std::pair{0.3, 0.63}, std::pair{0.8, 0.2}}) {
    double lon = area.west + fx * (east - area.west) - meridian;
    lon -= 360 * std::round(lon / 360);
    out.emplace_back(lon, area.south + fy * (area.north - area.south));
  }
  return out;
}

struct Form {
  const char* name;
  std::function<engine::OpResult<std::string>(const crs::Crs&)> write;
  std::function<engine::OpResult<crs::Crs>(const std::string&)> read;
  bool carries_identifiers;
};

const std::vector<Form>& forms() {
  static const std::vector<Form> all = {
      {"WKT2", [](const crs::Crs& c) { return crs::write_wkt(c, 0); }, crs::parse_wkt, true},
      {"WKT2:2015", [](const crs::Crs& c) { return crs::write_wkt(c, 1); }, crs::parse_wkt, true},
      {"WKT2 without identifiers",
       [](const crs::Crs& c) -> engine::OpResult<std::string> {
         MERIDRA_TRY(std::string text, crs::write_wkt(c, 0));
         return without_identifiers(std::move(text));
       },
       crs::parse_wkt, false},
      {"WKT1", [](const crs::Crs& c) { return crs::write_wkt(c, 2); }, crs::parse_wkt, true},
      {"PROJ", crs::to_proj_string, crs::parse_proj_string, false},
  };
  return all;
}

// What each text loses, and why; a difference of another kind fails.
struct Tally {
  std::map<std::string, std::size_t> losses;   // "kind / form / what"
  std::map<std::string, std::vector<std::string>> failures;
  void lose(const std::string& kind, const std::string& form, const std::string& what) {
    ++losses[kind + " / " + form + " / " + what];
  }
  void fail(const std::string& kind, const std::string& form, const std::string& what, const std::string& code,
            const std::string& detail = "") {
    failures[kind + " / " + form + " / " + what].push_back(code + (detail.empty() ? "" : " (" + detail + ")"));
  }
};

bool same_axes(const crs::Crs& a, const crs::Crs& b, std::string& detail) {
  if (a.axis_count() != b.axis_count()) {
    detail = std::to_string(a.axis_count()) + " axes, " + std::to_string(b.axis_count()) + " read back";
    return false;
  }
  for (std::size_t i = 0; i < a.axis_count(); ++i) {
    const auto x = a.axis_at(i), y = b.axis_at(i);
    if (x->direction != y->direction || std::fabs(x->unit_factor / y->unit_factor - 1) > 1e-12) {
      detail = std::string(crs::axis_direction_text(x->direction)) + " " + x->unit_name + ", " +
               std::string(crs::axis_direction_text(y->direction)) + " " + y->unit_name;
      return false;
    }
  }
  return true;
}

bool in_degrees(const crs::Crs& crs) {
  const crs::GeodeticCrs* g = geodetic_of(crs);
  return g == nullptr || g->coordinate_system.axes.empty() || crs::is_degree(g->coordinate_system.axes[0].unit);
}

// Whether the database CRS `found` is the CRS read back, on the CRS's datum: the dataset states some grids
// twice on one datum (a 3-degree Gauss-Kruger zone and the 6-degree zone of the same meridian).
bool same_crs_in_the_dataset(const crs::Crs& crs, const crs::Crs& back, const std::string& found) {
  auto other = crs_record_by_code(embedded(), "EPSG", found);
  if (!other.ok()) return false;
  const crs::Crs& own = crs.kind() == crs::CrsKind::Compound ? crs.as_compound()->components[0] : crs;
  const auto own_datum = embedded().datum_code(own.identifier().value_or(crs::Identifier{}).code);
  const auto other_datum = embedded().datum_code(found);
  return own_datum.has_value() && own_datum == other_datum && crs::same_for_identification(back, *other);
}

void compare(const Code& c, const crs::Crs& crs, const Form& form, Tally& tally, std::size_t& compared) {
  const std::string& kind = c.kind;
  const bool proj = std::string(form.name) == "PROJ";
  auto text = form.write(crs);
  if (!text.ok()) {
    // A PROJ string holds no vertical or compound CRS (its heights are ellipsoidal: read back, a compound
    // CRS's would be taken for them), nor a geographic CRS whose angles are not degrees (read back, degrees).
    if (proj && (crs.kind() == crs::CrsKind::Vertical || crs.kind() == crs::CrsKind::Compound)) {
      tally.lose(kind, form.name, crs.kind() == crs::CrsKind::Vertical ? "no text" : "no text for its heights");
    } else if (proj && crs.kind() == crs::CrsKind::Geographic && !in_degrees(crs)) {
      tally.lose(kind, form.name, "no text for angles in grads");
    } else {
      tally.fail(kind, form.name, "not written", c.code, text.error().fmt());
    }
    return;
  }
  auto read = form.read(*text);
  if (!read.ok()) return tally.fail(kind, form.name, "not read", c.code, read.error().fmt());
  auto back = crs::usable_form(*read);
  if (!back.ok()) return tally.fail(kind, form.name, "not usable", c.code, back.error().fmt());

  std::string detail;
  if (back->kind() != crs.kind()) {
    tally.fail(kind, form.name, "kind", c.code, std::to_string(static_cast<int>(back->kind())));
  }
  if (!same_axes(crs, *back, detail)) {
    // A PROJ string's angles are degrees.
    if (proj && !in_degrees(crs)) {
      tally.lose(kind, form.name, "angles in degrees, not grads");
    } else {
      tally.fail(kind, form.name, "axes", c.code, detail);
    }
  }
  const crs::GeodeticCrs* g = geodetic_of(crs);
  const crs::GeodeticCrs* h = geodetic_of(*back);
  if ((g == nullptr) != (h == nullptr)) {
    tally.fail(kind, form.name, "geodetic part", c.code);
  } else if (g != nullptr) {
    if (std::fabs(g->datum.ellipsoid.a - h->datum.ellipsoid.a) > 1e-6 ||
        std::fabs(g->datum.ellipsoid.es - h->datum.ellipsoid.es) > 1e-14) {
      // The Pseudo-Mercator's customary text states the sphere its map is computed on.
      const crs::ProjectedCrs* p = crs.as_projected();
      if (proj && p != nullptr && crs::projects_on_semi_major_sphere(p->conversion)) {
        tally.lose(kind, form.name, "the sphere of the map for the datum's ellipsoid");
      } else {
        tally.fail(kind, form.name, "ellipsoid", c.code);
      }
    }
    if (std::fabs(g->datum.prime_meridian.longitude - h->datum.prime_meridian.longitude) > 1e-14) {
      tally.fail(kind, form.name, "prime meridian", c.code);
    }
  }
  const crs::VerticalCrs* v = crs.as_vertical();
  const crs::VerticalCrs* w = back->as_vertical();
  if (v != nullptr && w != nullptr && v->datum.name != w->datum.name) {
    tally.fail(kind, form.name, "vertical datum", c.code, w->datum.name);
  }
  if (crs.as_projected() != nullptr && back->as_projected() != nullptr &&
      !crs::conversions_and_units_agree(*crs.as_projected(), *back->as_projected())) {
    tally.fail(kind, form.name, "conversion", c.code);
  }

  // The code back: carried by the WKT texts, found again from the definition and the name otherwise; a
  // PROJ string, which cannot tell the datum, may give none at the default confidence.
  const std::string found = testing::code_found(*back);
  if (found.empty()) {
    if (!proj) {
      tally.fail(kind, form.name, "no code", c.code);
    } else {
      tally.lose(kind, form.name, "no code: several datums fit, or none in degrees");
    }
  } else if (found != c.code) {
    if (!form.carries_identifiers && same_crs_in_the_dataset(crs, *back, found)) {
      tally.lose(kind, form.name, "the code of a twin on the datum");
    } else {
      tally.fail(kind, form.name, "another code", c.code, found);
    }
  }

  // Points from the CRS's own figure and back, within a millimetre.
  const std::optional<crs::Crs> neutral = neutral_of(crs);
  const auto points = points_of(crs);
  if (!neutral.has_value() || points.empty()) return;
  auto own = transformer::build_facade(*neutral, crs, nullptr, crs::OperationOptions{}, nullptr);
  auto other = transformer::build_facade(*neutral, *back, nullptr, crs::OperationOptions{}, nullptr);
  if (!own.ok()) return tally.fail(kind, form.name, "no transformation of the CRS itself", c.code);
  if (!other.ok()) return tally.fail(kind, form.name, "no transformation", c.code);
  for (const auto& [lon, lat] : points) {
    auto fwd = own->transform_3d(lon, lat, 10);
    if (!fwd.ok()) continue;
    for (bool inverse : {false, true}) {
      const double x = inverse ? fwd->x : lon, y = inverse ? fwd->y : lat, z = inverse ? fwd->z : 10;
      auto a = own->transform_3d(x, y, z, {inverse});
      auto b = other->transform_3d(x, y, z, {inverse});
      const crs::Crs& side = inverse ? *neutral : crs;
      // Points come east value first; a geocentric side keeps X, Y, Z.
      const bool swap = !side.first_axis_is_east() && side.leading().kind() != crs::CrsKind::Geocentric;
      const bool angles = testing::horizontal_angles(side);
      const double tx = millimetre_in(side.axis_at(swap ? 1 : 0), angles);
      const double ty = millimetre_in(side.axis_at(swap ? 0 : 1), angles);
      const double tz = millimetre_in(side.axis_at(side.axis_count() == 1 ? 0 : 2), false);
      const bool agree = a.ok() && b.ok() && std::fabs(a->x - b->x) <= tx && std::fabs(a->y - b->y) <= ty &&
                         std::fabs(a->z - b->z) <= tz;
      if (a.ok()) ++compared;
      if (agree || (!a.ok() && !b.ok())) continue;
      if (proj && !in_degrees(crs)) {
        tally.lose(kind, form.name, "angles in degrees, not grads (points)");
      } else {
        tally.fail(kind, form.name, "coordinates", c.code,
                   a.ok() && b.ok() ? std::to_string(a->x) + "," + std::to_string(a->y) + "," + std::to_string(a->z) +
                                          " / " + std::to_string(b->x) + "," + std::to_string(b->y) + "," +
                                          std::to_string(b->z)
                                    : "fails on one side");
      }
      return;
    }
  }
}

TEST(CrsTextsSweep, EveryCrsReadsBackFromItsTexts) {
  const std::vector<Code> codes = current_codes();
  EXPECT_GT(codes.size(), 7300u);
  Tally tally;
  std::map<std::string, std::size_t> swept;
  std::size_t compared = 0;
  std::vector<std::string> not_built;
  for (const Code& c : codes) {
    auto crs = crs_record_by_code(embedded(), "EPSG", c.code);
    if (!crs.ok()) {
      not_built.push_back(c.code);
      continue;
    }
    ++swept[c.kind];
    for (const Form& form : forms()) compare(c, *crs, form, tally, compared);
  }
  std::ostringstream report;
  for (const auto& [kind, n] : swept) report << kind << ": " << n << " CRSs\n";
  report << compared << " points compared\nlosses:\n";
  for (const auto& [what, n] : tally.losses) report << "  " << what << ": " << n << "\n";
  std::cout << report.str();
  // Only the CRSs refused by design stay out (README): the Tunisia Mining Grid, the two UTM grid systems
  // and the two example wellbore CRSs, compound CRSs of engineering CRSs.
  EXPECT_EQ(not_built, (std::vector<std::string>{"22300", "32600", "32700", "8820", "8821"}));
  EXPECT_GT(compared, 150000u);
  EXPECT_EQ(swept["projected"], 5400u);
  for (const auto& [what, list] : tally.failures) {
    std::ostringstream codes_of;
    for (std::size_t i = 0; i < list.size() && i < 20; ++i) codes_of << list[i] << " ";
    ADD_FAILURE() << what << ": " << list.size() << " CRSs: " << codes_of.str();
  }
}

}  // namespace
}  // namespace meridra::db
