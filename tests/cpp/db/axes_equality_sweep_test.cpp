// Equality of the dataset's CRSs on one datum whose coordinate systems differ, over every current
// geographic, vertical and compound CRS: two compare equal exactly where the dataset gives their axes the
// same count, order, directions and unit sizes, and then a point of one is the same point of the other (the
// transformation between them gives it back), while where the axes differ it gives other values. `==`
// compared the datums alone: ETRS89-FRA [RGF93 v1] and its "(lon-lat)" CRS (EPSG:4171 and 7084, every point
// swapped), NAVD88 height in metres and in US feet (5703 and 6360) or as a depth (6357), WGS 84 in 2D and 3D
// (4326 and 4979), and the compound CRSs through them were equal, and a caller that skipped the
// transformation between them read each value in the wrong place, unit or sign.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "crs/datum_identity.hpp"
#include "area_middle.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "transformers.hpp"

namespace meridra::db {
namespace {

using crs::kDegToRad;
using testing::dataset_axes;
using testing::dataset_rows;
using testing::embedded;
using testing::epsg_crs_of;
using testing::facade_between;
using testing::middle_of;

// A CRS of the sweep: its code (or codes, for a compound CRS made of two), the module's CRS and the axes the
// dataset gives it.
struct Member {
  std::string code;
  std::optional<crs::Crs> crs;
  std::vector<testing::DatasetAxis> axes;
};

// The current CRSs of some kinds by the datum they are on (the dataset's, for a CRS derived from another
// that of its base), with their axes.
std::map<std::string, std::vector<Member>> on_one_datum(const std::string& kinds) {
  std::map<std::string, std::vector<Member>> out;
  for (const SqlRow& row : dataset_rows(
           "SELECT c.coord_ref_sys_code, c.coord_sys_code, coalesce(c.datum_code, b.datum_code, bb.datum_code), "
           "c.coord_ref_sys_kind FROM epsg_coordinatereferencesystem c LEFT JOIN epsg_coordinatereferencesystem b "
           "ON b.coord_ref_sys_code = c.base_crs_code LEFT JOIN epsg_coordinatereferencesystem bb ON "
           "bb.coord_ref_sys_code = b.base_crs_code WHERE c.deprecated = 0 AND c.coord_ref_sys_kind IN (" + kinds +
           ")")) {
    const std::string code = column_text(row, 0).value_or("");
    const std::string kind = column_text(row, 3).value_or("");
    const std::string family = kind.starts_with("geographic") ? "geographic" : kind;
    out[family + " " + column_text(row, 2).value_or("?")].push_back(
        {code, epsg_crs_of(code), dataset_axes(column_text(row, 1).value_or("0"))});
  }
  return out;
}

// A point of a CRS at the middle of its area of use, in its own axes: the latitude and longitude in their
// order, then a height of 1000 units, up or down (the vertical CRS's values of the middle alike).
std::optional<engine::Coord3> point_of(const Member& m) {
  const std::optional<std::pair<double, double>> middle = middle_of(*m.crs);
  if (!middle.has_value()) return std::nullopt;
  const bool longitude_first = !m.axes.empty() && m.axes.front().orientation == "east";
  return longitude_first ? engine::Coord3{middle->first, middle->second, 1000}
                         : engine::Coord3{middle->second, middle->first, 1000};
}

struct Tally {
  std::size_t pairs = 0, unequal_axes = 0, transformed = 0;
};

// Each pair of a group both ways: equal exactly where the axes mean the same, and then the transformation
// between them gives a point back; otherwise, where both have as many values, it gives other values.
void sweep(const std::map<std::string, std::vector<Member>>& groups, Tally& tally) {
  for (const auto& [key, list] : groups) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      for (std::size_t j = 0; j < list.size(); ++j) {
        const Member& x = list[i];
        const Member& y = list[j];
        if (i == j || !x.crs.has_value() || !y.crs.has_value()) continue;
        SCOPED_TRACE(x.code + " and " + y.code + " (" + key + ")");
        const bool alike = x.axes == y.axes;
        if (i < j) {
          ++tally.pairs;
          if (!alike) ++tally.unequal_axes;
        }
        EXPECT_EQ(crs::equal_on_same_datums(*x.crs, *y.crs, embedded()), alike);
        if (x.axes.size() != y.axes.size()) continue;
        const std::optional<engine::Coord3> p = point_of(x);
        std::optional<transformer::Facade> between = facade_between(*x.crs, *y.crs);
        if (!p.has_value() || !between.has_value()) continue;
        // Each side's values in its own axis order, as the module's transformers take them.
        between->settings().always_xy = false;
        auto q = between->transform_3d(p->x, p->y, p->z);
        if (!q.ok()) continue;
        ++tally.transformed;
        const double moved =
            std::fmax(std::fabs(q->x - p->x), std::fmax(std::fabs(q->y - p->y), std::fabs(q->z - p->z)));
        const std::string values = std::to_string(p->x) + " " + std::to_string(p->y) + " " + std::to_string(p->z) +
                                   " -> " + std::to_string(q->x) + " " + std::to_string(q->y) + " " +
                                   std::to_string(q->z);
        if (alike) {
          EXPECT_LT(moved, 1e-6) << values;
        } else {
          EXPECT_GT(moved, 1e-3) << values;
        }
      }
    }
  }
}

