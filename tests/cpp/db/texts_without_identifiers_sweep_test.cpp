// Every current CRS of the dataset written as a text without identifiers (its WKT2 with every ID removed, as
// many files store it) is transformed as the CRS of its code is: the same point, within a millimetre in the
// target's units, at the middle of the CRS's area of use, from WGS 84; and from WGS 84 written as text
// ("+proj=longlat +datum=WGS84", its WKT2 without IDs, its WKT1 without AUTHORITY) every CRS given by its code
// is reached as from EPSG:4326. The code's transformation is the truth here: a text that states the same
// definition takes the same records, and only the records can place a point tens or hundreds of metres from
// where the ballpark, a base without its datum's records or an output left in radians puts it. So is every
// geographic 2D and projected CRS that ESRI writes alike, written as its .prj states it (esri_prj.hpp).
//
// Heights too, with a grid under every file name the dataset's height records give, each a distinct smooth
// field (a lift of its own on every node), so that a height passed through, read from no model or from
// another model, shows: every compound CRS from the geographic 3D CRS of its horizontal datum and every
// vertical CRS from WGS 84, given by code and without identifiers; and every compound CRS from WGS 84 3D written
// as "+proj=longlat +datum=WGS84 +vunits=m" as from EPSG:4979, both ways. From a geographic 3D CRS the dataset
// does not hold ("+proj=longlat +ellps=WGS84 +vunits=m", a datum of its own) every compound CRS whose vertical
// CRS alone takes a model there takes one too, and the same one: it passed the ellipsoidal height through,
// and later 161 of 487 took another model than their vertical CRS alone.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crs/crs_text.hpp"
#include "crs/factory/database_code.hpp"
#include "crs/identification_match.hpp"
#include "crs/identify.hpp"
#include "crs/factory/usable_crs.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "crs_texts_as_read.hpp"
#include "dataset_heights.hpp"
#include "esri_prj.hpp"
#include "db/crs_by_code.hpp"
#include "area_middle.hpp"
#include "code_against_text.hpp"
#include "db_fixture.hpp"
#include "texts_without_identifiers.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::middle_of;
using testing::read_as_python;
using Result = testing::PointResult;
using testing::by_code;
using testing::codes_of;
using testing::compare;
using testing::facade;
using testing::Faults;
using testing::text_of;

// The CRS's WKT (`version` 0: WKT2, 2: WKT1) without its identifiers, read back.
std::optional<crs::Crs> without_ids(const crs::Crs& crs, int version = 0) {
  auto text = crs::write_wkt(crs, version);
  if (!text.ok()) return std::nullopt;
  return read_as_python(testing::without_identifiers(std::move(text).value()));
}

TEST(TextsWithoutIdentifiers, EveryCrsPlacesPointsAsItsCodeFromWgs84AsText) {
  const crs::Crs wgs84 = by_code("4326");
  std::vector<std::pair<std::string, crs::Crs>> sources;
  for (auto [name, text] : {std::pair{"+proj=longlat +datum=WGS84", read_as_python("+proj=longlat +datum=WGS84")},
                            std::pair{"WGS 84 as WKT2 without identifiers", without_ids(wgs84)},
                            std::pair{"WGS 84 as WKT1 without identifiers", without_ids(wgs84, 2)}}) {
    ASSERT_TRUE(text.has_value()) << name;
    sources.emplace_back(name, std::move(*text));
  }
  const std::vector<std::string> codes = codes_of(
      "SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 UNION ALL SELECT code FROM "
      "geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code");
  Faults faults;
  std::size_t compared = 0;
  for (const std::string& code : codes) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;  // refused by design (README): the Tunisia Mining Grid, the UTM grid systems
    const crs::Crs& target = *found;
    const std::optional<std::pair<double, double>> middle = middle_of(target);
    const std::optional<transformer::Facade> truth = facade(wgs84, target);
    if (!middle.has_value() || !truth.has_value()) continue;
    const auto [lon, lat] = *middle;
    ++compared;
    const std::optional<crs::Crs> text = without_ids(target);
    if (!text.has_value()) {
      faults.add("WKT2 without identifiers not read", code);
    } else {
      compare("to the CRS without identifiers", code, *truth, facade(wgs84, *text), wgs84, target, lon, lat, 0,
              faults);
    }
    for (const auto& [name, source] : sources) {
      compare(std::string("from ") + name, code, *truth, facade(source, target), wgs84, target, lon, lat, 0, faults);
    }
  }
  std::cout << compared << " geodetic and projected CRSs compared\n";
  EXPECT_GT(compared, 6500u);
  faults.report();
}

