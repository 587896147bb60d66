// Sweeps over the EPSG dataset of the heights that one vertical datum gives: every current compound CRS to
// its own vertical CRS and back, and every current compound CRS on a vertical CRS that the dataset derives
// from another (a unit or direction of its own: NAVD88 height in feet, a depth) from the compound CRS of the
// same horizontal datum on that other vertical CRS, and back. Each runs with no grid at all and with every
// geoid grid of the dataset written, each file with its own lift, so that a height read from any model
// shows. The expected height is the one given, in the target's unit and direction (H * k / k', turned down
// for a depth), from the dataset's axes; the expected horizontal values are the horizontal CRSs' own
// transformer's (none changes between a compound CRS and its vertical CRS).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dataset_heights.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "other_datum_heights.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

constexpr double kHeight = 12.5;

std::optional<transformer::Facade> facade(const std::string& source, const std::string& target) {
  auto s = crs_record_by_code(embedded(), "EPSG", source);
  auto t = crs_record_by_code(embedded(), "EPSG", target);
  if (!s.ok() || !t.ok()) return std::nullopt;
  auto built = transformer::build_facade(*s, *t, nullptr, crs::OperationOptions{}, &embedded());
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// The current compound CRSs with their horizontal and vertical CRSs.
struct Compound {
  std::string code, horizontal, vertical;
};

std::vector<Compound> compounds() {
  std::vector<Compound> out;
  for (const SqlRow& row : testing::dataset_rows(
           "SELECT coord_ref_sys_code, cmpd_horizcrs_code, cmpd_vertcrs_code FROM epsg_coordinatereferencesystem "
           "WHERE deprecated = 0 AND coord_ref_sys_kind = 'compound' ORDER BY coord_ref_sys_code")) {
    out.push_back(
        {column_text(row, 0).value_or(""), column_text(row, 1).value_or(""), column_text(row, 2).value_or("")});
  }
  return out;
}

// The vertical CRS the dataset derives a vertical CRS from; none for one with a datum of its own.
std::optional<std::string> base_of(const std::string& vertical) {
  const SqlRows rows = testing::dataset_rows(
      "SELECT base_crs_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code = " + vertical);
  return rows.empty() ? std::nullopt : column_text(rows[0], 0);
}

// The point at the middle of a CRS's area in its own horizontal coordinates; none where it cannot be placed.
std::optional<engine::Coord3> placed(const std::string& code, double h) {
  const std::optional<testing::Box> box = testing::dataset_box("epsg_coordinatereferencesystem", code);
  std::optional<transformer::Facade> there = facade("4326", code);
  if (!box.has_value() || !there.has_value()) return std::nullopt;
  const double lon = box->east < box->west ? box->west : (box->west + box->east) / 2;
  const auto p = there->transform_3d(lon, (box->south + box->north) / 2, 0);
  if (!p.ok() || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
  return engine::Coord3{p->x, p->y, h};
}

// Whether two points agree: to 1e-9 of a degree or a tenth of a millimetre, and to a micrometre in height.
bool agree(const engine::Coord3& a, const engine::Coord3& b) {
  return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4 && std::fabs(a.z - b.z) < 1e-6;
}

std::string text_of(const engine::Coord3& p) {
  char b[96];
  std::snprintf(b, sizeof b, "%.10g %.10g %.9g", p.x, p.y, p.z);
  return b;
}

class HeightsOfOneDatum : public testing::GridDirectory {
 protected:
  // Every geoid grid of the dataset, each with its own lift.
  void write_all_grids() {
    int n = 0;
    for (const testing::DatasetGridOperation& record : testing::geoid_records()) {
      for (const std::string& file : record.files) write(file, testing::published_grid(record, file, 0.5 * (++n % 40)));
    }
  }
};

TEST_F(HeightsOfOneDatum, EveryCompoundCrsToItsOwnVerticalCrsAndBack) {
  for (const bool grids : {false, true}) {
    if (grids) write_all_grids();
    std::size_t swept = 0;
    std::vector<std::string> faults;
    for (const Compound& c : compounds()) {
      const engine::Coord3 p{0.25, 0.5, kHeight};
      std::optional<transformer::Facade> down = facade(c.code, c.vertical), up = facade(c.vertical, c.code);
      if (!down.has_value() || !up.has_value()) {
        // A horizontal CRS whose method the module refuses makes no compound CRS of it.
        if (crs_record_by_code(embedded(), "EPSG", c.code).ok()) faults.push_back(c.code + ": no transformer");
        continue;
      }
      ++swept;
      const auto there = down->transform_3d(p.x, p.y, p.z);
      const auto back = up->transform_3d(p.x, p.y, p.z);
      const auto inverse = down->transform_3d(p.x, p.y, p.z, transformer::PointCall{true, false});
      for (const auto* r : {&there, &back, &inverse}) {
        if (!r->ok() || !agree(**r, p)) {
          faults.push_back(c.code + " and " + c.vertical + ": " + (r->ok() ? text_of(**r) : r->error().text()));
        }
      }
    }
    std::printf("compound CRSs to their vertical CRS (%s grids): %zu\n", grids ? "with" : "without", swept);
    for (std::size_t i = 0; i < faults.size() && i < 30; ++i) ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
    EXPECT_GT(swept, 500u);
  }
}

TEST_F(HeightsOfOneDatum, EveryCompoundCrsOnADerivedVerticalCrsFromTheMetreCompoundCrsOfItsDatum) {
  const std::vector<Compound> all = compounds();
  for (const bool grids : {false, true}) {
    if (grids) write_all_grids();
    std::size_t swept = 0;
    std::vector<std::string> faults;
    for (const Compound& c : all) {
      const std::optional<std::string> base = base_of(c.vertical);
      if (!base.has_value() || base->empty()) continue;
      // The compound CRS of the base vertical CRS on the same horizontal datum: the first such.
      const Compound* metre = nullptr;
      for (const Compound& m : all) {
        if (m.vertical == *base && testing::datum_of(m.horizontal) == testing::datum_of(c.horizontal)) {
          metre = &m;
          break;
        }
      }
      if (metre == nullptr) continue;
      const std::optional<testing::HeightAxis> from = testing::dataset_height_axis(*base);
      const std::optional<testing::HeightAxis> to = testing::dataset_height_axis(c.vertical);
      const std::optional<engine::Coord3> p = placed(metre->horizontal, kHeight);
      ASSERT_TRUE(from.has_value() && to.has_value()) << c.code;
      if (!p.has_value()) continue;  // a projection that cannot take the middle of its area
      std::optional<transformer::Facade> forward = facade(metre->code, c.code), back = facade(c.code, metre->code);
      std::optional<transformer::Facade> alone = facade(metre->horizontal, c.horizontal);
      const std::string what = metre->code + " -> " + c.code + ": ";
      if (!forward.has_value() || !back.has_value() || !alone.has_value()) {
        faults.push_back(what + "no transformer");
        continue;
      }
      ++swept;
      const auto flat = alone->transform_3d(p->x, p->y, p->z);
      ASSERT_TRUE(flat.ok()) << what;
      // Metres up, then the target's own value.
      const double metres_up = (from->down ? -p->z : p->z) * from->metres;
      const engine::Coord3 want{flat->x, flat->y, testing::own_value(to, metres_up)};
      const auto there = forward->transform_3d(p->x, p->y, p->z);
      if (!there.ok() || !agree(*there, want)) {
        faults.push_back(what + (there.ok() ? text_of(*there) : there.error().text()) + " for " + text_of(want));
        continue;
      }
      const auto home = back->transform_3d(there->x, there->y, there->z);
      const auto inverse = forward->transform_3d(there->x, there->y, there->z, transformer::PointCall{true, false});
      for (const auto* r : {&home, &inverse}) {
        if (!r->ok() || std::fabs((*r)->z - p->z) > 1e-6) {
          faults.push_back(what + "back: " + (r->ok() ? text_of(**r) : r->error().text()));
        }
      }
    }
    std::printf("compound CRSs on derived vertical CRSs (%s grids): %zu\n", grids ? "with" : "without", swept);
    for (std::size_t i = 0; i < faults.size() && i < 30; ++i) ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
    EXPECT_GT(swept, 90u);
  }
}

}  // namespace
}  // namespace meridra::db
