// The lanes of one instruction set for the batch kernels: a value type V of MERIDRA_LANES doubles, its
// mask type M, the bits of its lanes U, and the maths on them. Included only by the kernel files compiled
// once per instruction set (…_scalar.cpp with the SSE2 every x86-64 processor has, …_avx2.cpp with
// -mavx2, …_avx512.cpp with -mavx512f), each after defining MERIDRA_LANES as 2, 4 or 8 (1, the one-lane
// form, serves the tests as the reference every width must match); everything here lives in a namespace
// of that width, so the copies never meet. The scalar level runs two points per step: the kernels wait
// mostly for chains of dependent operations, and two points in one register take the time of one.
//
// The elementary functions (elementary.hpp) are written over these lanes from IEEE operations in one
// fixed order, so they give the same bits for every width and processor; so do the operations the
// kernels write out. The one call into the vector library, for sines and cosines of huge arguments, takes
// its deterministic functions of the family without fused multiply-add (purec, sse2, avx, avx512fnofma),
// which give the same bits everywhere too. One kernel source thus gives the same result for a point alone,
// in a list or in an array, on any processor.
#pragma once

#include <sleef.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if MERIDRA_LANES != 1
#include <immintrin.h>
#endif

#if MERIDRA_LANES == 1
#define MERIDRA_LANES_NS lanes1
#elif MERIDRA_LANES == 2
#define MERIDRA_LANES_NS lanes2
#elif MERIDRA_LANES == 4
#define MERIDRA_LANES_NS lanes4
#elif MERIDRA_LANES == 8
#define MERIDRA_LANES_NS lanes8
#else
#error "MERIDRA_LANES must be 1, 2, 4 or 8"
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

#if MERIDRA_LANES == 2
inline V vsqrt(V x) { return _mm_sqrt_pd(x); }
inline void library_sincos(V x, V& s, V& c) {
  const Sleef___m128d_2 r = Sleef_cinz_sincosd2_u10sse2(x);
  s = r.x;
  c = r.y;
}
#elif MERIDRA_LANES == 4
inline V vsqrt(V x) { return _mm256_sqrt_pd(x); }
inline void library_sincos(V x, V& s, V& c) {
  const Sleef___m256d_2 r = Sleef_cinz_sincosd4_u10avx(x);
  s = r.x;
  c = r.y;
}
#else
// The masked form with every lane selected is the plain square root; GCC's header builds the unmasked
// one on an uninitialised register, which its own -Wuninitialized reports at every use.
inline V vsqrt(V x) { return _mm512_mask_sqrt_pd(x, static_cast<__mmask8>(0xff), x); }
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

// Whether none of kLanes point states from p on is set (every point active).
inline bool all_active(const std::uint8_t* p) {
  if constexpr (kLanes == 1) {
    return *p == 0;
  } else {
    using Word = std::conditional_t<kLanes == 2, std::uint16_t,
                                    std::conditional_t<kLanes == 4, std::uint32_t, std::uint64_t>>;
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w == 0;
  }
}

// Runs `kernel(V (&v)[C], M& failed)` over C coordinate arrays of n points, kLanes at a time; the last,
// partial group is padded with copies of its first point, so every point meets the same arithmetic.
// Points that are not active keep their values; for active points failed[i] tells whether their lane
// failed (failed may be null for kernels that cannot fail).
template <std::size_t C, class Kernel>
void run_lanes(double* const (&cols)[C], const std::uint8_t* state, std::size_t n, std::uint8_t* failed,
               Kernel kernel) {
  std::size_t i = 0;
  // Writes the lanes of the group at i back, all of them or those of the active points.
  const auto put = [&](V (&v)[C], M bad, std::size_t count, bool whole) {
    if (whole) {
      for (std::size_t c = 0; c < C; ++c) store(cols[c] + i, v[c]);
      if (failed == nullptr) return;
      if (!any(bad)) {
        std::memset(failed + i, 0, kLanes);
      } else {
        for (std::size_t k = 0; k < kLanes; ++k) failed[i + k] = lane(bad, k) ? 1 : 0;
      }
      return;
    }
    double b[C][kLanes];
    for (std::size_t c = 0; c < C; ++c) store(b[c], v[c]);
    for (std::size_t k = 0; k < count; ++k) {
      if (state[i + k] != 0) continue;
      for (std::size_t c = 0; c < C; ++c) cols[c][i + k] = b[c][k];
      if (failed != nullptr) failed[i + k] = lane(bad, k) ? 1 : 0;
    }
  };
  for (; i + kLanes <= n; i += kLanes) {
    V v[C];
    for (std::size_t c = 0; c < C; ++c) v[c] = load(cols[c] + i);
    M bad{};
    kernel(v, bad);
    put(v, bad, kLanes, all_active(state + i));
  }
  if (i < n) {
    const std::size_t count = n - i;
    V v[C];
    for (std::size_t c = 0; c < C; ++c) {
      double b[kLanes];
      for (std::size_t k = 0; k < kLanes; ++k) b[k] = cols[c][i + (k < count ? k : 0)];
      v[c] = load(b);
    }
    M bad{};
    kernel(v, bad);
    put(v, bad, count, false);
  }
}

}  // namespace meridra::engine::simd::MERIDRA_LANES_NS

#include "engine/core/simd/elementary.hpp"