// The codes a CRS is given where it is kept (shared_database_codes, made where it is shared) are those a
// search gives it afresh (with_database_codes): over every current geodetic and projected CRS written as
// WKT2 and as WKT1 without identifiers, the same answer, the same text and the same identifiers.
TEST(TextsWithoutIdentifiers, KeptCodesAreTheFreshSearchsCodes) {
  const std::vector<std::string> codes = codes_of(
      "SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 UNION ALL SELECT code FROM "
      "geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code");
  std::size_t compared = 0, stamped = 0;
  for (const std::string& code : codes) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;
    for (const int version : {0, 2}) {
      const std::optional<crs::Crs> text = without_ids(*found, version);
      if (!text.has_value()) continue;
      const std::optional<crs::Crs> fresh = crs::with_database_codes(*text, embedded());
      const std::shared_ptr<const std::optional<crs::Crs>> kept = crs::shared_database_codes(*text, embedded());
      ++compared;
      ASSERT_EQ(kept->has_value(), fresh.has_value()) << code << " WKT" << (version == 0 ? 2 : 1);
      if (!fresh.has_value()) continue;
      ++stamped;
      EXPECT_EQ(crs::write_wkt(**kept, 0).value(), crs::write_wkt(*fresh, 0).value()) << code;
      EXPECT_EQ((*kept)->identifier(), fresh->identifier()) << code;
    }
  }
  std::cout << compared << " texts compared, " << stamped << " given codes\n";
  EXPECT_GT(compared, 13000u);
  EXPECT_GT(stamped, 12000u);
}

// What tells two CRSs apart here: the WKT2 text, the identifiers of the CRS and of a projected CRS's base,
// and the area of use.
std::string stamps_and_text(const crs::Crs& crs) {
  const auto id = [](const std::optional<crs::Identifier>& i) { return i ? i->authority + ":" + i->code : "-"; };
  const crs::ProjectedCrs* projected = crs.as_projected();
  const std::optional<crs::Usage>* usage = crs.usage();
  std::string out = id(crs.identifier()) + " " + id(projected != nullptr ? projected->base.identifier : std::nullopt);
  out += usage != nullptr && usage->has_value() ? " " + (*usage)->area.value_or("?") : " no area";
  auto text = crs::write_wkt(crs, 0);
  return out + "\n" + (text.ok() ? std::move(text).value() : "no WKT2");
}

// Whether the CRS stamped with its codes where it stands, as a transformer's build searches a side read from
// a text, is its own coded form: with_database_codes gives none for it. True where it is not stamped so.
bool coded_in_place_is_its_own_coded_form(const crs::Crs& crs) {
  if (!crs::DatabaseCodesInPlace::applies(crs)) return true;
  crs::Crs side = crs;
  return !crs::DatabaseCodesInPlace().stamp(side, embedded()) ||
         !crs::with_database_codes(side, embedded()).has_value();
}

