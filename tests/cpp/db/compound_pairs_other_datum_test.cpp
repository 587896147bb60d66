// Compound CRSs whose heights the dataset joins only to the ellipsoidal heights of another datum (the geoid
// record is stated from a geographic 3D CRS on a datum other than the compound CRS's horizontal one),
// transformed to another such compound CRS, to one whose heights are recorded on its own datum, to WGS 84
// geographic 3D (EPSG:4979) and to WGS 84 geocentric (EPSG:4978), and back: forward, inverse and the
// transformer built the other way agree and give the point back, and the values are the independent ones.
//
// Every geoid file is written as the synthetic world grid lifted by its own multiple of 1/2 m, so that two
// models never cancel: a height that passes through the wrong model, or through none, is metres off.
// Expected heights: H' = H + N - N' + dh, N and N' interpolated by hand in the lifted grids at the point on
// each record's own datum, dh the ellipsoidal height change between the two records' geographic 3D CRSs
// (their own transformer, which no compound CRS takes part in; nil where the records share a datum).
// Expected horizontal values: the transformer between the two horizontal CRSs alone, and for NAD83(CSRS)
// the coordinate frame rotation of its record to WGS 84 (EPSG:1946) computed here. Expected geocentric
// coordinates: the geodetic-to-geocentric formula on the WGS 84 ellipsoid at the expected longitude,
// latitude and ellipsoidal height (the height was taken for an ellipsoidal one, tens of metres off).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "guidance_formulas.hpp"
#include "other_datum_heights.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;
using testing::OtherDatumCompound;

constexpr double kHeight = 100.0;

