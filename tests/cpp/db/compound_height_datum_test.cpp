// A compound CRS whose heights the dataset joins only to the ellipsoidal heights of another datum (the
// geoid record is stated from a geographic 3D CRS on a datum other than the compound CRS's horizontal one)
// gives, toward a geographic CRS, the horizontal values of the direct route between its horizontal CRS and
// that geographic CRS, wherever that route is a record rather than the ballpark: the route to the height
// record's datum and on from there computes the height alone (it took the horizontal values too, 1.3 m
// off for NAD83(CSRS), whose heights are recorded on ITRF2008, reached by the ballpark). Where the direct
// route is the ballpark, the route through the height record's datum gives the horizontal values.
//
// The expected horizontal values come from the transformer of the compound CRS's horizontal CRS alone (a
// route of its own, which the height does not take part in), and for NAD83(CSRS) from the coordinate frame
// rotation formula of IOGP Guidance Note 7-2 with the record's parameters read from the EPSG dataset; the
// expected heights are H + N, N interpolated by hand in the synthetic grid written under every geoid file
// name. A sweep runs every such compound CRS of the dataset at the middle of its area and its record's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "crs/factory/candidate.hpp"
#include "dataset_heights.hpp"
#include "db/crs_by_code.hpp"
#include "db_fixture.hpp"
#include "epsg_dataset.hpp"
#include "guidance_formulas.hpp"
#include "other_datum_heights.hpp"
#include "transformer/facade.hpp"

