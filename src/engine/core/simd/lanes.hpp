// The lanes of one instruction set for the batch kernels: a value type V of MERIDRA_LANES doubles, its
// mask type M, the bits of its lanes U, and the maths on them. Included only by the kernel files compiled
// once per instruction set (…_scalar.cpp, …_avx2.cpp with -mavx2, …_avx512.cpp with -mavx512f), each
// after defining MERIDRA_LANES as 1, 4 or 8; everything here lives in a namespace of that width, so the
// copies never meet.
//
// The elementary functions (elementary.hpp) are written over these lanes from IEEE operations in one
// fixed order, so they give the same bits for every width and processor; so do the operations the
// kernels write out. The one call into the vector library, for sines and cosines of huge arguments, takes
// its deterministic functions of the family without fused multiply-add (purec, avx, avx512fnofma), which
// give the same bits everywhere too. One kernel source thus gives the same result for a point alone, in
// a list or in an array, on any processor.
#pragma once

#include <sleef.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if MERIDRA_LANES != 1
#include <immintrin.h>
#endif

#if MERIDRA_LANES == 1
#define MERIDRA_LANES_NS lanes1
#elif MERIDRA_LANES == 4
#define MERIDRA_LANES_NS lanes4
#elif MERIDRA_LANES == 8
#define MERIDRA_LANES_NS lanes8
#else
#error "MERIDRA_LANES must be 1, 4 or 8"
#endif