// A CRS stamped with its codes where it stands (DatabaseCodesInPlace, as a transformer's build searches a side
// read from a text) is the coded form with_database_codes makes of it, and the CRS it was once they are taken
// off, and is its own coded form, over every current geodetic and projected CRS written as WKT2 and WKT1
// without identifiers; a CRS with an identifier (its code's, another authority's, one of another datum) or
// whose base keeps its code is not stamped in place.
TEST(TextsWithoutIdentifiers, CodesStampedInPlaceAreTheCodedFormAndComeOff) {
  const std::vector<std::string> codes = codes_of(
      "SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 UNION ALL SELECT code FROM "
      "geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code");
  std::size_t in_place = 0, stamped = 0, elsewhere = 0;
  for (const std::string& code : codes) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;
    std::vector<std::pair<std::string, crs::Crs>> forms;
    for (const int version : {0, 2}) {
      if (std::optional<crs::Crs> text = without_ids(*found, version)) {
        forms.emplace_back(version == 0 ? "WKT2" : "WKT1", std::move(*text));
      }
    }
    if (!forms.empty()) {
      // The text with another authority's identifier, and with WGS 84's code, which names another datum
      // than most CRSs': neither is a code the search takes as it stands.
      forms.emplace_back("ESRI's identifier", forms.front().second);
      forms.back().second.set_identifier(crs::Identifier{"ESRI", code});
      forms.emplace_back("WGS 84's code", forms.front().second);
      forms.back().second.set_identifier(crs::Identifier{"EPSG", "4326"});
    }
    forms.emplace_back("the code's", *found);
    if (found->as_projected() != nullptr) {
      forms.emplace_back("the base's code alone", *found);
      forms.back().second.clear_identifier();
    }
    for (const auto& [name, form] : forms) {
      const std::optional<crs::Crs> fresh = crs::with_database_codes(form, embedded());
      if (!crs::DatabaseCodesInPlace::applies(form)) {
        ++elsewhere;
        continue;
      }
      ++in_place;
      crs::Crs side = form;
      crs::DatabaseCodesInPlace codes_in_place;
      const bool any = codes_in_place.stamp(side, embedded());
      ASSERT_EQ(any, fresh.has_value()) << code << " " << name;
      if (any) {
        ++stamped;
        EXPECT_EQ(stamps_and_text(side), stamps_and_text(*fresh)) << code << " " << name;
        // Its stamps hold, and it needs no other: the search takes it as it stands.
        EXPECT_TRUE(coded_in_place_is_its_own_coded_form(form)) << code << " " << name;
      }
      codes_in_place.restore(side);
      EXPECT_EQ(stamps_and_text(side), stamps_and_text(form)) << code << " " << name;
    }
  }
  std::cout << in_place << " CRSs stamped in place (" << stamped << " given codes), " << elsewhere << " not\n";
  EXPECT_GT(in_place, 12500u);
  EXPECT_GT(stamped, 12000u);
  EXPECT_GT(elsewhere, 11000u);
}

// The code identification gives at the 70 to_epsg asks for by default; empty for none.
std::string code_found(const crs::Crs& crs) {
  for (const crs::IdentifyCandidate& f : crs::identify_crs(crs, embedded())) {
    if (f.confidence >= 70) return f.code;
  }
  return "";
}

