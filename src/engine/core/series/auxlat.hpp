// Auxiliary latitudes: the order-6 series between geographic, rectifying, conformal and authalic
// latitudes (Karney 2023, truncated at order 6), summed with Clenshaw's recurrence.
#pragma once

#include <array>
#include <span>

#include "engine/core/op_error.hpp"

namespace meridra::engine {

enum class AuxLatitude : int {
  Geographic = 0,
  Parametric = 1,
  Geocentric = 2,
  Rectifying = 3,
  Conformal = 4,
  Authalic = 5,
};

// Fills out[0..min(K,6)-1] with F_1..F_min(K,6) for the conversion from -> to; kind IllegalArgValue for a pair without
// coefficients (same kind, or kinds 1 and 2). requires: out.size() >= min(K, 6).
OpStatus auxlat_coeffs(double n, AuxLatitude from, AuxLatitude to, std::span<double> out, int k);

// The Clenshaw sum sum_k c_k sin(2k zeta), k = 1..K, coefficients beyond the list counting as 0.
double clenshaw_sin_sum(double sin_zeta, double cos_zeta, std::span<const double> c, int k) noexcept;

// The full order-6 sum over a fixed array, inline for the per-point hot paths; the same arithmetic, in the
// same order, as clenshaw_sin_sum with k = 6, so both give identical bits.
inline double clenshaw_sin_sum6(double sin_zeta, double cos_zeta, const std::array<double, 6>& c) noexcept {
  double x = 2 * (cos_zeta - sin_zeta) * (cos_zeta + sin_zeta);
  double b1 = 0, b2 = 0;
#pragma GCC unroll 6
  for (int i = 5; i >= 0; --i) {
    double b0 = x * b1 - b2 + c[static_cast<std::size_t>(i)];
    b2 = b1;
    b1 = b0;
  }
  return 2 * sin_zeta * cos_zeta * b1;
}

// zeta + S(zeta; first K coefficients).
double auxlat_convert(double zeta, std::span<const double> c, int k) noexcept;
double auxlat_convert_sc(double zeta, double sin_zeta, double cos_zeta, std::span<const double> c, int k) noexcept;

// (1 + n^2/4 + n^4/64 + n^6/256)/(1 + n): the rectifying radius divided by a.
double rectifying_radius(double n) noexcept;

// atanh evaluated as log1p(2x/(1-x))/2, the form every latitude function uses.
double atanh_log1p(double x) noexcept;

}  // namespace meridra::engine
