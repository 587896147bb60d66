// The cartesian and Helmert kernels of each instruction set give the bits of the one-lane kernel, which
// gives those of the point formulas: random points, the poles and the axis, tails of partial vectors and
// inactive points included.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "transformations/conversions/cart_batch.hpp"
#include "transformations/transformations/helmert_batch.hpp"

namespace meridra::transformations {
namespace {

struct Points {
  std::vector<double> x, y, z;
};

std::vector<std::string> bits(const Points& p) {
  std::vector<std::string> out;
  for (const auto* v : {&p.x, &p.y, &p.z}) {
    for (double d : *v) out.push_back(std::isnan(d) ? "nan" : std::to_string(std::bit_cast<std::uint64_t>(d)));
  }
  return out;
}

// 301 geodetic points (radians, metres): random ones, then the poles, the equator, a NaN.
Points geodetic() {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> lon(-3.14, 3.14), lat(-1.57, 1.57), h(-500, 9000);
  Points p;
  for (int i = 0; i < 296; ++i) p.x.push_back(lon(rng)), p.y.push_back(lat(rng)), p.z.push_back(h(rng));
  for (double phi : {1.5707963267948966, -1.5707963267948966, 0.0, -0.0, std::nan("")}) {
    p.x.push_back(0.5), p.y.push_back(phi), p.z.push_back(10);
  }
  return p;
}

template <class Kernels, class Coeffs>
void expect_levels_agree(const engine::simd::LevelTable<Kernels>& levels, const Coeffs& k, auto kernel_of, Points in) {
  std::vector<std::uint8_t> state(in.x.size(), 0);
  state[7] = 1;
  Points want = in;
  kernel_of(*levels.by_level(0))(k, want.x.data(), want.y.data(), want.z.data(), state.data(), in.x.size());
  EXPECT_EQ(want.x[7], in.x[7]);
  for (int level = 1; level <= 2; ++level) {
    const Kernels* kernels = levels.by_level(level);
    if (kernels == nullptr) continue;
    Points got = in;
    kernel_of(*kernels)(k, got.x.data(), got.y.data(), got.z.data(), state.data(), in.x.size());
    EXPECT_EQ(bits(got), bits(want)) << "level " << level;
  }
}

TEST(BatchKernels, CartesianAndHelmertKernelsOfEveryLevelAgree) {
  const CartCoeffs grs80{6378137.0, 1 / 6378137.0, 0.0066943800229, 1 / 298.257222101, 0.0067394967755};
  const Points g = geodetic();
  Points c = g;
  std::vector<std::uint8_t> active(g.x.size(), 0);
  kCartLevels.by_level(0)->fwd(grs80, c.x.data(), c.y.data(), c.z.data(), active.data(), c.x.size());
  c.x.push_back(0), c.y.push_back(0), c.z.push_back(0);  // the centre of the earth
  expect_levels_agree(kCartLevels, grs80, [](const CartKernels& k) { return k.fwd; }, g);
  expect_levels_agree(kCartLevels, grs80, [](const CartKernels& k) { return k.inv; }, c);

  HelmertCoeffs rotate{{-81.07, -89.36, -115.75}, {10, 20, 30}, {}, {}, 1 - 0.54e-6, false};
  rotate.r = {{{1, -2.0e-6, 1.2e-7}, {2.0e-6, 1, -2.4e-6}, {-1.2e-7, 2.4e-6, 1}}};
  rotate.r_inv = {{{1, 2.0e-6, -1.3e-7}, {-2.1e-6, 1, 2.4e-6}, {1.2e-7, -2.5e-6, 1}}};
  const HelmertCoeffs shift{{1.5, -2.5, 3.5}, {}, {}, {}, 1, true};
  for (const HelmertCoeffs& k : {rotate, shift}) {
    expect_levels_agree(kHelmertLevels, k, [](const HelmertKernels& h) { return h.fwd; }, c);
    expect_levels_agree(kHelmertLevels, k, [](const HelmertKernels& h) { return h.inv; }, c);
  }
}

}  // namespace
}  // namespace meridra::transformations
