/*
 * Tests the transverse Mercator family at three levels. compile() makes a full step from a
 * projection string, with zone, scale and offsets applied; build() stops at the registry's setup,
 * where state_of() reveals which algorithm was picked; and the algorithm states are also created
 * directly to probe their domains. The exact, series, automatic and spherical forms are checked
 * against one another, against published coordinates and through their own inverses. Below the
 * compiled step, lengths are in units of the ellipsoid's axis and longitudes count from the
 * central meridian.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "compiler/compile.hpp"
#include "compiler/step_factors.hpp"
#include "compiler/scale_factors.hpp"
#include "compiler/tokenizer.hpp"
#include "projections/frame.hpp"
#include "projections/registry.hpp"
#include "projections/tmerc.hpp"

namespace meridra::projections {
namespace {
using engine::Dual;
using engine::DualPair;

using engine::Coord2;
using engine::Coord4;
using engine::Ellipsoid;
using engine::OpErrorKind;

constexpr double kDeg = M_PI / 180;
const Ellipsoid kGrs80 = *Ellipsoid::named("GRS80");

// Runs the string compiler, so the result takes true longitudes and gives metres, unlike the bare
// operations that build() returns.
engine::Pj compile(const std::string& text) {
  auto r = engine::operation_from_proj_string(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().fmt());
  return std::move(r).value();
}

// Takes degrees. A failed projection is recorded and answered with a default coordinate, so the
// caller's comparisons can still run without reading an error as a value.
Coord4 fwd(const engine::Pj& pj, double lon_deg, double lat_deg) {
  auto r = pj.apply_fwd(Coord4{lon_deg * kDeg, lat_deg * kDeg, 0, 0});
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : Coord4{};
}

// The state an OperationSetup wraps, or nullptr.
template <class S>
const S* state_of(const engine::OperationSetup& setup) {
  // The cast gives null when the operation wraps a different state, which lets a caller try one
  // state type after another.
  auto* op = dynamic_cast<const ProjectionOp<S>*>(setup.operation.get());
  return op ? &op->state() : nullptr;
}

// Fills the context by hand: lat_0 falls back to 0 and the scale to 1. Only the spelling k_0 is
// read for the scale here, so a test that needs another scale must not write k.
engine::OpResult<engine::OperationSetup> build(const char* keyword, const char* params, const Ellipsoid& el) {
  engine::ParamList p = engine::tokenize_proj_string(params);
  double phi0 = p.get_angle("lat_0").value_or(0.0);
  std::optional<double> k0 = p.get_f64("k_0");
  engine::ProjectionContext ctx{el, p, phi0, k0.value_or(1.0)};
  return projection_by_name(keyword, ctx);
}

TEST(Utm, CentralMeridianNorthingsAndZones) {
  // On the central meridian the northing is 0.9996 times the meridian arc: 52 degrees on GRS80.
  engine::Pj utm = compile("+proj=utm +zone=32 +ellps=GRS80");
  Coord4 p = fwd(utm, 9, 52);
  // Zone 32 is centred on (32 - 0.5) * 6 - 180 = 9 degrees, so this point lies on the central
  // meridian and its easting is the false easting alone.
  EXPECT_NEAR(p.x, 500000, 1e-6);
  EXPECT_NEAR(p.y, 5761038.2124665, 1e-4);
  EXPECT_NEAR(utm.lam0, 0.15707963267948966, 1e-16);
  EXPECT_EQ(utm.k0, 0.9996);
  EXPECT_EQ(utm.x0, 500000);
  EXPECT_EQ(utm.y0, 0);
  // The compiled ellipsoidal step carries no derivative companion.
  EXPECT_EQ(utm.companion, nullptr);
  engine::Pj south = compile("+proj=utm +zone=32 +south +ellps=GRS80");
  EXPECT_EQ(south.y0, 10000000);
  // The southern false northing keeps values positive: 10000000 - 5761038.2124665 =
  // 4238961.7875335.
  EXPECT_NEAR(fwd(south, 9, -52).y, 10000000 - 5761038.2124665, 1e-4);

  struct ZoneCase {
    const char* params;
    int zone;
  };
  // Without a zone, lon_0 picks it: 0 gives floor(180 / 6) + 1 = 31. Longitude 180 stays in zone
  // 60 instead of opening a 61st, and 190 wraps to -170, which is zone 2. An explicit zone wins
  // over lon_0, as the row with zone 5 shows.
  const ZoneCase zones[] = {
      {"+proj=utm", 31},           {"+proj=utm +lon_0=180", 60},  {"+proj=utm +lon_0=-180", 1},
      {"+proj=utm +lon_0=190", 2}, {"+proj=utm +lon_0=9 +zone=5", 5},
      // The user's origin, scale and offsets are replaced.
      {"+proj=utm +zone=7 +lat_0=10 +k_0=2 +x_0=1 +y_0=1", 7},
  };
  for (const ZoneCase& z : zones) {
    engine::Pj pj = compile(z.params);
    EXPECT_NEAR(pj.lam0, (z.zone - 0.5) * 6 * kDeg - M_PI, 1e-15) << z.params;
    EXPECT_EQ(pj.phi0, 0) << z.params;
    EXPECT_EQ(pj.k0, 0.9996) << z.params;
    EXPECT_EQ(pj.x0, 500000) << z.params;
  }
  // The zone must be a whole number from 1 to 60 and may not be left blank. utm and etmerc also
  // refuse a sphere, and utm refuses an unknown algorithm name.
  for (const char* bad : {"+proj=utm +zone=0", "+proj=utm +zone=61", "+proj=utm +zone=3.5", "+proj=utm +zone",
                          "+proj=utm +R=6371000", "+proj=utm +algo=fast", "+proj=etmerc +R=6371000"}) {
    auto r = engine::operation_from_proj_string(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind(), OpErrorKind::IllegalArgValue) << bad;
  }
  // A zone out of range is named: "an illegal value" would not say which parameter.
  for (const char* zone : {"0", "61", "99", "-3"}) {
    EXPECT_EQ(engine::operation_from_proj_string(std::string("+proj=utm +ellps=GRS80 +zone=") + zone).error().fmt(),
              std::string("invalid UTM zone \"") + zone + "\": zones are numbered 1 to 60");
  }
}

TEST(Tmerc, NationalGridWorkedExample) {
  // The Ordnance Survey's published worked example for the British National Grid on the Airy ellipsoid:
  // 52d39'27.2531"N 1d43'4.5177"E is E 651409.903, N 313177.270.
  for (const char* algo : {"", " +approx", " +algo=auto"}) {
    engine::Pj pj = compile(std::string("+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 "
                                        "+y_0=-100000 +ellps=airy") + algo);
    // Degrees, minutes and seconds become decimal degrees: about 1.7179216 east and 52.6575703
    // north.
    Coord4 p = fwd(pj, 1 + 43 / 60.0 + 4.5177 / 3600, 52 + 39 / 60.0 + 27.2531 / 3600);
    // Half a millimetre is half a unit in the last published digit, the closest agreement the
    // printed values can support.
    EXPECT_NEAR(p.x, 651409.903, 5e-4) << algo;
    EXPECT_NEAR(p.y, 313177.270, 5e-4) << algo;
  }
}

TEST(Utm, RoundTripAndAgreementOfAlgorithms) {
  engine::Pj exact = compile("+proj=utm +zone=32 +ellps=WGS84");
  engine::Pj approx = compile("+proj=utm +zone=32 +ellps=WGS84 +approx");
  engine::Pj autom = compile("+proj=utm +zone=32 +ellps=WGS84 +algo=auto");
  // The longitudes reach 6 degrees to either side of 9. The automatic form uses the series for
  // 7.5, 9 and 11 and the exact algorithm for 3 and 15, so both of its branches are covered.
  for (double lon : {3.0, 7.5, 9.0, 11.0, 15.0}) {
    for (double lat : {-80.0, -45.0, 0.0, 30.0, 52.0, 84.0}) {
      Coord4 e = fwd(exact, lon, lat);
      Coord4 a = fwd(approx, lon, lat);
      Coord4 u = fwd(autom, lon, lat);
      // Within 6 degrees of the central meridian the series agrees with the exact algorithm to a few mm.
      EXPECT_NEAR(a.x, e.x, 5e-3) << lon << " " << lat;
      EXPECT_NEAR(a.y, e.y, 5e-3) << lon << " " << lat;
      EXPECT_NEAR(u.x, e.x, 5e-3);
      EXPECT_NEAR(u.y, e.y, 5e-3);
      for (const engine::Pj* pj : {&exact, &approx, &autom}) {
        // Each algorithm must invert its own forward result. At latitude 84 a 5 mm difference in
        // easting is about 7.5e-9 radians of longitude, more than the tolerance below.
        auto back = pj->apply_inv(pj == &exact ? e : pj == &approx ? a : u);
        ASSERT_TRUE(back.ok());
        EXPECT_NEAR(back->x, lon * kDeg, 1e-9);
        EXPECT_NEAR(back->y, lat * kDeg, 1e-9);
      }
    }
  }
  // Scale on the central meridian is k0; 3 degrees east at the equator it has grown by about 0.14 %.
  auto num = engine::numeric_factors(*exact.operation, 0, 0.5, exact.ellipsoid.es, exact.ellipsoid.one_es);
  ASSERT_TRUE(num.ok());
  // The bare operation already yields 0.9996, so k0 is applied inside it and not by the
  // surrounding step. Both scales agree because the projection is conformal.
  EXPECT_NEAR(num->k, 0.9996, 1e-9);
  EXPECT_NEAR(num->h, 0.9996, 1e-9);
}

TEST(Tmerc, AlgorithmChoice) {
  struct Case {
    const char* params;
    const Ellipsoid* el;
    int expected;  // 0 exact, 1 approx, 2 auto, 3 spherical
  };
  const Ellipsoid sphere = *Ellipsoid::sphere(6371000);
  // The automatic form is granted only when the origin and scale suit it: lat_0=1 or k_0=0.98
  // falls back to exact. The approx flag beats a named algorithm, and a sphere takes the spherical
  // formulas whatever valid algorithm is named.
  const Case cases[] = {
      {"", &kGrs80, 0},
      {"+algo=auto", &kGrs80, 2},
      {"+algo=auto +lat_0=1", &kGrs80, 0},
      {"+algo=auto +k_0=0.98", &kGrs80, 0},
      {"+approx +algo=poder_engsager", &kGrs80, 1},
      {"+algo=evenden_snyder", &kGrs80, 1},
      {"+algo=poder_engsager", &sphere, 3},
      {"+approx", &sphere, 3},
  };
  for (const Case& c : cases) {
    auto r = build("tmerc", c.params, *c.el);
    ASSERT_TRUE(r.ok()) << c.params;
    // Probes the state types in turn; -1 means none matched and fails the comparison for every
    // row.
    int got = state_of<ExactTmerc>(*r) ? 0 : state_of<ApproxTmerc>(*r) ? 1 : state_of<AutoTmerc>(*r) ? 2
              : state_of<SphericalTmerc>(*r) ? 3 : -1;
    EXPECT_EQ(got, c.expected) << c.params;
    EXPECT_NE(r->ad, nullptr);
  }
  // The algorithm name is validated even on a sphere, where it has no influence on the choice. A
  // bare +algo without a value is rejected too.
  for (const Ellipsoid* el : {&kGrs80, &sphere}) {
    auto r = build("tmerc", "+algo=other", *el);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), OpErrorKind::IllegalArgValue);
    EXPECT_EQ(build("tmerc", "+algo", *el).error().kind(), OpErrorKind::IllegalArgValue);
  }
  // etmerc ignores the parameter altogether, so a name that tmerc refuses still builds the exact
  // form.
  auto etm = build("etmerc", "+algo=other", kGrs80);
  ASSERT_TRUE(etm.ok());
  EXPECT_NE(state_of<ExactTmerc>(*etm), nullptr);
  auto utm = build("utm", "+algo=auto", kGrs80);
  EXPECT_NE(state_of<AutoTmerc>(*utm), nullptr);
  // tmerc setups carry a companion in each row above, but a utm setup has none.
  EXPECT_EQ(utm->ad, nullptr);
}

TEST(Tmerc, DomainErrors) {
  ExactTmerc exact = *ExactTmerc::create(kGrs80, 0, 1);
  ApproxTmerc approx = *ApproxTmerc::create(kGrs80, 0, 1);
  SphericalTmerc sph{1, 0.5, 0.2};
  EXPECT_EQ(exact.fwd({90 * kDeg, 0}).error().kind(), OpErrorKind::OutsideProjectionDomain);
  EXPECT_EQ(exact.fwd({NAN, 0}).error().kind(), OpErrorKind::OutsideProjectionDomain);
  EXPECT_EQ(exact.inv({3, 0}).error().kind(), OpErrorKind::OutsideProjectionDomain);
  EXPECT_TRUE(exact.fwd({80 * kDeg, 0}).ok());
  EXPECT_EQ(approx.fwd({91 * kDeg, 0}).error().kind(), OpErrorKind::OutsideProjectionDomain);
  EXPECT_EQ(sph.fwd({90 * kDeg, 0}).error().kind(), OpErrorKind::OutsideProjectionDomain);
  Coord2 beyond = *sph.fwd({120 * kDeg, 0});
  // On the equator 120 degrees away the point lies beyond the pole as seen from the central
  // meridian, so the angle is pi and y is pi - 0.2, about 2.9416.
  EXPECT_NEAR(beyond.y, 1 * (M_PI - 0.2), 1e-15);
  EXPECT_EQ(sph.inv({-1e6, 0}).error().kind(), OpErrorKind::OutsideProjectionDomain);
  // The series inverse saturates at the poles.
  Coord2 pole = *approx.inv({0.1, 2.0});
  EXPECT_EQ(pole.x, 0);
  // The result is the exact double for the pole, and the x of 0.1 is dropped since a pole has no
  // longitude of its own.
  EXPECT_EQ(pole.y, M_PI / 2);
  EXPECT_EQ(approx.inv({0.1, -2.0})->y, -M_PI / 2);
}

TEST(Tmerc, ExactRoundTripBeyondTheQuarterSphere) {
  // More than 90 degrees from the central meridian the exact algorithm still maps the far side.
  ExactTmerc exact = *ExactTmerc::create(kGrs80, 0.4, 0.9996);
  for (auto [lam, phi] : {std::pair{120.0, 60.0}, std::pair{-150.0, 70.0}, std::pair{100.0, -80.0},
                          std::pair{179.0, 10.0}, std::pair{0.0, 90.0}, std::pair{0.0, -90.0}}) {
    auto xy = exact.fwd({lam * kDeg, phi * kDeg});
    ASSERT_TRUE(xy.ok()) << lam << " " << phi;
    Coord2 back = *exact.inv(*xy);
    EXPECT_NEAR(back.y, phi * kDeg, 1e-12) << lam << " " << phi;
    // All meridians meet at the poles, so only the latitude can be compared there.
    if (std::fabs(phi) < 90) {
      EXPECT_NEAR(back.x, lam * kDeg, 1e-12) << lam << " " << phi;
    }
  }
}

TEST(Tmerc, AutoChoosesPerPoint) {
  AutoTmerc autom = *AutoTmerc::create(kGrs80, 0, 0.9996);
  ExactTmerc exact = *ExactTmerc::create(kGrs80, 0, 0.9996);
  ApproxTmerc approx = *ApproxTmerc::create(kGrs80, 0, 0.9996);
  for (double lam_deg : {-4.0, -2.9, 0.5, 2.9, 3.1, 10.0}) {
    Coord2 lp{lam_deg * kDeg, 0.8};
    // Exactly 3 degrees belongs to the series, since the test is strict. Results are compared for
    // equality, not closeness, because the two algorithms lie too near each other for a tolerance
    // to prove which one ran.
    const Coord2 expected = std::fabs(lam_deg) > 3 ? *exact.fwd(lp) : *approx.fwd(lp);
    EXPECT_EQ(*autom.fwd(lp), expected) << lam_deg;
  }
  // A longitude that is not a number goes to the series, whose domain test rejects it.
  EXPECT_EQ(autom.fwd({NAN, 0.8}).error().kind(), OpErrorKind::OutsideProjectionDomain);
  // Inverse: inside the parabola |x| <= 0.053 - 0.022 y^2 the series is used.
  for (Coord2 xy : {Coord2{0.05, 0.1}, Coord2{0.06, 0.1}, Coord2{0.04, 0.8}, Coord2{0.01, 1.5}}) {
    // For y = 0.1 the limit is 0.053 - 0.00022 = 0.05278, so 0.05 takes the series and 0.06 the
    // exact form. For y = 0.8 it shrinks to 0.03892, so 0.04 is already exact, and for y = 1.5 it
    // is only 0.0035.
    bool use_exact = std::fabs(xy.x) > -0.022 * xy.y * xy.y + 0.053;
    EXPECT_EQ(*autom.inv(xy), use_exact ? *exact.inv(xy) : *approx.inv(xy)) << xy.x << " " << xy.y;
  }
}

TEST(Tmerc, SphericalMatchesExactOnANearSphereAndRoundTrips) {
  SphericalTmerc sph{0.9996, 0.4998, 0.3};
  // The squared eccentricity is tiny but not zero, so the ellipsoidal algorithm runs while its
  // departure from the sphere stays far below the 1e-9 allowed.
  ExactTmerc near = *ExactTmerc::create(*Ellipsoid::from_a_es(1, 1e-14), 0.3, 0.9996);
  for (double lam : {-0.5, 0.1, 0.7}) {
    for (double phi : {-1.0, 0.0, 0.4, 1.2}) {
      Coord2 s = *sph.fwd({lam, phi});
      Coord2 e = *near.fwd({lam, phi});
      EXPECT_NEAR(s.x, e.x, 1e-9);
      EXPECT_NEAR(s.y, e.y, 1e-9);
      Coord2 back = *sph.inv(s);
      EXPECT_NEAR(back.x, lam, 1e-12);
      EXPECT_NEAR(back.y, phi, 1e-12);
    }
  }
}

TEST(Tmerc, Companions) {
  auto ell = build("tmerc", "", kGrs80);
  ASSERT_TRUE(ell.ok());
  // The ellipsoidal companion offers only the inverse direction.
  EXPECT_EQ(ell->ad->fwd_dual(Dual::first(0.1), Dual::second(0.5)).error().kind(), OpErrorKind::NotSupported);
  Coord2 xy = *ell->operation->fwd({0.1, 0.5});
  DualPair inv = *ell->ad->inv_dual(Dual::first(xy.x), Dual::second(xy.y));
  Coord2 plain = *ell->operation->inv(xy);
  // The dual inverse must repeat the plain inverse bit for bit. The derivatives checked below are
  // zero, so this companion supplies values and no slopes.
  EXPECT_EQ(inv.x.v, plain.x);
  EXPECT_EQ(inv.y.v, plain.y);
  EXPECT_EQ(inv.x.d1, 0);
  EXPECT_EQ(inv.y.d2, 0);

  auto sph = build("tmerc", "+lat_0=10", *Ellipsoid::sphere(1));
  ASSERT_TRUE(sph.ok());
  Coord2 p = *sph->operation->fwd({0.3, 0.6});
  DualPair back = *sph->ad->inv_dual(Dual::first(p.x), Dual::second(p.y));
  EXPECT_NEAR(back.x.v, 0.3, 1e-10);
  EXPECT_NEAR(back.y.v, 0.6, 1e-10);
  // The derivatives of the spherical forward against central differences.
  DualPair d = *sph->ad->fwd_dual(Dual::first(0.3), Dual::second(0.6));
  // With this step the truncation error is near 1e-12 and the rounding error near 1e-10, both well
  // inside the 1e-7 tolerance. A much smaller step would let rounding dominate.
  const double h = 1e-6;
  Coord2 lp = *sph->operation->fwd({0.3 + h, 0.6}), lm = *sph->operation->fwd({0.3 - h, 0.6});
  Coord2 pp = *sph->operation->fwd({0.3, 0.6 + h}), pm = *sph->operation->fwd({0.3, 0.6 - h});
  // d1 is the derivative by longitude and d2 by latitude, following the seeds given to Dual::first
  // and Dual::second.
  EXPECT_NEAR(d.x.d1, (lp.x - lm.x) / (2 * h), 1e-7);
  EXPECT_NEAR(d.y.d1, (lp.y - lm.y) / (2 * h), 1e-7);
  EXPECT_NEAR(d.x.d2, (pp.x - pm.x) / (2 * h), 1e-7);
  EXPECT_NEAR(d.y.d2, (pp.y - pm.y) / (2 * h), 1e-7);
  // The step keeps a companion that agrees with finite differences.
  EXPECT_NE(engine::checked_companion(compile("+proj=tmerc +R=6371000")), nullptr);
}

TEST(Tmerc, DebugTextsNameTheRecordAndFields) {
  auto exact = build("tmerc", "", kGrs80);
  std::string text = exact->operation->fmt();
  EXPECT_EQ(text.rfind("ExactTmerc { qn: ", 0), 0u) << text;
  for (const char* field : {"zb: ", "cgb: [", "cbg: [", "utg: [", "gtu: ["})
    EXPECT_NE(text.find(field), std::string::npos);
  // The companion describes itself with the same text as the operation it accompanies.
  EXPECT_EQ(exact->ad->fmt(), text);
  EXPECT_EQ(build("tmerc", "+approx", kGrs80)->operation->fmt().rfind("ApproxTmerc { es: ", 0), 0u);
  // The full text is compared here, so a renamed, added or reordered field breaks this line. ml0
  // is half the scale: 0.5 for a scale of 1.
  EXPECT_EQ(build("tmerc", "", *Ellipsoid::sphere(1))->operation->fmt(),
            "SphericalTmerc { esp: 1.0, ml0: 0.5, phi0: 0.0 }");
}

}  // namespace
}  // namespace meridra::projections