std::optional<transformer::Facade> facade(const std::string& source, const std::string& target) {
  const std::optional<crs::Crs> s = embedded().crs_by_code(source), t = embedded().crs_by_code(target);
  if (!s.has_value() || !t.has_value()) return std::nullopt;
  auto built = transformer::build_facade(*s, *t, nullptr, crs::OperationOptions{}, &embedded());
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// Each geoid file's lift: a multiple of 1/2 m from 0 to 11 m, from its name.
double lift_of(const std::string& file) {
  unsigned sum = 0;
  for (const char c : file) sum = sum * 31 + static_cast<unsigned char>(c);
  return (sum % 23) * 0.5;
}

// The record of `subject` that the operation named `taken` runs: the longest record name in it.
const testing::DatasetGridOperation* record_taken(const OtherDatumCompound& subject, const std::string& taken) {
  const testing::DatasetGridOperation* found = nullptr;
  for (const testing::DatasetGridOperation& r : subject.records) {
    if (taken.find(r.name) != std::string::npos && (found == nullptr || r.name.size() > found->name.size())) {
      found = &r;
    }
  }
  return found;
}

bool is_ballpark(const transformer::Facade& f) {
  return f.last_operation().value_or("").find("Ballpark") != std::string::npos;
}

bool projected(const std::string& code) {
  const std::optional<crs::Crs> c = embedded().crs_by_code(code);
  return c.has_value() && c->kind() == crs::CrsKind::Projected;
}

// Metres between two nearby points of a CRS: its own units in a projected CRS, else degrees east and north.
double metres_apart(const engine::Coord3& a, const engine::Coord3& b, bool in_metres) {
  if (in_metres) return std::hypot(a.x - b.x, a.y - b.y);
  double dlon = a.x - b.x;
  if (dlon > 180) dlon -= 360;
  if (dlon < -180) dlon += 360;
  return std::hypot(dlon * std::cos(a.y * testing::kRadiansPerDegree) * 111320.0, (a.y - b.y) * 110950.0);
}

// Whether two points are one: to 1 mm in position and height.
bool same_point(const engine::Coord3& a, const engine::Coord3& b, bool in_metres) {
  return metres_apart(a, b, in_metres) < 1e-3 && std::fabs(a.z - b.z) < 1e-3;
}

// Whether a point came back: to a millimetre, in height and in position (1e-8 degree, 1 mm in a projected
// CRS). A datum shift between the horizontal CRSs runs at the height at hand, set aside around it, which
// it moves by as much as hundreds of metres (Bonaire's, Saba's): the way back runs it at the height it
// reached, not at the one given back, which came back millimetres off.
bool came_back(const engine::Coord3& a, const engine::Coord3& b, bool in_metres) {
  const double tolerance = in_metres ? 1e-3 : 1e-8;
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < 1e-3;
}

std::string text_of(const engine::Coord3& p) {
  char b[96];
  std::snprintf(b, sizeof b, "%.10g %.10g %.6g", p.x, p.y, p.z);
  return b;
}

// The point at WGS 84 longitude and latitude `lon`, `lat` in a CRS's own coordinates, with height `h`.
std::optional<engine::Coord3> placed(const std::string& crs, double lon, double lat, double h) {
  std::optional<transformer::Facade> there = facade("4326", crs);
  if (!there.has_value()) return std::nullopt;
  const auto p = there->transform_3d(lon, lat, 0);
  if (!p.ok() || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
  return engine::Coord3{p->x, p->y, h};
}

// The geoid height N of a record at WGS 84 `lon`, `lat`, taken at the point on the record's own datum.
std::optional<double> geoid_height(const testing::DatasetGridOperation& record, double lon, double lat) {
  const std::optional<engine::Coord3> own = placed(record.source, lon, lat, 0);
  if (!own.has_value()) return std::nullopt;
  return testing::world_value(own->x, own->y, lift_of(record.files.front()));
}

// The ellipsoidal height on `to` of a point of ellipsoidal height `h` on `from` at WGS 84 `lon`, `lat`.
std::optional<double> ellipsoidal_on(const std::string& from, const std::string& to, double lon, double lat,
                                     double h) {
  if (from == to) return h;
  const std::optional<engine::Coord3> p = placed(from, lon, lat, h);
  std::optional<transformer::Facade> f = facade(from, to);
  if (!p.has_value() || !f.has_value()) return std::nullopt;
  const auto q = f->transform_3d(p->x, p->y, p->z);
  if (!q.ok()) return std::nullopt;
  return q->z;
}

// What went wrong between compound CRSs `a` and `b` at WGS 84 `lon`, `lat`: empty when nothing did.
// `compared` counts the horizontal comparisons made (none where the horizontal CRSs alone meet by the
// ballpark).
std::vector<std::string> pair_faults(const OtherDatumCompound& a, const OtherDatumCompound& b, double lon,
                                     double lat, std::size_t& compared) {
  std::vector<std::string> out;
  const std::optional<engine::Coord3> p = placed(a.horizontal, lon, lat, kHeight);
  if (!p.has_value()) return {"the point cannot be placed"};
  std::optional<transformer::Facade> forward = facade(a.compound, b.compound);
  std::optional<transformer::Facade> reverse = facade(b.compound, a.compound);
  std::optional<transformer::Facade> alone = facade(a.horizontal, b.horizontal);
  if (!forward.has_value() || !reverse.has_value() || !alone.has_value()) return {"no transformer"};
  const auto there = forward->transform_3d(p->x, p->y, p->z);
  if (!there.ok()) return {there.error().text()};
  const std::string taken = forward->last_operation().value_or("");
  const bool in_metres = projected(b.horizontal), back_in_metres = projected(a.horizontal);
  // The height: the same vertical CRS keeps it; else it passes through both records.
  std::optional<double> want;
  if (a.vertical == b.vertical) {
    want = kHeight;
  } else {
    const testing::DatasetGridOperation* ra = record_taken(a, taken);
    const testing::DatasetGridOperation* rb = record_taken(b, taken);
    if (ra == nullptr || rb == nullptr) return {"no geoid record of the two taken: " + taken};
    const std::optional<double> na = geoid_height(*ra, lon, lat), nb = geoid_height(*rb, lon, lat);
    const std::optional<double> h =
        na.has_value() ? ellipsoidal_on(ra->source, rb->source, lon, lat, kHeight + *na) : std::nullopt;
    if (h.has_value() && nb.has_value()) want = *h - *nb;
  }
  if (!want.has_value()) return {"no expected height"};
  if (!(std::fabs(there->z - *want) < 1e-3)) {
    out.push_back("height " + std::to_string(there->z) + " for " + std::to_string(*want) + ", taking " + taken);
  }
  // The horizontal values: the horizontal CRSs' own route, at the height the compound route runs it at. A
  // shift that moves heights runs as its record states it one way and, in a compound pair, as the exact
  // inverse of that the other way (the pair's point has to come back): there the horizontal CRSs' route
  // the other way gives the point back from them.
  const auto flat = alone->transform_3d(p->x, p->y, there->z);
  if (flat.ok() && !is_ballpark(*alone)) {
    ++compared;
    const double off = metres_apart(*there, *flat, in_metres);
    std::optional<transformer::Facade> alone_back = facade(b.horizontal, a.horizontal);
    const auto flat_back = alone_back.has_value() ? alone_back->transform_3d(there->x, there->y, there->z) : flat;
    const double back_off = flat_back.ok() && alone_back.has_value() ? metres_apart(*flat_back, *p, back_in_metres)
                                                                     : INFINITY;
    if (!(off < 1e-3) && !(back_off < 1e-3)) {
      out.push_back(std::to_string(off) + " m from the horizontal CRSs' route, taking " + taken);
    }
  }
  // Back: inverse, and the transformer built the other way; and both ways from a point of `b`.
  const auto inverse = forward->transform_3d(there->x, there->y, there->z, transformer::PointCall{true, false});
  if (!inverse.ok() || !came_back(*inverse, *p, back_in_metres)) out.push_back("the inverse does not give it back");
  const auto back = reverse->transform_3d(there->x, there->y, there->z);
  if (!back.ok() || !came_back(*back, *p, back_in_metres)) {
    out.push_back("the transformer the other way gives " + (back.ok() ? text_of(*back) : back.error().text()) +
                  " for " + text_of(*p));
  }
  const auto from_b = reverse->transform_3d(there->x, there->y, there->z + 50);
  const auto from_b_inverse =
      forward->transform_3d(there->x, there->y, there->z + 50, transformer::PointCall{true, false});
  if (!from_b.ok() || !from_b_inverse.ok() || !came_back(*from_b, *from_b_inverse, back_in_metres)) {
    out.push_back("the inverse and the transformer the other way disagree 50 m higher");
  }
  return out;
}

// What went wrong between compound CRS `a` and WGS 84 geographic 3D and geocentric at WGS 84 `lon`, `lat`.
// `lonlat` holds the expected longitude and latitude where the caller has them, else the horizontal CRS's
// own route to WGS 84 gives them (none where that is the ballpark: the height alone is compared).
std::vector<std::string> wgs84_faults(const OtherDatumCompound& a, double lon, double lat,
                                      std::optional<std::array<double, 2>> lonlat = std::nullopt) {
  std::vector<std::string> out;
  const std::optional<engine::Coord3> p = placed(a.horizontal, lon, lat, kHeight);
  if (!p.has_value()) return {"the point cannot be placed"};
  std::optional<transformer::Facade> to_3d = facade(a.compound, "4979"), to_xyz = facade(a.compound, "4978");
  std::optional<transformer::Facade> from_xyz = facade("4978", a.compound), alone = facade(a.horizontal, "4326");
  if (!to_3d.has_value() || !to_xyz.has_value() || !from_xyz.has_value() || !alone.has_value()) {
    return {"no transformer"};
  }
  const auto g = to_3d->transform_3d(p->x, p->y, p->z);
  const auto xyz = to_xyz->transform_3d(p->x, p->y, p->z);
  if (!g.ok() || !xyz.ok()) return {g.ok() ? xyz.error().text() : g.error().text()};
  const std::string taken = to_3d->last_operation().value_or("");
  const testing::DatasetGridOperation* record = record_taken(a, taken);
  if (record == nullptr) return {"no geoid record taken: " + taken};
  const std::optional<double> n = geoid_height(*record, lon, lat);
  const std::optional<double> h =
      n.has_value() ? ellipsoidal_on(record->source, "4979", lon, lat, kHeight + *n) : std::nullopt;
  if (!h.has_value()) return {"no expected height"};
  if (!lonlat.has_value()) {
    const auto flat = alone->transform_3d(p->x, p->y, g->z);
    if (flat.ok() && !is_ballpark(*alone)) lonlat = std::array<double, 2>{flat->x, flat->y};
    // A shift that moves heights runs toward WGS 84 3D as the exact inverse of its way from there, at the
    // height set aside: the route from WGS 84 3D takes the point back to the one given.
    std::optional<transformer::Facade> from_3d = facade("4979", a.horizontal);
    if (flat.ok() && from_3d.has_value() && !same_point(*g, {flat->x, flat->y, g->z}, false)) {
      const auto q = from_3d->transform_3d(g->x, g->y, g->z);
      if (q.ok() && metres_apart(*q, *p, projected(a.horizontal)) < 1e-3) lonlat = std::array<double, 2>{g->x, g->y};
    }
  }
  const engine::Coord3 want{lonlat.has_value() ? (*lonlat)[0] : g->x, lonlat.has_value() ? (*lonlat)[1] : g->y, *h};
  if (!same_point(*g, want, false)) out.push_back("4979: " + text_of(*g) + " for " + text_of(want));
  const testing::Xyz w = testing::geocentric(testing::dataset_ellipsoid("4979"), want.x * testing::kRadiansPerDegree,
                                             want.y * testing::kRadiansPerDegree, want.z);
  const double off = std::hypot(std::hypot(xyz->x - w[0], xyz->y - w[1]), xyz->z - w[2]);
  if (!(off < 2e-3)) out.push_back("4978: " + std::to_string(off) + " m off, taking " + taken);
  const bool in_metres = projected(a.horizontal);
  const auto inverse = to_xyz->transform_3d(xyz->x, xyz->y, xyz->z, transformer::PointCall{true, false});
  if (!inverse.ok() || !came_back(*inverse, *p, in_metres)) out.push_back("4978: the inverse does not give it back");
  const auto back = from_xyz->transform_3d(xyz->x, xyz->y, xyz->z);
  if (!back.ok() || !came_back(*back, *p, in_metres)) {
    out.push_back("4978: the transformer the other way gives " + (back.ok() ? text_of(*back) : back.error().text()));
  }
  const auto back_3d = to_3d->transform_3d(g->x, g->y, g->z, transformer::PointCall{true, false});
  if (!back_3d.ok() || !came_back(*back_3d, *p, in_metres)) out.push_back("4979: the inverse does not give it back");
  return out;
}

class CompoundPairsOnOtherDatums : public testing::GridDirectory {
 protected:
  void SetUp() override {
    testing::GridDirectory::SetUp();
    for (const testing::DatasetGridOperation& record : testing::geoid_records()) {
      for (const std::string& file : record.files) write(file, testing::published_grid(record, file, lift_of(file)));
    }
    std::size_t meeting_nowhere = 0;
    subjects_ = testing::heights_on_other_datums(meeting_nowhere);
  }
  const OtherDatumCompound* subject(const std::string& code) const {
    const auto at = std::find_if(subjects_.begin(), subjects_.end(),
                                 [&](const OtherDatumCompound& s) { return s.compound == code; });
    return at == subjects_.end() ? nullptr : &*at;
  }
  std::vector<OtherDatumCompound> subjects_;
};

// Compound pairs both of whose heights are reached through another datum, at a place both hold.
struct PairCase {
  const char* a;
  const char* b;
  double lon, lat;
};

constexpr PairCase kPairs[] = {
    // NAD83 + NAVD88 height (through NAD83(NSRS2007)) and NAD83(CSRS) + CGVD2013(CGG2013) height (through
    // ITRF2008), at the Niagara river.
    {"5498", "6649", -79.0, 43.1},
    // OSGB36 / British National Grid + ODN height and NTF (Paris) / Lambert zone II + NGF-IGN69 height,
    // both through ETRS89, in the Channel.
    {"7405", "7421", -1.5, 50.5},
    // Amersfoort / RD New + NAP height (ETRS89-NLD) and BD72 / Belgian Lambert 72 + Ostend height
    // (ETRS89-BEL), on the border.
    {"7415", "6190", 4.5, 51.3},
};

TEST_F(CompoundPairsOnOtherDatums, BothWaysGiveTheHeightsOfBothGeoidsAndTheDirectHorizontalValues) {
  for (const PairCase& c : kPairs) {
    for (const bool swapped : {false, true}) {
      const OtherDatumCompound* a = subject(swapped ? c.b : c.a);
      const OtherDatumCompound* b = subject(swapped ? c.a : c.b);
      ASSERT_TRUE(a != nullptr && b != nullptr) << c.a << " " << c.b;
      SCOPED_TRACE(a->compound + " -> " + b->compound);
      std::size_t compared = 0;
      for (const std::string& fault : pair_faults(*a, *b, c.lon, c.lat, compared)) ADD_FAILURE() << fault;
      EXPECT_EQ(compared, 1u) << "the horizontal CRSs meet by a record there";
    }
  }
}

// Toward WGS 84 geocentric the height is the geoid's as toward WGS 84 geographic 3D; it was taken for an
// ellipsoidal height, 20 to 30 m off here.
TEST_F(CompoundPairsOnOtherDatums, TowardGeocentricTheGeoidHeightsHold) {
  for (const auto& [code, lon, lat] : std::vector<std::tuple<std::string, double, double>>{
           {"6649", -75.0, 45.0},
           {"7405", -1.5, 52.5},
           {"7415", 5.0, 52.0},
           {"7421", 2.0, 47.0},
           {"10660", 19.0, 47.0}}) {
    SCOPED_TRACE(code);
    const OtherDatumCompound* a = subject(code);
    ASSERT_NE(a, nullptr);
    for (const std::string& fault : wgs84_faults(*a, lon, lat)) ADD_FAILURE() << fault;
  }
  // NAD83(CSRS) to WGS 84 (2), EPSG:1946, by its formula, at the point and height it runs at (the height
  // the route through ITRF2008 gives: the geoid's and ITRF2008's ballpark to WGS 84, which keeps it).
  const OtherDatumCompound* csrs = subject("6649");
  ASSERT_NE(csrs, nullptr);
  for (const auto& [lon, lat] : {std::array<double, 2>{-75.0, 45.0}, {-123.0, 49.5}, {-100.0, 60.0}}) {
    const testing::DatasetGridOperation* record = &csrs->records.front();
    for (const testing::DatasetGridOperation& r : csrs->records) {
      if (r.source == "7911") record = &r;
    }
    ASSERT_EQ(record->source, "7911");
    const double h = kHeight + testing::world_value(lon, lat, lift_of(record->files.front()));
    const std::array<double, 2> want = testing::coordinate_frame("1946", "4617", "4326", lon, lat, h);
    // The point is given in NAD83(CSRS), whose longitude and latitude the ballpark carries to ITRF2008
    // as they stand, where the geoid's N is taken.
    std::optional<transformer::Facade> to_xyz = facade("6649", "4978");
    ASSERT_TRUE(to_xyz.has_value());
    const auto xyz = to_xyz->transform_3d(lon, lat, kHeight);
    ASSERT_TRUE(xyz.ok());
    const testing::Xyz w = testing::geocentric(testing::dataset_ellipsoid("4979"), want[0] * testing::kRadiansPerDegree,
                                               want[1] * testing::kRadiansPerDegree, h);
    EXPECT_LT(std::hypot(std::hypot(xyz->x - w[0], xyz->y - w[1]), xyz->z - w[2]), 2e-3) << lon << " " << lat;
  }
}

// Every pair of such compound CRSs of the dataset on two horizontal datums whose areas (with their records')
// meet, at the middle of the common part; each of them and WGS 84 + EGM2008 height (EPSG:9518), whose
// heights are recorded on its own datum, both ways; and every such compound CRS toward WGS 84 geographic
// 3D and geocentric at the middle of its own area.
TEST_F(CompoundPairsOnOtherDatums, EveryPairOfTheDatasetAndEveryOneTowardWgs84) {
  OtherDatumCompound egm2008{"9518", "4326", "3855", {}, {-180, -90, 180, 90}};
  for (const testing::DatasetGridOperation& r : testing::geoid_records()) {
    if (testing::vertical_of(r.target) == egm2008.vertical) egm2008.records.push_back(r);
  }
  ASSERT_FALSE(egm2008.records.empty());
  std::vector<const OtherDatumCompound*> partners;
  for (const OtherDatumCompound& b : subjects_) partners.push_back(&b);
  partners.push_back(&egm2008);
  std::size_t pairs = 0, compared = 0, singles = 0;
  std::vector<std::string> faults;
  for (const OtherDatumCompound& a : subjects_) {
    const double lon = (a.box.west + a.box.east) / 2, lat = (a.box.south + a.box.north) / 2;
    if (!placed(a.horizontal, lon, lat, kHeight).has_value()) continue;  // a projection that cannot take it
    ++singles;
    for (const std::string& fault : wgs84_faults(a, lon, lat)) faults.push_back(a.compound + ": " + fault);
    for (const OtherDatumCompound* partner : partners) {
      const OtherDatumCompound& b = *partner;
      if (&a == &b || testing::datum_of(a.horizontal) == testing::datum_of(b.horizontal)) continue;
      const std::optional<testing::Box> both = testing::common_part(a.box, b.box);
      if (!both.has_value()) continue;
      const double x = (both->west + both->east) / 2, y = (both->south + both->north) / 2;
      if (!placed(a.horizontal, x, y, kHeight).has_value() || !placed(b.horizontal, x, y, kHeight).has_value()) {
        continue;
      }
      for (const bool back : {false, true}) {
        if (back && &b != &egm2008) continue;  // the other pairs come round the other way themselves
        const OtherDatumCompound& from = back ? b : a;
        const OtherDatumCompound& to = back ? a : b;
        ++pairs;
        for (const std::string& fault : pair_faults(from, to, x, y, compared)) {
          faults.push_back(from.compound + " -> " + to.compound + " at " + std::to_string(x) + " " +
                           std::to_string(y) + ": " + fault);
        }
      }
    }
  }
  std::printf("compound CRSs toward WGS 84 %zu, compound pairs %zu (horizontal compared %zu)\n", singles, pairs,
              compared);
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) ADD_FAILURE() << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
  EXPECT_GT(singles, 60u);
  EXPECT_GT(pairs, 200u);
  EXPECT_GT(compared, 60u);
}

// Every such compound CRS from the geographic 3D CRS of its own horizontal datum, at the middle of its
// area and its record's, and back: the height is the record's h' - N on the record's datum, h' the height
// given carried there by the geographic CRSs' own transformer; it passed the height through.
TEST_F(CompoundPairsOnOtherDatums, EveryOneFromItsOwnDatumsGeographic3dCrs) {
  std::size_t swept = 0;
  std::vector<std::string> faults;
  for (const OtherDatumCompound& a : subjects_) {
    const SqlRows own_rows = testing::dataset_rows(
        "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE deprecated = 0 AND "
        "coord_ref_sys_kind = 'geographic 3D' AND datum_code = " + testing::datum_of(a.horizontal) +
        " ORDER BY coord_ref_sys_code LIMIT 1");
    if (own_rows.empty()) continue;
    const std::string own = column_text(own_rows[0], 0).value_or("");
    const double lon = (a.box.west + a.box.east) / 2, lat = (a.box.south + a.box.north) / 2;
    const std::optional<engine::Coord3> p = placed(own, lon, lat, kHeight);
    std::optional<transformer::Facade> forward = facade(own, a.compound), back = facade(a.compound, own);
    const std::string what = own + " -> " + a.compound + ": ";
    if (!p.has_value() || !forward.has_value() || !back.has_value()) {
      faults.push_back(what + "no transformer");
      continue;
    }
    ++swept;
    const auto there = forward->transform_3d(p->x, p->y, p->z);
    if (!there.ok()) {
      faults.push_back(what + there.error().text());
      continue;
    }
    const testing::DatasetGridOperation* record = record_taken(a, forward->last_operation().value_or(""));
    if (record == nullptr) {
      faults.push_back(what + "no geoid record taken: " + forward->last_operation().value_or(""));
      continue;
    }
    const std::optional<double> n = geoid_height(*record, lon, lat);
    const std::optional<double> h = ellipsoidal_on(own, record->source, lon, lat, kHeight);
    if (!n.has_value() || !h.has_value() || !(std::fabs(there->z - (*h - *n)) < 1e-3)) {
      faults.push_back(what + "height " + std::to_string(there->z) + " for " +
                       (n.has_value() && h.has_value() ? std::to_string(*h - *n) : std::string("none")));
    }
    const auto home = back->transform_3d(there->x, there->y, there->z);
    if (!home.ok() || std::fabs(home->z - kHeight) > 1e-3) faults.push_back(what + "the way back");
  }
  std::printf("compound CRSs from their own datum's geographic 3D CRS %zu\n", swept);
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) ADD_FAILURE() << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
  EXPECT_GT(swept, 20u);
}

}  // namespace
}  // namespace meridra::db
