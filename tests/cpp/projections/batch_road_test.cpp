// The batch road and the per-point road give the same bits: random points through every projection
// keyword, once point by point and once as one array in blocks, forward and then inverse; and the
// kernels of every instruction set this processor has agree with the one-lane kernel.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compiler/compile.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/coord_block.hpp"
#include "engine/core/pj.hpp"
#include "engine/core/simd/simd_level.hpp"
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

// The kernels of each instruction set give the bits of the one-lane kernel, tails of partial vectors
// and inactive points included.
TEST(BatchRoad, KernelsOfEveryLevelAgree) {
  auto tm = ExactTmerc::create(*engine::Ellipsoid::named("GRS80"), 0, 0.9996);
  ASSERT_TRUE(tm.ok());
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> lam(-0.3, 0.3), phi(-1.5, 1.5);
  const std::size_t n = 203;
  std::vector<double> x0(n), y0(n);
  for (std::size_t i = 0; i < n; ++i) x0[i] = lam(rng), y0[i] = phi(rng);
  x0[5] = 1.5707963, y0[5] = 0;  // outside the domain of the series
  for (bool inverse : {false, true}) {
    std::vector<std::uint8_t> state(n, 0), failed(n, 0);
    state[9] = 1;
    std::vector<double> rx = x0, ry = y0;
    const TmercKernels* scalar = kTmercLevels.by_level(0);
    const ExactTmercCoeffs& coeffs = *tm;
    (inverse ? scalar->inv : scalar->fwd)(coeffs, rx.data(), ry.data(), state.data(), n, failed.data());
    EXPECT_EQ(failed[5], inverse ? 0 : 1);
    EXPECT_EQ(rx[9], x0[9]);
    for (int level = 1; level <= 2; ++level) {
      const TmercKernels* k = kTmercLevels.by_level(level);
      if (k == nullptr) continue;
      std::vector<double> vx = x0, vy = y0;
      std::vector<std::uint8_t> vfailed(n, 0);
      (inverse ? k->inv : k->fwd)(coeffs, vx.data(), vy.data(), state.data(), n, vfailed.data());
      for (std::size_t i = 0; i < n; ++i) {
        if (state[i] != 0) continue;
        EXPECT_EQ(vfailed[i], failed[i]) << "level " << level << " point " << i;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(vx[i]), std::bit_cast<std::uint64_t>(rx[i])) << level << " " << i;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(vy[i]), std::bit_cast<std::uint64_t>(ry[i])) << level << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace meridra::projections::testing
