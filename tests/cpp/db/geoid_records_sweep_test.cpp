// Every current record of the EPSG dataset that turns an ellipsoidal height into a gravity-related height
// or a depth by a geoid (or hydroid) grid, with a grid written under each file name it gives and no other
// grid on the search path: from the record's own geographic 3D CRS and from WGS 84 (EPSG:4979), to the
// record's target and to every compound CRS on the record's vertical CRS, the height at the middle of the
// record's area is the record's formula (H = h - N, D = zeta - h, feet for the Cayman Islands' models) with
// N interpolated by hand, in the target's unit and direction; the inverse of the transformer and the
// transformer the other way give the point back; the target read back from its own WKT transforms alike.
//
// From WGS 84 the record runs on its own datum: the point and its ellipsoidal height there are those the
// transformations between WGS 84 and the record's geographic 3D CRS give (the datum shift tests check
// those), either way where the dataset holds two shifts that no rule tells apart; to a compound CRS on
// another datum too, whatever route joins the record's datum to the compound CRS's horizontal one (the
// ballpark, at times: a record's geoid is read where the datum shift puts the point). Only where the
// dataset has no shift between WGS 84 and the record's datum at the point, and the ballpark stands in,
// is the height not checked against a value; it still has to come back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crs/crs_text.hpp"
#include "crs/factory/usable_crs.hpp"
#include "crs/wkt/wkt_writer.hpp"
#include "dataset_heights.hpp"
#include "other_datum_heights.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::Formula;

// The current compound CRSs whose vertical component is `vertical`.
std::vector<std::string> compounds_on(const std::string& vertical) {
  std::vector<std::string> out;
  for (const SqlRow& row : testing::dataset_rows(
           "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE deprecated = 0 AND "
           "coord_ref_sys_kind = 'compound' AND cmpd_vertcrs_code = " + vertical + " ORDER BY coord_ref_sys_code")) {
    out.push_back(column_text(row, 0).value_or(""));
  }
  return out;
}

// The CRS read back from its own WKT, as the Python module reads a text.
std::optional<crs::Crs> read_back(const crs::Crs& crs) {
  auto text = crs::write_wkt(crs, 0);
  if (!text.ok()) return std::nullopt;
  auto read = crs::read_crs_text(*text, [](std::uint32_t code) { return embedded().epsg_crs(code); });
  if (!read.ok()) return std::nullopt;
  auto usable = crs::usable_form(*read);
  if (!usable.ok()) return std::nullopt;
  return std::move(usable).value();
}

