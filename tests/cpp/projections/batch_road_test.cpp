// The batch road and the per-point road give the same bits: random points through every projection
// keyword, once point by point and once as one array in blocks, forward and then inverse; and the
// kernels of every instruction set this processor has agree with the scalar level's kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compiler/compile.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/coord_block.hpp"
#include "engine/core/pj.hpp"
#include "engine/core/simd/simd_level.hpp"
#include "engine/core/series/conformal.hpp"
#include "projections/laea.hpp"
#include "projections/lcc_batch.hpp"
#include "projections/merc_batch.hpp"
#include "projections/stere.hpp"
#include "projections/stere_batch.hpp"
#include "projections/sterea.hpp"
#include "projections/tmerc.hpp"
#include "projections/tmerc_batch.hpp"

namespace meridra::projections::testing {
namespace {

using engine::Coord4;
using engine::kDegToRad;

const char* const kKeywords[] = {
    "adams_hemi", "adams_ws1", "adams_ws2", "aea", "aeqd", "airocean", "airy", "aitoff", "alsk", "apian",
    "august", "bacon", "bertin1953", "bipc", "boggs", "bonne", "calcofi", "cass", "cc", "ccon", "cea",
    "chamb", "col_urban", "collg", "comill", "crast", "denoy", "eck1", "eck2", "eck3", "eck4", "eck5", "eck6",
    "eqc", "eqdc", "eqearth", "etmerc", "euler", "fahey", "fouc", "fouc_s", "foucaut", "foucaut_s", "gall",
    "geos", "gins8", "gn_sinu", "gnom", "goode", "gs48", "gs50", "gstmerc", "guyou", "hammer", "hatano",
    "healpix", "igh", "igh_o", "imoll", "imoll_o", "imw_p", "isea", "kav5", "kav7", "krovak", "labrd", "laea",
    "lagrng", "larr", "lask", "latlon", "latlong", "lcc", "lcca", "leac", "lee_os", "longlat", "lonlat",
    "loxim", "lsat", "mbt_fps", "mbt_s", "mbtfpp", "mbtfpq", "mbtfps", "merc", "mil_os", "mill", "misrsom",
    "mod_krovak", "moll", "murd1", "murd2", "murd3", "natearth", "natearth2", "nell", "nell_h", "nicol",
    "nsper", "nzmg", "ob_tran", "ocea", "oea", "omerc", "ortel", "ortho", "patterson", "pconic", "peirce_q",
    "poly", "putp1", "putp2", "putp3", "putp3p", "putp4p", "putp5", "putp5p", "putp6", "putp6p", "qsc",
    "qua_aut", "rhealpix", "robin", "rouss", "rpoly", "s2", "sch", "sinu", "som", "somerc", "spilhaus",
    "stere", "sterea", "tcc", "tcea", "times", "tissot", "tmerc", "tobmerc", "tpeqd", "tpers", "ups", "urm5",
    "urmfps", "utm", "vandg", "vandg2", "vandg3", "vandg4", "vitk1", "wag1", "wag2", "wag3", "wag4", "wag5",
    "wag6", "wag7", "webmerc", "weren", "wink1", "wink2", "wintri",
};

// Parameters that satisfy the keywords that need some; the first set a keyword accepts is used.
const char* const kParameterSets[] = {
    " +ellps=GRS80",
    " +R=6371000",
    " +lat_1=30 +lat_2=60 +ellps=GRS80",
    " +lat_1=30 +lat_2=60 +R=6371000",
    " +h=3000000 +ellps=GRS80",
    " +h=3000000 +R=6371000",
    " +zone=32 +ellps=GRS80",
    " +lat_0=50 +lon_0=10 +ellps=GRS80",
    " +lon_1=-10 +lat_1=40 +lon_2=20 +lat_2=50 +R=6371000",
    " +lat_0=46 +lonc=10 +alpha=30 +ellps=GRS80",
    " +o_proj=longlat +o_lat_p=40 +o_lon_p=10 +R=6371000",
    " +n=0.5 +R=6371000",
    " +lsat=5 +path=30 +ellps=GRS80",
    " +inc_angle=99 +ps_rev=0.07 +asc_lon=-21 +ellps=GRS80",
    " +W=2 +R=6371000",
    " +m=2 +n=3 +R=6371000",
    " +plat_0=40 +plon_0=10 +phdg_0=20 +ellps=GRS80",
};

std::optional<engine::Pj> compile_keyword(const std::string& keyword, std::string& used) {
  for (const char* params : kParameterSets) {
    auto pj = engine::operation_from_proj_string("+proj=" + keyword + params);
    if (pj.ok()) {
      used = "+proj=" + keyword + params;
      return std::move(pj).value();
    }
  }
  return std::nullopt;
}

// One point's outcome as comparable bits: the error kind of a failure, else the four coordinates.
std::string outcome_bits(const engine::OpResult<Coord4>& r) {
  if (!r.ok()) return "error " + std::to_string(r.error().code());
  const Coord4& c = *r;
  std::string s;
  for (double v : {c.x, c.y, c.z, c.t}) s += std::to_string(std::bit_cast<std::uint64_t>(v)) + " ";
  return s;
}

// Runs the points as one array, kBlockSize at a time, and returns each point's outcome.
std::vector<std::string> batch_outcomes(const engine::Pj& pj, const std::vector<Coord4>& pts, bool inverse) {
  const std::size_t n = pts.size();
  std::vector<double> x(n), y(n), z(n), t(n);
  std::vector<engine::PointState> state(n, engine::PointState::Active);
  std::vector<std::pair<std::size_t, engine::OpError>> errors;
  for (std::size_t i = 0; i < n; ++i) x[i] = pts[i].x, y[i] = pts[i].y, z[i] = pts[i].z, t[i] = pts[i].t;
  for (std::size_t i = 0; i < n; i += engine::kBlockSize) {
    engine::CoordBlock b{x.data() + i, y.data() + i, z.data() + i, t.data() + i, state.data() + i,
                         std::min(engine::kBlockSize, n - i), i, &errors};
    inverse ? pj.apply_inv_block(b) : pj.apply_fwd_block(b);
  }
  std::vector<std::string> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (state[i] == engine::PointState::Failed) {
      for (const auto& [index, error] : errors) {
        if (index == i) out[i] = "error " + std::to_string(error.code());
      }
    } else {
      out[i] = outcome_bits(Coord4{x[i], y[i], z[i], t[i]});
    }
  }
  return out;
}

TEST(BatchRoad, EveryProjectionGivesTheSameBitsOnBothRoads) {
  std::mt19937_64 rng(26);
  std::uniform_real_distribution<double> lon(-180, 180), lat(-89.9, 89.9), h(-100, 5000);
  std::vector<Coord4> geographic(1000);
  for (Coord4& c : geographic) c = Coord4{lon(rng) * kDegToRad, lat(rng) * kDegToRad, h(rng), 2020};
  int compiled = 0;
  for (const char* keyword : kKeywords) {
    std::string text;
    std::optional<engine::Pj> pj = compile_keyword(keyword, text);
    if (!pj) continue;
    ++compiled;
    SCOPED_TRACE(text);
    std::vector<Coord4> planar;
    std::vector<std::string> point_fwd;
    for (const Coord4& c : geographic) {
      auto r = pj->apply_fwd(c);
      point_fwd.push_back(outcome_bits(r));
      if (r.ok() && std::isfinite(r->x) && std::isfinite(r->y)) planar.push_back(*r);
    }
    ASSERT_EQ(batch_outcomes(*pj, geographic, false), point_fwd);
    std::vector<std::string> point_inv;
    for (const Coord4& c : planar) point_inv.push_back(outcome_bits(pj->apply_inv(c)));
    ASSERT_EQ(batch_outcomes(*pj, planar, true), point_inv);
  }
  // Nearly every keyword compiles with one of the parameter sets.
  EXPECT_GE(compiled, 150);
}

// Pipelines run each step on its own point road for one point and step by step over the block for many;
// both give the same outcome, including the points that stop early (an error, or a value that is no
// longer finite) and the pipelines that run their points one by one in stack frames.
TEST(BatchRoad, PipelinesGiveTheSameOutcomesOnBothRoads) {
  const char* const pipelines[] = {
      "+proj=pipeline +step +proj=cart +ellps=GRS80 +step +proj=helmert +x=-81.07 +y=-89.36 +z=-115.75 "
      "+rx=0.485 +ry=0.024 +rz=0.413 +s=-0.54 +convention=position_vector +step +inv +proj=cart +ellps=intl",
      "+proj=pipeline +step +proj=cart +ellps=GRS80 +step +proj=helmert +x=5 +y=-3 +z=100 +step +inv +proj=cart "
      "+ellps=GRS80",
      "+proj=pipeline +step +proj=utm +zone=32 +ellps=GRS80",
      "+proj=pipeline +step +proj=push +v_3 +step +proj=cart +ellps=GRS80 +step +proj=helmert +z=100 "
      "+step +inv +proj=cart +ellps=GRS80 +step +proj=pop +v_3",
      "+proj=pipeline +step +proj=unitconvert +xy_in=rad +xy_out=deg +step +inv +proj=unitconvert +xy_in=rad "
      "+xy_out=deg +step +proj=merc +ellps=GRS80 +step +proj=affine +xoff=5 +omit_inv",
      "+proj=pipeline +inv +step +inv +proj=lcc +lat_1=30 +lat_2=60 +ellps=GRS80 +step +proj=axisswap +order=2,1",
  };
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> lon(-20, 30), lat(-70, 80), h(-100, 5000);
  std::vector<Coord4> geographic(300);
  for (Coord4& c : geographic) c = Coord4{lon(rng) * kDegToRad, lat(rng) * kDegToRad, h(rng), 2020};
  const double inf = HUGE_VAL, nan = std::nan("");
  for (Coord4 c : {Coord4{nan, 0.5, 0, 0}, Coord4{0.1, -inf, 0, 0}, Coord4{0.1, 0.5, inf, 0},
                   Coord4{0.1, 2.0, 0, 0}, Coord4{0.1, 0.5, 0, nan}}) {
    geographic.insert(geographic.begin() + 100, c);
  }
  for (const char* text : pipelines) {
    SCOPED_TRACE(text);
    auto pj = engine::operation_from_proj_string(text);
    ASSERT_TRUE(pj.ok()) << pj.error().fmt();
    std::vector<std::string> point_fwd, point_inv;
    std::vector<Coord4> out;
    for (const Coord4& c : geographic) {
      auto r = pj->apply_fwd(c);
      point_fwd.push_back(outcome_bits(r));
      out.push_back(r.ok() ? *r : c);
    }
    ASSERT_EQ(batch_outcomes(*pj, geographic, false), point_fwd);
    for (const Coord4& c : out) point_inv.push_back(outcome_bits(pj->apply_inv(c)));
    ASSERT_EQ(batch_outcomes(*pj, out, true), point_inv);
  }
}

// A projection's points at the edges of its domain: geographic ones in degrees (the first the origin)
// with the one that has no image, and planar ones (the first the centre of the plane) with those that
// have no inverse; the images of the geographic points join the planar ones.
struct DomainCase {
  const char* text;
  std::vector<std::pair<double, double>> geographic;
  std::size_t fails_forward;  // or none
  std::vector<Coord4> planar;
  std::vector<std::size_t> fails_inverse;
};

// Both roads give the same outcome for every point, the same error for the failures, which fail where
// the case says; the centre of the plane is the origin.
void expect_same_outcomes_at_the_edges(const DomainCase& c) {
  SCOPED_TRACE(c.text);
  auto pj = engine::operation_from_proj_string(c.text);
  ASSERT_TRUE(pj.ok());
  std::vector<Coord4> geographic;
  for (auto [lon, lat] : c.geographic) geographic.push_back(Coord4{lon * kDegToRad, lat * kDegToRad, 0, 0});
  std::vector<std::string> point_fwd;
  std::vector<Coord4> planar = c.planar;
  for (std::size_t i = 0; i < geographic.size(); ++i) {
    auto f = pj->apply_fwd(geographic[i]);
    point_fwd.push_back(outcome_bits(f));
    EXPECT_EQ(f.ok(), i != c.fails_forward) << i;
    if (f.ok()) planar.push_back(*f);
  }
  EXPECT_EQ(batch_outcomes(*pj, geographic, false), point_fwd);
  std::vector<std::string> point_inv;
  for (std::size_t i = 0; i < planar.size(); ++i) {
    auto b = pj->apply_inv(planar[i]);
    point_inv.push_back(outcome_bits(b));
    EXPECT_EQ(b.ok(), std::find(c.fails_inverse.begin(), c.fails_inverse.end(), i) == c.fails_inverse.end()) << i;
  }
  EXPECT_EQ(batch_outcomes(*pj, planar, true), point_inv);
  auto centre = pj->apply_inv(planar[0]);
  ASSERT_TRUE(centre.ok());
  EXPECT_NEAR(centre->x, geographic[0].x, 1e-15);
  EXPECT_NEAR(centre->y, geographic[0].y, 1e-15);
}

const std::size_t kNone = ~std::size_t{0};

// The Lambert azimuthal equal-area fails the same points on both roads, with the same error: the
// antipode of the origin (the opposite pole of a polar aspect) forward, a point beyond the image of the
// antipode inverse; the origin and the centre of the plane come out whole, the pole next to them too. So
// does an ellipsoid too flat for the kernels.
TEST(BatchRoad, LambertAzimuthalFailsTheSamePointsOnBothRoads) {
  const double a = 6378137, r = 6371000;
  // The centre, a point beyond the image of the antipode on either axis.
  auto planar = [](double radius) {
    return std::vector<Coord4>{Coord4{0, 0, 0, 0}, Coord4{0, 2.5 * radius, 0, 0}, Coord4{-3 * radius, 0, 0, 0}};
  };
  const std::vector<std::size_t> beyond{1, 2};
  const DomainCase cases[] = {
      {"+proj=laea +lat_0=90 +ellps=GRS80",
       {{0, 90}, {30, 89.999999}, {0, -90}, {-120, -89.9999}},
       2,
       planar(a),
       beyond},
      {"+proj=laea +lat_0=-90 +ellps=GRS80", {{0, -90}, {45, 0}, {10, 90}, {-30, -60}}, 2, planar(a), beyond},
      {"+proj=laea +ellps=GRS80", {{0, 0}, {90, 0}, {180, 0}, {-90, 89.9}}, 2, planar(a), beyond},
      {"+proj=laea +lat_0=52 +lon_0=10 +ellps=GRS80",
       {{10, 52}, {100, -38}, {-170, -52}, {10, -89}},
       2,
       planar(a),
       beyond},
      // Flatter than the authalic series serve: the point formulas, in blocks too.
      {"+proj=laea +lat_0=52 +lon_0=10 +a=6378137 +rf=40",
       {{10, 52}, {100, -38}, {-170, -52}, {10, -89}},
       2,
       planar(a),
       beyond},
      {"+proj=laea +R=6371000", {{0, 0}, {90, 0}, {180, 0}, {-90, -89.9}}, 2, planar(r), beyond},
      {"+proj=laea +lat_0=90 +R=6371000", {{0, 90}, {30, 0}, {0, -90}, {-120, -89.9}}, 2, planar(r), beyond},
      {"+proj=laea +lat_0=40 +R=6371000", {{0, 40}, {0, -50}, {-180, -40}, {179, -39}}, 2, planar(r), beyond},
  };
  for (const DomainCase& c : cases) expect_same_outcomes_at_the_edges(c);
}

// The stereographic on the sphere fails the same points on both roads, with the same error: the antipode
// of the origin forward (the opposite pole of a polar aspect). The ellipsoid's oblique and equatorial
// aspects reach the antipode only at an infinite distance; next to it both roads agree too, and so do
// they on an ellipsoid too flat for the kernels. The double stereographic fails at the antipode of the
// origin on its Gauss sphere, where the longitude 180 degrees becomes 180 c: on the sphere at 180, on the
// equator of GRS80 at 180 sqrt(1 - e^2) (c = 1 / sqrt(1 - e^2) there); its inverse on an ellipsoid too
// flat for the conformal series runs the point formula in blocks too. The inverse fails nowhere, not even
// far out; the centre of the plane, of either sign, is the origin.
TEST(BatchRoad, StereographicFailsTheSamePointsOnBothRoads) {
  const std::vector<Coord4> planar{Coord4{0, 0, 0, 0}, Coord4{-0.0, -0.0, 0, 0}, Coord4{1e9, -3e9, 0, 0}};
  const double grs80_antipode = 180 * std::sqrt(1 - engine::Ellipsoid::named("GRS80")->es);
  const DomainCase cases[] = {
      {"+proj=stere +lat_0=90 +R=6371000", {{0, 90}, {30, 0}, {0, -90}, {-120, -89.9}}, 2, planar, {}},
      {"+proj=stere +lat_0=-90 +lat_ts=-70 +R=6371000", {{0, -90}, {30, 0}, {0, 90}, {-120, 89.9}}, 2, planar, {}},
      {"+proj=stere +R=6371000", {{0, 0}, {90, 0}, {180, 0}, {-90, -89.9}}, 2, planar, {}},
      {"+proj=stere +lat_0=40 +R=6371000", {{0, 40}, {0, -50}, {-180, -40}, {179, -39}}, 2, planar, {}},
      {"+proj=stere +lat_0=52 +lon_0=10 +ellps=GRS80", {{10, 52}, {100, -38}, {-170, -51.9}, {10, -89}}, kNone, planar,
       {}},
      {"+proj=stere +ellps=GRS80", {{0, 0}, {90, 0}, {179.9, 0}, {-90, 89.9}}, kNone, planar, {}},
      // Flatter than the conformal series serve: the point formulas, in blocks too.
      {"+proj=stere +lat_0=52 +lon_0=10 +a=6378137 +rf=150", {{10, 52}, {100, -38}, {-170, -51.9}, {10, -89}}, kNone,
       planar, {}},
      {"+proj=stere +lat_0=90 +a=6378137 +rf=150", {{0, 90}, {30, 0}, {0, -80}, {-120, 89.9}}, kNone, planar, {}},
      {"+proj=sterea +R=6371000", {{0, 0}, {90, 0}, {180, 0}, {-90, -89.9}}, 2, planar, {}},
      {"+proj=sterea +ellps=GRS80", {{0, 0}, {90, 0}, {grs80_antipode, 0}, {-90, 89.9}}, 2, planar, {}},
      {"+proj=sterea +lat_0=52.156 +lon_0=5.387 +k=0.9999079 +ellps=bessel",
       {{5.387, 52.156}, {100, -38}, {-174.6, -52.2}, {5.387, -89}}, kNone, planar, {}},
      {"+proj=sterea +lat_0=-33 +lon_0=25 +ellps=GRS80", {{25, -33}, {-80, 30}, {-155, 33}, {25, 89.9}}, kNone,
       planar, {}},
      {"+proj=sterea +lat_0=52 +lon_0=10 +a=6378137 +rf=150", {{10, 52}, {100, -38}, {-170, -51.9}, {10, -89}}, kNone,
       planar, {}},
  };
  for (const DomainCase& c : cases) expect_same_outcomes_at_the_edges(c);
}

// One planar kernel direction run at one level (0 scalar, 1 AVX2, 2 AVX-512) over x, y with their
// states; false where this processor lacks the level.
using RunAtLevel = std::function<bool(int level, bool inverse, std::vector<double>& x, std::vector<double>& y,
                                      const std::vector<std::uint8_t>& state, std::vector<std::uint8_t>& failed)>;

template <class Kernels, class Coeffs>
RunAtLevel runner(const engine::simd::LevelTable<Kernels>& levels, const Coeffs& k) {
  return [&levels, k](int level, bool inverse, std::vector<double>& x, std::vector<double>& y,
                      const std::vector<std::uint8_t>& state, std::vector<std::uint8_t>& failed) {
    const Kernels* kernels = levels.by_level(level);
    if (kernels == nullptr) return false;
    std::vector<std::uint8_t> s = state;
    (inverse ? kernels->inv : kernels->fwd)(k, x.data(), y.data(), s.data(), x.size(), failed.data());
    return true;
  };
}

// The kernels of each instruction set give the bits of the scalar level's kernel, tails of partial
// vectors and inactive points included, and fail the same points: the transverse Mercator (a point
// outside the domain of its series), Mercator, the Lambert conformal conic on a northern and a southern
// cone (the pole at the open end of the cone; the apex in the inverse), the polar stereographic about
// either pole (both poles among the points), the stereographic's other aspects, the double
// stereographic on the ellipsoid and the sphere, and the Lambert azimuthal equal-area in every aspect on the ellipsoid
// and on the sphere (the opposite pole fails forward in the polar aspects of the sphere, and of the equal-area on the
// ellipsoid too).
TEST(BatchRoad, KernelsOfEveryLevelAgree) {
  const engine::Ellipsoid grs80 = *engine::Ellipsoid::named("GRS80");
  auto tm = ExactTmerc::create(grs80, 0, 0.9996);
  ASSERT_TRUE(tm.ok());
  const ExactTmercCoeffs& tmerc = *tm;
  const engine::ConformalInverse conformal(grs80.e);
  const MercCoeffs merc{0.98, grs80.e, conformal.coeffs()};
  // k0 = 0.5 divides exactly: the apex (0, k0 rho0) comes out as the apex.
  const LccCoeffs north{1.9, 0.63, 1.2, 0.5, grs80.e, conformal.coeffs()};
  const LccCoeffs south{-1.9, -0.63, -1.2, 0.5, grs80.e, conformal.coeffs()};
  const MercCoeffs sphere{1.0, 0.0, {}};
  const StereCoeffs stere_north{1.93, grs80.e, 1.0, conformal.coeffs()};
  const StereCoeffs stere_south{1.93, grs80.e, -1.0, conformal.coeffs()};
  auto stere = [](const engine::Ellipsoid& ell, double phi0) { return Stere::make(ell, phi0, 0.9999, 0.3).kernel; };
  const engine::Ellipsoid sphere_r1 = *engine::Ellipsoid::sphere(1.0);
  auto laea = [](const engine::Ellipsoid& ell, double phi0) { return Laea::make(ell, phi0)->kernel; };
  const double pole = 1.5707963267948966;
  const engine::Ellipsoid bessel = *engine::Ellipsoid::named("bessel");
  auto sterea = [](const engine::Ellipsoid& ell, double phi0) { return Sterea::make(ell, phi0, 0.9999079)->kernel; };
  struct Case {
    const char* name;
    RunAtLevel run;
    std::size_t fails_forward;  // the point that must fail forward, or none
    double apex_y;              // the northing of a cone's apex, or NaN
  };
  const std::size_t none = ~std::size_t{0};
  const double no_apex = std::nan("");
  const Case cases[] = {
      {"tmerc", runner(kTmercLevels, tmerc), 5, no_apex},
      {"merc", runner(kMercLevels, merc), none, no_apex},
      {"merc sphere", runner(kMercLevels, sphere), none, no_apex},
      {"lcc north", runner(kLccLevels, north), 6, 0.6},
      {"lcc south", runner(kLccLevels, south), 7, -0.6},
      {"stere north", runner(kStereLevels, stere_north), none, no_apex},
      {"stere south", runner(kStereLevels, stere_south), none, no_apex},
      {"laea north", runner(kLaeaLevels, laea(grs80, pole)), 6, no_apex},
      {"laea south", runner(kLaeaLevels, laea(grs80, -pole)), 7, no_apex},
      {"laea equatorial", runner(kLaeaLevels, laea(grs80, 0)), none, no_apex},
      {"laea oblique", runner(kLaeaLevels, laea(grs80, -0.9)), none, no_apex},
      {"laea sphere north", runner(kLaeaLevels, laea(sphere_r1, pole)), 6, no_apex},
      {"laea sphere equatorial", runner(kLaeaLevels, laea(sphere_r1, 0)), none, no_apex},
      {"laea sphere oblique", runner(kLaeaLevels, laea(sphere_r1, 0.7)), none, no_apex},
      {"stere oblique", runner(kStereLevels, stere(grs80, 0.9)), none, no_apex},
      {"stere equatorial", runner(kStereLevels, stere(grs80, 0)), none, no_apex},
      {"stere sphere north", runner(kStereLevels, stere(sphere_r1, pole)), 6, no_apex},
      {"stere sphere south", runner(kStereLevels, stere(sphere_r1, -pole)), 7, no_apex},
      {"stere sphere equatorial", runner(kStereLevels, stere(sphere_r1, 0)), none, no_apex},
      {"stere sphere oblique", runner(kStereLevels, stere(sphere_r1, -0.6)), none, no_apex},
      {"sterea bessel", runner(kStereaLevels, sterea(bessel, 0.9103)), none, no_apex},
      {"sterea south", runner(kStereaLevels, sterea(grs80, -0.6)), none, no_apex},
      {"sterea equatorial", runner(kStereaLevels, sterea(grs80, 0)), none, no_apex},
      {"sterea sphere", runner(kStereaLevels, sterea(sphere_r1, 0.7)), none, no_apex},
  };
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> lam(-0.3, 0.3), phi(-1.5, 1.5);
  const std::size_t n = 203;
  std::vector<double> x0(n), y0(n);
  for (std::size_t i = 0; i < n; ++i) x0[i] = lam(rng), y0[i] = phi(rng);
  x0[5] = 1.5707963, y0[5] = 0;  // outside the domain of the transverse Mercator series
  y0[6] = -1.5707963267948966;   // the south pole: the open end of a northern cone
  y0[7] = 1.5707963267948966;    // the north pole, the open end of a southern one
  std::vector<std::uint8_t> state(n, 0);
  state[9] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool inverse : {false, true}) {
      std::vector<double> ix = x0, iy = y0;
      if (inverse) {
        // Forward images of the points (a failed one as it was), the apex of a cone among them.
        std::vector<std::uint8_t> f(n, 0);
        c.run(0, false, ix, iy, state, f);
        for (std::size_t i = 0; i < n; ++i) {
          if (f[i]) ix[i] = x0[i], iy[i] = y0[i];
        }
        if (!std::isnan(c.apex_y)) ix[11] = 0, iy[11] = c.apex_y;
      }
      std::vector<double> rx = ix, ry = iy;
      std::vector<std::uint8_t> failed(n, 0);
      ASSERT_TRUE(c.run(0, inverse, rx, ry, state, failed));
      EXPECT_EQ(rx[9], ix[9]);
      if (!inverse && c.fails_forward != none) EXPECT_EQ(failed[c.fails_forward], 1);
      if (inverse) {
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(failed[i], 0) << i;
        if (!std::isnan(c.apex_y)) EXPECT_EQ(std::fabs(ry[11]), 1.5707963267948966);
      }
      for (int level = 1; level <= 2; ++level) {
        std::vector<double> vx = ix, vy = iy;
        std::vector<std::uint8_t> vfailed(n, 0);
        if (!c.run(level, inverse, vx, vy, state, vfailed)) continue;
        for (std::size_t i = 0; i < n; ++i) {
          if (state[i] != 0) continue;
          EXPECT_EQ(vfailed[i], failed[i]) << "level " << level << " point " << i;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(vx[i]), std::bit_cast<std::uint64_t>(rx[i])) << level << " " << i;
          EXPECT_EQ(std::bit_cast<std::uint64_t>(vy[i]), std::bit_cast<std::uint64_t>(ry[i])) << level << " " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace meridra::projections::testing