namespace meridra::engine::simd::MERIDRA_LANES_NS {

inline constexpr std::size_t kLanes = MERIDRA_LANES;

#if MERIDRA_LANES == 1

using V = double;
using M = bool;

inline V splat(double v) { return v; }
inline bool any(M m) { return m; }
inline bool all(M m) { return m; }
inline M negate(M m) { return !m; }
inline bool lane(M m, std::size_t) { return m; }
inline V select(M m, V a, V b) { return m ? a : b; }
inline V vabs(V x) { return __builtin_fabs(x); }
inline V vsqrt(V x) { return __builtin_sqrt(x); }
inline void library_sincos(V x, V& s, V& c) {
  const auto r = Sleef_cinz_sincosd1_u10purec(x);
  s = r.x;
  c = r.y;
}

using U = std::uint64_t;
inline U bits_of(V v) { return std::bit_cast<U>(v); }
inline V from_bits(U u) { return std::bit_cast<V>(u); }
// The bits b in the lanes where m holds, else 0.
inline U mask_bits(M m, std::uint64_t b) { return m ? b : 0; }

#else

typedef double V __attribute__((vector_size(8 * MERIDRA_LANES)));
using M = decltype(V{} < V{});

inline V splat(double v) { return V{} + v; }
inline bool any(M m) {
  for (std::size_t i = 0; i < kLanes; ++i) {
    if (m[i]) return true;
  }
  return false;
}
inline bool all(M m) {
  for (std::size_t i = 0; i < kLanes; ++i) {
    if (!m[i]) return false;
  }
  return true;
}
inline M negate(M m) { return m == 0; }
inline bool lane(M m, std::size_t i) { return m[i] != 0; }
inline V select(M m, V a, V b) { return m ? a : b; }
inline V vabs(V x) {
  M bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits &= 0x7fffffffffffffffLL;
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

#if MERIDRA_LANES == 4
inline V vsqrt(V x) { return _mm256_sqrt_pd(x); }
inline void library_sincos(V x, V& s, V& c) {
  const Sleef___m256d_2 r = Sleef_cinz_sincosd4_u10avx(x);
  s = r.x;
  c = r.y;
}
#else
// The passthrough operand is the input itself: with every lane selected it is never read.
inline V vsqrt(V x) {
  return __builtin_ia32_sqrtpd512_mask(x, x, static_cast<__mmask8>(-1), _MM_FROUND_CUR_DIRECTION);
}
inline void library_sincos(V x, V& s, V& c) {
  const Sleef___m512d_2 r = Sleef_cinz_sincosd8_u10avx512fnofma(x);
  s = r.x;
  c = r.y;
}
#endif

typedef std::uint64_t U __attribute__((vector_size(8 * MERIDRA_LANES)));
// Casts between vector types of one size keep the bits.
inline U bits_of(V v) { return (U)v; }
inline V from_bits(U u) { return (V)u; }
inline U mask_bits(M m, std::uint64_t b) { return (U)m & b; }

#endif

inline constexpr double kInfinity = __builtin_inf();
inline constexpr double kNaN = __builtin_nan("");

inline V load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store(double* p, V v) { std::memcpy(p, &v, sizeof v); }

// Runs `kernel(V& x, V& y, M& failed)` over the first two coordinates of n points, kLanes at a time;
// the last, partial group is padded with copies of its first point, so every point meets the same
// arithmetic. Points that are not active keep their values; active points whose lane fails are marked.
template <class Kernel>
void run_xy(double* xs, double* ys, std::uint8_t* state, std::size_t n, std::uint8_t* failed, Kernel kernel) {
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    V x = load(xs + i), y = load(ys + i);
    M bad{};
    kernel(x, y, bad);
    std::uint8_t states[kLanes];
    std::memcpy(states, state + i, kLanes);
    bool all_active = true;
    for (std::size_t k = 0; k < kLanes; ++k) all_active &= states[k] == 0;
    if (all_active) {
      // The common case: every lane written back as a whole.
      store(xs + i, x);
      store(ys + i, y);
      for (std::size_t k = 0; k < kLanes; ++k) failed[i + k] = lane(bad, k) ? 1 : 0;
      continue;
    }
    double bx[kLanes], by[kLanes];
    store(bx, x);
    store(by, y);
    for (std::size_t k = 0; k < kLanes; ++k) {
      if (state[i + k] != 0) continue;
      xs[i + k] = bx[k];
      ys[i + k] = by[k];
      failed[i + k] = lane(bad, k) ? 1 : 0;
    }
  }
  for (; i < n; i += kLanes) {
    const std::size_t count = n - i < kLanes ? n - i : kLanes;
    double bx[kLanes], by[kLanes];
    for (std::size_t k = 0; k < kLanes; ++k) {
      const std::size_t j = i + (k < count ? k : 0);
      bx[k] = xs[j];
      by[k] = ys[j];
    }
    V x = load(bx), y = load(by);
    M bad{};
    kernel(x, y, bad);
    store(bx, x);
    store(by, y);
    for (std::size_t k = 0; k < count; ++k) {
      if (state[i + k] != 0) continue;
      xs[i + k] = bx[k];
      ys[i + k] = by[k];
      failed[i + k] = lane(bad, k) ? 1 : 0;
    }
  }
}

// Runs `kernel(V& x, V& y, V& z)`, which cannot fail, over three coordinates of n points as run_xy does.
template <class Kernel>
void run_xyz(double* xs, double* ys, double* zs, const std::uint8_t* state, std::size_t n, Kernel kernel) {
  for (std::size_t i = 0; i < n; i += kLanes) {
    const std::size_t count = n - i < kLanes ? n - i : kLanes;
    double bx[kLanes], by[kLanes], bz[kLanes];
    for (std::size_t k = 0; k < kLanes; ++k) {
      const std::size_t j = i + (k < count ? k : 0);
      bx[k] = xs[j];
      by[k] = ys[j];
      bz[k] = zs[j];
    }
    V x = load(bx), y = load(by), z = load(bz);
    kernel(x, y, z);
    store(bx, x);
    store(by, y);
    store(bz, z);
    for (std::size_t k = 0; k < count; ++k) {
      if (state[i + k] != 0) continue;
      xs[i + k] = bx[k];
      ys[i + k] = by[k];
      zs[i + k] = bz[k];
    }
  }
}

}  // namespace meridra::engine::simd::MERIDRA_LANES_NS

#include "engine/core/simd/elementary.hpp"