namespace meridra::db {
namespace {

using testing::embedded;

constexpr double kDegree = 0.017453292519943295;
constexpr double kHeight = 100.0;

std::optional<transformer::Facade> facade(const crs::Crs& source, const crs::Crs& target) {
  auto built = transformer::build_facade(source, target, nullptr, crs::OperationOptions{}, &embedded());
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// Metres between two nearby points given in degrees.
double metres_apart(double lon1, double lat1, double lon2, double lat2) {
  double dlon = lon1 - lon2;
  if (dlon > 180) dlon -= 360;
  if (dlon < -180) dlon += 360;
  const double east = dlon * std::cos(lat1 * kDegree) * 111320.0, north = (lat1 - lat2) * 110950.0;
  return std::hypot(east, north);
}

bool is_ballpark(const transformer::Facade& f) {
  const std::optional<std::string> taken = f.last_operation();
  return taken.has_value() && taken->find("Ballpark") != std::string::npos;
}

// Whether the point came back: to a millimetre, in height and in position (1e-8 degree, 1 mm in a
// projected CRS). A datum shift between geographic 2D CRSs runs at the height at hand, set aside around it,
// which it moves by as much as hundreds of metres (Bonaire's, with a scale of 13 ppm): the way back runs it
// at the height it reached, not at the one given back, which came back a few millimetres off.
bool gives_back(const transformer::FacadeResult<engine::Coord3>& r, const engine::Coord3& p, bool angular) {
  const double tolerance = angular ? 1e-8 : 1e-3;
  return r.ok() && std::fabs(r->x - p.x) < tolerance && std::fabs(r->y - p.y) < tolerance &&
         std::fabs(r->z - p.z) < 1e-3;
}

std::string text_of(const engine::Coord3& p) {
  char b[96];
  std::snprintf(b, sizeof b, "%.10g %.10g %.6g", p.x, p.y, p.z);
  return b;
}

// The point near `guess` (degrees) that `f` takes to `target` at `target`'s height: Newton's method on
// differences of a millionth of a degree; none where `f` fails.
std::optional<engine::Coord3> solved(const transformer::Facade& f, engine::Coord3 guess, const engine::Coord3& target) {
  constexpr double kStep = 1e-6;
  for (int i = 0; i < 8; ++i) {
    const auto at = f.transform_3d(guess.x, guess.y, target.z);
    const auto east = f.transform_3d(guess.x + kStep, guess.y, target.z);
    const auto north = f.transform_3d(guess.x, guess.y + kStep, target.z);
    if (!at.ok() || !east.ok() || !north.ok()) return std::nullopt;
    const double a = (east->x - at->x) / kStep, b = (north->x - at->x) / kStep;
    const double c = (east->y - at->y) / kStep, d = (north->y - at->y) / kStep;
    const double dx = target.x - at->x, dy = target.y - at->y, det = a * d - b * c;
    guess.x += (d * dx - b * dy) / det;
    guess.y += (a * dy - c * dx) / det;
  }
  guess.z = target.z;
  return guess;
}

// A compound CRS of the dataset with its horizontal CRS, and the point given in the horizontal CRS's own
// coordinates at a place in WGS 84.
struct Placed {
  crs::Crs compound, horizontal;
  engine::Coord3 point;
  bool angular = true;
};

std::optional<Placed> set_up(const std::string& code, const crs::Crs& wgs84, double lon, double lat) {
  auto compound = crs_record_by_code(embedded(), "EPSG", code);
  if (!compound.ok() || compound->as_compound() == nullptr) return std::nullopt;
  const crs::Crs horizontal = compound->as_compound()->components.front();
  std::optional<transformer::Facade> there = facade(wgs84, horizontal);
  if (!there.has_value()) return std::nullopt;
  const auto p = there->transform_3d(lon, lat, 0);
  if (!p.ok() || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
  return Placed{*compound, horizontal, {p->x, p->y, kHeight}, horizontal.kind() != crs::CrsKind::Projected};
}

// What the compound CRS gives toward WGS 84 beside what its horizontal CRS alone gives, and whether both
// ways back return the point.
struct Outcome {
  std::optional<engine::Coord3> compound, horizontal;
  bool horizontal_ballpark = false;
  std::string compound_route;
  bool inverse_back = false, reverse_back = false;
  std::string why;
};

Outcome run(const Placed& s, const crs::Crs& wgs84) {
  Outcome out;
  std::optional<transformer::Facade> forward = facade(s.compound, wgs84), alone = facade(s.horizontal, wgs84);
  if (!forward.has_value() || !alone.has_value()) {
    out.why = "no transformer";
    return out;
  }
  const auto there = forward->transform_3d(s.point.x, s.point.y, s.point.z);
  // At the same height, the point's ellipsoidal height on WGS 84, at which the compound CRS's direct route
  // runs too: a datum shift's translation moves latitude and longitude by a little less at a height than
  // on the ellipsoid (Bonaire's 870 m by 3 mm at 120 m).
  const auto flat = there.ok() ? alone->transform_3d(s.point.x, s.point.y, there->z) : there;
  if (!there.ok() || !flat.ok()) {
    out.why = there.ok() ? flat.error().text() : there.error().text();
    return out;
  }
  out.compound = *there;
  out.horizontal = *flat;
  out.horizontal_ballpark = is_ballpark(*alone);
  out.compound_route = forward->last_operation().value_or("");
  out.inverse_back =
      gives_back(forward->transform_3d(there->x, there->y, there->z, transformer::PointCall{true, false}), s.point,
                 s.angular);
  if (std::optional<transformer::Facade> reverse = facade(wgs84, s.compound)) {
    out.reverse_back = gives_back(reverse->transform_3d(there->x, there->y, there->z), s.point, s.angular);
  }
  return out;
}

class HeightsOnAnotherDatum : public testing::GridDirectory {
 protected:
  void SetUp() override {
    testing::GridDirectory::SetUp();
    for (const testing::DatasetGridOperation& record : testing::geoid_records()) {
      for (const std::string& file : record.files) write(file, testing::published_grid(record, file));
    }
    wgs84_ = embedded().crs_by_code("4326");
    ASSERT_TRUE(wgs84_.has_value());
  }
  std::optional<crs::Crs> wgs84_;
};

// The listed compound CRSs at a point: `via` names the geographic CRS of the height record's datum where
// the horizontal CRS alone reaches WGS 84 only by the ballpark at the point, and the horizontal values then
// come through that datum; otherwise they are those of the direct route.
struct Case {
  const char* compound;
  double lon, lat;
  const char* via;
};

constexpr Case kCases[] = {
    {"6649", -75.0, 45.0, nullptr},     // NAD83(CSRS) + CGVD2013(CGG2013) height, recorded from ITRF2008
    {"10318", 165.5, -21.5, nullptr},   // RGNC15 (lon-lat) + NGNC08 height, recorded from RGNC91-93
    {"10660", 19.0, 47.0, nullptr},     // HD72 / EOV + EOMA 1980 height, recorded from ETRS89-HUN
    {"10660", 17.0, 46.0, nullptr},
    {"7415", 4.0, 53.5, nullptr},       // RD + NAP height, recorded from ETRS89-NLD [AGRS2010]
    {"7415", 4.0, 55.0, "11037"},       // offshore: Amersfoort to WGS 84 holds only the land
    {"11006", -0.1, 51.5, "11009"},     // London Survey Grid 2025, through ETRS89-GBR [OSNet v2009]
};

TEST_F(HeightsOnAnotherDatum, TheHorizontalValuesAreTheDirectRoutesAndTheHeightIsTheGeoids) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.compound) + " at " + std::to_string(c.lon) + " " + std::to_string(c.lat));
    const std::optional<Placed> s = set_up(c.compound, *wgs84_, c.lon, c.lat);
    ASSERT_TRUE(s.has_value());
    // Heights up, in metres, as the formula below takes them.
    const std::optional<testing::HeightAxis> axis =
        testing::dataset_height_axis(crs::epsg_code(s->compound.as_compound()->components[1]).value_or("0"));
    ASSERT_TRUE(axis.has_value() && !axis->down && axis->metres == 1.0);
    const Outcome o = run(*s, *wgs84_);
    ASSERT_TRUE(o.compound.has_value()) << o.why;
    EXPECT_EQ(o.horizontal_ballpark, c.via != nullptr) << "the case's premise";
    engine::Coord3 expected = *o.horizontal;
    if (c.via != nullptr) {
      // The point there is the one the record from that datum takes to the point given: the route runs
      // the record backwards as the exact inverse of its own direction at the height given.
      const std::optional<crs::Crs> via = embedded().crs_by_code(c.via);
      ASSERT_TRUE(via.has_value());
      std::optional<transformer::Facade> to_via = facade(s->horizontal, *via), on = facade(*via, *wgs84_);
      std::optional<transformer::Facade> from_via = facade(*via, s->horizontal);
      ASSERT_TRUE(to_via.has_value() && on.has_value() && from_via.has_value());
      const auto first = to_via->transform_3d(s->point.x, s->point.y, kHeight);
      ASSERT_TRUE(first.ok());
      const std::optional<engine::Coord3> at = solved(*from_via, *first, s->point);
      ASSERT_TRUE(at.has_value());
      const auto there = on->transform_3d(at->x, at->y, kHeight);
      ASSERT_TRUE(there.ok());
      expected = *there;
    }
    const double off = metres_apart(o.compound->x, o.compound->y, expected.x, expected.y);
    EXPECT_LT(off, 0.001) << "taken: " << o.compound_route << "; " << text_of(*o.compound) << " for "
                          << text_of(expected);
    // H = h - N on the record's datum, whose shift to WGS 84 is the null one (or the ballpark) here.
    const double n = testing::world_value(o.compound->x, o.compound->y);
    EXPECT_NEAR(o.compound->z, kHeight + n, 1e-3);
    EXPECT_TRUE(o.inverse_back);
    EXPECT_TRUE(o.reverse_back);
  }
}