std::string text_of(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

std::string text_of(const transformer::FacadeResult<engine::Coord3>& r) {
  if (!r.ok()) return r.error().text();
  return text_of(r->x) + " " + text_of(r->y) + " " + text_of(r->z);
}

std::optional<transformer::Facade> facade(const crs::Crs& source, const crs::Crs& target, std::string& why) {
  auto built = transformer::build_facade(source, target, nullptr, crs::OperationOptions{}, &embedded());
  if (!built.ok()) {
    why = built.error().fmt();
    return std::nullopt;
  }
  return std::move(built).value();
}

// Within `metres` of the height and 1e-7 degree (1 cm) of the position: a datum shift on the way runs on
// the ellipsoidal height there and on the height given on the way back, which moves the point by a
// millimetre at most.
bool gives_back(const transformer::FacadeResult<engine::Coord3>& r, double lon, double lat, double h) {
  return r.ok() && std::fabs(r->x - lon) < 1e-7 && std::fabs(r->y - lat) < 1e-7 && std::fabs(r->z - h) < 1e-6;
}

struct Faults {
  std::map<std::string, int> counts;
  std::vector<std::string> lines;
  void add(const std::string& kind, const std::string& text) {
    ++counts[kind];
    lines.push_back(kind + ": " + text);
  }
};

bool took_ballpark(const transformer::Facade& f) {
  const std::optional<std::string> taken = f.last_operation();
  return taken.has_value() && taken->find("Ballpark") != std::string::npos;
}

// The heights of the point at `lon`, `lat`, `h` of WGS 84 on the record's datum: from the transformer
// from WGS 84 to the record's CRS and from the inverse of the one the other way; `by_ballpark` tells
// whether both took the ballpark there.
struct OnDatum {
  std::vector<double> heights;
  bool by_ballpark = true;
};

OnDatum heights_on_datum(const crs::Crs& wgs84, const crs::Crs& own, double lon, double lat, double h,
                         Formula formula, const std::optional<testing::HeightAxis>& axis) {
  OnDatum out;
  std::string why;
  for (const bool reverse : {false, true}) {
    std::optional<transformer::Facade> f = reverse ? facade(own, wgs84, why) : facade(wgs84, own, why);
    if (!f.has_value()) continue;
    auto there = f->transform_3d(lon, lat, h, transformer::PointCall{reverse, false});
    if (!there.ok()) continue;
    out.by_ballpark = out.by_ballpark && took_ballpark(*f);
    out.heights.push_back(testing::own_value(
        axis, testing::forward_metres_up(formula, there->z, testing::world_value(there->x, there->y))));
  }
  return out;
}

using GeoidRecords = testing::GridDirectory;

TEST_F(GeoidRecords, EveryRecordGivesItsHeightFromItsCrsAndFromWgs84) {
  const std::optional<crs::Crs> wgs84 = embedded().crs_by_code("4979");
  ASSERT_TRUE(wgs84.has_value());
  const transformer::PointCall inverse{true, false};
  std::size_t records = 0, pairs = 0, checked = 0, to_compounds = 0, refused_targets = 0;
  Faults faults;
  for (const testing::DatasetGridOperation& record : testing::geoid_records()) {
    const Formula formula = testing::height_formulas().at(record.method);
    const std::optional<crs::Crs> own = embedded().crs_by_code(record.source);
    ASSERT_TRUE(own.has_value()) << record.code;
    const std::optional<testing::HeightAxis> axis = testing::dataset_height_axis(testing::vertical_of(record.target));
    ASSERT_TRUE(axis.has_value()) << record.code;
    std::vector<std::string> targets{record.target};
    for (const std::string& c : compounds_on(testing::vertical_of(record.target))) {
      if (c != record.target) targets.push_back(c);
    }
    for (const std::string& file : record.files) write(file, testing::published_grid(record, file));
    ++records;
    const double lon = record.lon, lat = record.lat, h = 100.0;
    for (const bool from_wgs84 : {false, true}) {
      if (from_wgs84 && record.source == "4979") continue;
      const crs::Crs& source = from_wgs84 ? *wgs84 : *own;
      const OnDatum on_datum =
          from_wgs84 ? heights_on_datum(*wgs84, *own, lon, lat, h, formula, axis)
                     : OnDatum{{testing::own_value(
                                   axis, testing::forward_metres_up(formula, h, testing::world_value(lon, lat)))},
                               false};
      const std::vector<double>& expected = on_datum.heights;
      for (const std::string& target_code : targets) {
        auto target = crs_record_by_code(embedded(), "EPSG", target_code);
        if (!target.ok()) {  // a horizontal method the module refuses, with its own error
          ++refused_targets;
          continue;
        }
        ++pairs;
        to_compounds += target->kind() == crs::CrsKind::Compound ? 1 : 0;
        const std::string what =
            record.code + " " + record.name + ": " + (from_wgs84 ? "4979" : record.source) + " to " + target_code;
        std::string why;
        const std::optional<transformer::Facade> forward = facade(source, *target, why);
        if (!forward.has_value()) {
          faults.add("no operation", what + ": " + why);
          continue;
        }
        const auto there = forward->transform_3d(lon, lat, h);
        if (!there.ok()) {
          // A compound CRS of the heights whose horizontal CRS does not hold the point (Irish Grid + BI
          // height in Britain) is told so, naming where its operations hold.
          const std::optional<testing::Box> area = testing::dataset_box("epsg_coordinatereferencesystem", target_code);
          const bool outside = area.has_value() && (lon < area->west || lon > area->east || lat < area->south ||
                                                    lat > area->north);
          if (outside && there.error().text().find("outside the areas of the operations") != std::string::npos) {
            continue;
          }
          faults.add("forward fails", what + ": " + there.error().text());
          continue;
        }
        if (!on_datum.by_ballpark || !took_ballpark(*forward)) {
          // On the record's own datum exactly; from WGS 84 within what a route through another datum on
          // which the same grid is recorded gives (GRS 1980 against the WGS 84 ellipsoid: 0.1 mm).
          const double tolerance = from_wgs84 ? 2e-4 : 1e-6;
          bool matches = false;
          for (double e : expected) matches = matches || std::fabs(there->z - e) < tolerance;
          if (!matches) {
            std::string want;
            for (double e : expected) want += " " + text_of(e);
            faults.add("height", what + ": " + text_of(there->z) + " where the record gives" + want);
          }
          ++checked;
        }
        const auto back = forward->transform_3d(there->x, there->y, there->z, inverse);
        if (!gives_back(back, lon, lat, h)) faults.add("inverse", what + ": " + text_of(back));
        if (const std::optional<transformer::Facade> reverse = facade(*target, source, why)) {
          const auto again = reverse->transform_3d(there->x, there->y, there->z);
          if (!gives_back(again, lon, lat, h)) faults.add("reverse", what + ": " + text_of(again));
        } else {
          faults.add("no reverse operation", what + ": " + why);
        }
        const std::optional<crs::Crs> written = read_back(*target);
        if (!written.has_value()) {
          faults.add("WKT not read", what);
          continue;
        }
        const std::optional<transformer::Facade> from_text = facade(source, *written, why);
        const auto same = from_text.has_value() ? from_text->transform_3d(lon, lat, h) : there;
        // Metres (or degrees) of the target: its WKT writes its parameters to their last digit, which the
        // projection turns into a few nanometres at most.
        if (!from_text.has_value() || !same.ok() || !(std::fabs(same->x - there->x) < 1e-7) ||
            !(std::fabs(same->y - there->y) < 1e-7) || !(std::fabs(same->z - there->z) < 1e-9)) {
          faults.add("WKT read back", what + ": " + (from_text.has_value() ? text_of(same) : why) + " for " +
                                          text_of(there));
        }
      }
    }
    for (const std::string& file : record.files) remove(file);
  }
  std::printf("geoid records %zu, pairs %zu (%zu to compound CRSs), heights checked %zu, targets refused %zu\n",
              records, pairs, to_compounds, checked, refused_targets);
  for (const auto& [kind, count] : faults.counts) std::printf("%s: %d\n", kind.c_str(), count);
  for (std::size_t i = 0; i < faults.lines.size() && i < 40; ++i) ADD_FAILURE() << faults.lines[i];
  EXPECT_TRUE(faults.lines.empty()) << faults.lines.size() << " faults";
  EXPECT_GT(records, 400u);
  EXPECT_GT(pairs, 3000u);
  EXPECT_GT(checked, 2500u);
  EXPECT_GT(to_compounds, 2500u);
}

}  // namespace
}  // namespace meridra::db