// Every geographic 2D and projected CRS of the dataset that ESRI writes alike, as its .prj states it
// (testing::esri_prj: ESRI's names of the datum and the methods, exact false origins in feet), is found as
// its code (or a twin: a CRS of the same definition on the same datum), is its own coded form once stamped
// in place, and places points as its code does from WGS 84 and back, within a millimetre.
TEST(TextsWithoutIdentifiers, EsriPrjTextsAreTheirCodes) {
  const crs::Crs wgs84 = by_code("4326");
  const std::vector<std::string> codes = codes_of(
      "SELECT code FROM projected_crs WHERE auth_name = 'EPSG' AND deprecated = 0 UNION ALL SELECT code FROM "
      "geodetic_crs WHERE auth_name = 'EPSG' AND deprecated = 0 AND type = 'geographic 2D' ORDER BY code");
  Faults faults;
  std::size_t compared = 0;
  for (const std::string& code : codes) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;
    const crs::Crs& target = *found;
    const std::optional<std::string> prj = testing::esri_prj(target);
    const std::optional<std::pair<double, double>> middle = middle_of(target);
    if (!prj.has_value() || !middle.has_value()) continue;
    const std::optional<crs::Crs> text = read_as_python(*prj);
    if (!text.has_value()) {
      faults.add("not read", code, *prj);
      continue;
    }
    ++compared;
    if (!coded_in_place_is_its_own_coded_form(*text)) faults.add("stamped in place, not its coded form", code, *prj);
    const std::string identified = code_found(*text);
    if (identified != code) {
      auto twin = identified.empty() ? engine::OpResult<crs::Crs>(common::Err{engine::OpError(
                                           engine::OpErrorKind::Other)})
                                     : crs_record_by_code(embedded(), "EPSG", identified);
      if (!twin.ok() || embedded().datum_code(identified) != embedded().datum_code(code) ||
          !crs::same_for_identification(*text, *twin)) {
        faults.add("identified as another code", code, identified.empty() ? "none" : identified);
      }
    }
    const std::optional<transformer::Facade> truth = facade(wgs84, target);
    if (!truth.has_value()) continue;
    compare("from WGS 84", code, *truth, facade(wgs84, *text), wgs84, target, middle->first, middle->second, 0,
            faults);
  }
  std::cout << compared << " ESRI .prj texts compared\n";
  EXPECT_GT(compared, 3000u);
  faults.report();
}

using HeightsWithoutIdentifiers = testing::DatasetHeightGrids;

// The geographic 3D CRS of the datum of a compound CRS's horizontal part (of its base when projected);
// WGS 84's where the dataset has none.
crs::Crs own_datum_3d(const crs::Crs& compound) {
  const crs::Crs& horizontal = compound.as_compound()->components.front();
  const std::optional<crs::Crs> base = horizontal.kind() == crs::CrsKind::Projected ? horizontal.base_crs()
                                                                                    : std::optional(horizontal);
  const std::optional<crs::Identifier> id = base.has_value() ? base->identifier() : std::nullopt;
  const std::optional<std::string> three_d = id.has_value() ? embedded().geographic_3d_code(id->code) : std::nullopt;
  return by_code(three_d.value_or("4979"));
}