TEST_F(HeightsOnAnotherDatum, NAD83CSRSFollowsTheCoordinateFrameRotationOfItsRecord) {
  const std::optional<crs::Crs> compound = embedded().crs_by_code("6649");
  ASSERT_TRUE(compound.has_value());
  std::optional<transformer::Facade> forward = facade(*compound, *wgs84_);
  ASSERT_TRUE(forward.has_value());
  for (const auto& [lon, lat] : {std::array<double, 2>{-75.0, 45.0}, {-123.0, 49.5}, {-100.0, 60.0}}) {
    const auto there = forward->transform_3d(lon, lat, kHeight);
    ASSERT_TRUE(there.ok());
    // NAD83(CSRS) to WGS 84 (2), EPSG:1946.
    const std::array<double, 2> want = testing::coordinate_frame("1946", "4617", "4326", lon, lat, kHeight);
    EXPECT_LT(metres_apart(there->x, there->y, want[0], want[1]), 0.001)
        << lon << " " << lat << ": " << forward->last_operation().value_or("");
    EXPECT_NEAR(there->z, kHeight + testing::world_value(there->x, there->y), 1e-3);
  }
}

TEST_F(HeightsOnAnotherDatum, EveryCompoundCrsTakesItsHorizontalCrssDirectRoute) {
  std::size_t meeting_nowhere = 0, swept = 0, compared = 0, not_set_up = 0;
  std::vector<std::string> faults;
  std::set<std::string> wrong;
  for (const testing::OtherDatumCompound& subject : testing::heights_on_other_datums(meeting_nowhere)) {
    // The middle of the common part of its area and its record's.
    const double lon = (subject.box.west + subject.box.east) / 2, lat = (subject.box.south + subject.box.north) / 2;
    const std::optional<Placed> s = set_up(subject.compound, *wgs84_, lon, lat);
    if (!s.has_value()) {  // a horizontal method the module refuses, or a point its projection cannot take
      ++not_set_up;
      continue;
    }
    ++swept;
    const Outcome o = run(*s, *wgs84_);
    const std::string what = subject.compound + " at " + std::to_string(lon) + " " + std::to_string(lat) + ": ";
    if (!o.compound.has_value()) {
      faults.push_back(what + o.why);
      continue;
    }
    if (!o.horizontal_ballpark) {
      ++compared;
      const double off = metres_apart(o.compound->x, o.compound->y, o.horizontal->x, o.horizontal->y);
      if (!(off < 0.001)) {
        wrong.insert(subject.compound);
        faults.push_back(what + std::to_string(off) + " m from the horizontal CRS's route, taking " +
                         o.compound_route);
      }
    }
    if (!o.inverse_back) faults.push_back(what + "the inverse does not give the point back");
    if (!o.reverse_back) faults.push_back(what + "the transformer the other way does not give the point back");
  }
  std::printf("compound CRSs swept %zu (horizontal compared %zu, off %zu), not set up %zu, areas apart %zu\n",
              swept, compared, wrong.size(), not_set_up, meeting_nowhere);
  for (std::size_t i = 0; i < faults.size() && i < 40; ++i) ADD_FAILURE() << faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults";
  EXPECT_GT(compared, 20u);
}

}  // namespace
}  // namespace meridra::db