// The compound CRS of a horizontal and a vertical member, with the axes of the two one after the other and
// the area of use of `area`, one of the two.
Member compound_of(const Member& horizontal, const Member& vertical, const Member& area) {
  Member out{horizontal.code + "+" + vertical.code, std::nullopt, horizontal.axes};
  out.axes.insert(out.axes.end(), vertical.axes.begin(), vertical.axes.end());
  if (horizontal.crs.has_value() && vertical.crs.has_value()) {
    out.crs = crs::Crs(crs::CompoundCrs{out.code, {*horizontal.crs, *vertical.crs}, {}, {}});
    if (const std::optional<crs::Usage>* usage = area.crs->usage()) out.crs->set_usage(*usage);
  }
  return out;
}

TEST(AxesEquality, GeographicCrssOnOneDatumAreEqualExactlyWhereTheirAxesMeanTheSame) {
  Tally tally;
  sweep(on_one_datum("'geographic 2D', 'geographic 3D'"), tally);
  // Every 3D CRS against its 2D one, and 26 lon-lat CRSs against their lat-lon ones (transformed both ways):
  // no two current geographic CRSs of one datum have the same axes.
  EXPECT_GT(tally.unequal_axes, 300u);
  EXPECT_GE(tally.transformed, 52u);
}

TEST(AxesEquality, VerticalCrssOnOneDatumAreEqualExactlyWhereTheirAxesMeanTheSame) {
  Tally tally;
  sweep(on_one_datum("'vertical'"), tally);
  // Heights in metres, feet and US feet, and depths.
  EXPECT_GE(tally.unequal_axes, 50u);
  EXPECT_EQ(tally.transformed, 2 * tally.unequal_axes);
}

// The dataset has no two compound CRSs of one horizontal CRS (or datum) and one vertical datum: the pairs
// are made of its geographic 2D CRSs on one datum with NAVD88 height (EPSG:5703), and of its vertical CRSs on
// one datum under NAD83 (EPSG:4269).
TEST(AxesEquality, CompoundCrssThroughThemAreEqualExactlyWhereTheirAxesMeanTheSame) {
  const Member navd88{"5703", epsg_crs_of("5703"), {{"up", 1, "9001"}}};
  const Member nad83{"4269", epsg_crs_of("4269"), {{"north", kDegToRad, "9122"}, {"east", kDegToRad, "9122"}}};
  std::map<std::string, std::vector<Member>> groups;
  for (const auto& [key, list] : on_one_datum("'geographic 2D'")) {
    for (const Member& m : list) groups[key + " + 5703"].push_back(compound_of(m, navd88, m));
  }
  for (const auto& [key, list] : on_one_datum("'vertical'")) {
    for (const Member& m : list) groups["4269 + " + key].push_back(compound_of(nad83, m, m));
  }
  Tally tally;
  sweep(groups, tally);
  EXPECT_GT(tally.unequal_axes, 60u);
  EXPECT_GT(tally.transformed, 100u);
}

}  // namespace
}  // namespace meridra::db