TEST_F(HeightsWithoutIdentifiers, EveryCompoundAndVerticalCrsTakesItsCodesHeights) {
  ASSERT_GT(write_grids(), 100u);
  const crs::Crs wgs84 = by_code("4979");
  const std::optional<crs::Crs> wgs84_text = read_as_python("+proj=longlat +datum=WGS84 +vunits=m");
  ASSERT_TRUE(wgs84_text.has_value());
  const std::optional<crs::Crs> codeless = read_as_python("+proj=longlat +ellps=WGS84 +vunits=m");
  ASSERT_TRUE(codeless.has_value());
  Faults faults;
  std::size_t compounds = 0, verticals = 0, moved = 0, from_codeless = 0, other_model = 0;
  const double h = 100.0;
  for (const std::string& code :
       codes_of("SELECT code FROM compound_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code")) {
    auto found = crs_record_by_code(embedded(), "EPSG", code);
    if (!found.ok()) continue;  // the example wellbore CRSs, on engineering CRSs
    const crs::Crs& target = *found;
    const std::optional<std::pair<double, double>> middle = middle_of(target);
    if (!middle.has_value()) continue;
    const auto [lon, lat] = *middle;
    const crs::Crs own = own_datum_3d(target);
    const std::optional<transformer::Facade> truth = facade(own, target);
    const std::optional<crs::Crs> text = without_ids(target);
    if (!text.has_value()) {
      faults.add("WKT2 without identifiers not read", code);
      continue;
    }
    if (!truth.has_value()) {
      // Where the code has no transformation, the text has none either: a height passed through in its
      // place would be a wrong answer.
      if (facade(own, *text).has_value()) faults.add("transformed where its code is not", code);
      continue;
    }
    ++compounds;
    const Result there = truth->transform_3d(lon, lat, h);
    // A height changed by a model (or a depth): a height passed through would be 100 in the CRS's unit.
    if (there.ok() && std::fabs(std::fabs(there->z * target.axis_at(2)->unit_factor) - h) > 1.0) ++moved;
    {
      compare("compound without identifiers from its datum's 3D CRS", code, *truth, facade(own, *text), own, target,
              lon, lat, h, faults);
    }
    if (const std::optional<transformer::Facade> from_wgs84 = facade(wgs84, target)) {
      compare("compound from +proj=longlat +datum=WGS84 +vunits=m", code, *from_wgs84, facade(*wgs84_text, target),
              wgs84, target, lon, lat, h, faults);
    }
    const crs::Crs& vertical = target.as_compound()->components.back();
    if (const std::optional<transformer::Facade> alone = facade(*codeless, vertical)) {
      const Result height = alone->transform_3d(lon, lat, h);
      if (height.ok() && std::isfinite(height->z)) {
        ++from_codeless;
        const std::optional<transformer::Facade> joined = facade(*codeless, target);
        const Result got = joined.has_value() ? joined->transform_3d(lon, lat, h) : height;
        // Every node of every grid here is 12 m or more: a height a model changed is that far from h, but
        // for a record of its own (the islands' constant geoid height of 0 m on their old datums).
        const bool changed = std::fabs(std::fabs(height->z * vertical.axis_at(0)->unit_factor) - h) > 1.0;
        const bool kept = got.ok() && !(std::fabs(std::fabs(got->z * vertical.axis_at(0)->unit_factor) - h) > 1.0);
        const std::string taken = joined.has_value() ? joined->last_operation().value_or("") : "";
        const bool recorded = taken.find(" to " + vertical.name()) != std::string::npos;
        if (!joined.has_value() || !got.ok() || (changed && kept && !recorded)) {
          faults.add("compound from a geographic 3D CRS without a code", code,
                     (joined.has_value() ? text_of(got) : std::string("no transformation")) +
                         " where its vertical CRS gives " + text_of(height) + ", taking " + taken);
        } else if (!(std::fabs(got->z - height->z) < 1e-6)) {
          ++other_model;
        }
      }
    }
  }
  for (const std::string& code :
       codes_of("SELECT code FROM vertical_crs WHERE auth_name = 'EPSG' AND deprecated = 0 ORDER BY code")) {
    const crs::Crs target = by_code(code);
    const std::optional<std::pair<double, double>> middle = middle_of(target);
    const std::optional<transformer::Facade> truth = facade(wgs84, target);
    const std::optional<crs::Crs> text = without_ids(target);
    if (!text.has_value()) {
      faults.add("vertical WKT2 without identifiers not read", code);
      continue;
    }
    if (!truth.has_value()) {
      if (facade(wgs84, *text).has_value()) faults.add("vertical transformed where its code is not", code);
      continue;
    }
    if (!middle.has_value()) continue;
    ++verticals;
    compare("vertical without identifiers from 4979", code, *truth, facade(wgs84, *text), wgs84, target,
            middle->first, middle->second, h, faults);
  }
  std::cout << compounds << " compound CRSs (" << moved << " with a height changed by a model, " << from_codeless
            << " from a geographic 3D CRS without a code, " << other_model << " of those by another model than "
            << "its vertical CRS alone), " << verticals << " vertical CRSs reached from WGS 84\n";
  EXPECT_GT(compounds, 500u);
  EXPECT_GT(moved, 300u);
  EXPECT_GT(verticals, 120u);
  EXPECT_GT(from_codeless, 300u);
  EXPECT_EQ(other_model, 0u);
  faults.report();
}

}  // namespace
}  // namespace meridra::db
