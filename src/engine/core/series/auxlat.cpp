/*
 * Converts between kinds of latitude by adding a short sine series to the angle. auxlat_coeffs
 * evaluates the tabulated polynomials for one ellipsoid's n, and the resulting coefficients then
 * serve every angle through auxlat_convert or auxlat_convert_sc, which sum them by Clenshaw's
 * recurrence. Coefficients hold for one direction only, so the way back needs its own set. The
 * functions share nothing but constant tables.
 */
#include "engine/core/series/auxlat.hpp"

#include <algorithm>
#include <cmath>

namespace meridra::engine {

namespace {

// Karney's auxiliary-latitude series to order 6: for each conversion, the polynomials P_1..P_6 (in n^2
// between geographic and rectifying, in n otherwise) in ascending powers, F_l = n^l P_l. Pairs sorted by
// (to, from).
constexpr double kCoeffs[150] = {
    // rectifying -> geographic (n^2)
    1.5, -0.84375, 0.525390625,
    1.3125, -1.71875, 1.650146484375,
    1.5729166666666667, -3.2578125,
    2.142578125, -6.071484375,
    3.129296875,
    4.775276692708333,
    // conformal -> geographic (n)
    2.0, -0.6666666666666666, -2.0, 2.577777777777778, 0.5777777777777777, -4.228148148148148,
    2.3333333333333335, -1.6, -5.044444444444444, 8.584126984126984, 2.458201058201058,
    3.7333333333333334, -3.8857142857142857, -12.019047619047619, 26.03668430335097,
    6.792063492063492, -9.485714285714286, -28.188500881834216,
    13.250793650793652, -23.22238255571589,
    27.011268237934903,
    // authalic -> geographic (n)
    1.3333333333333333, 0.08888888888888889, -0.45714285714285713, -0.18215167548500882, 0.12855753300197745,
    0.1320862887847015,
    1.0222222222222221, 0.16084656084656085, -0.8441622574955908, -0.40434824434824435, 0.39358662579826603,
    1.073721340388007, 0.26821869488536154, -1.412465394687617, -0.8037365469464235,
    1.2823280423280423, 0.4390144834589279, -2.306355705043536,
    1.6423964512853402, 0.7140587979529779,
    2.198172828804222,
    // geographic -> rectifying (n^2)
    -1.5, 0.5625, -0.09375,
    0.9375, -0.46875, 0.06591796875,
    -0.7291666666666666, 0.41015625,
    0.615234375, -0.369140625,
    -0.54140625,
    0.48876953125,
    // conformal -> rectifying (n)
    0.5, -0.6666666666666666, 0.3125, 0.22777777777777777, -0.4409722222222222, 0.20875661375661375,
    0.2708333333333333, -0.6, 0.38680555555555557, 0.44603174603174606, -1.0248393063822752,
    0.25416666666666665, -0.7357142857142858, 0.5603050595238095, 0.9237378747795415,
    0.30729786706349205, -1.0654761904761905, 0.9096203979276896,
    0.4306671626984127, -1.713007555715889,
    0.6650675310896665,
    // geographic -> conformal (n)
    -2.0, 0.6666666666666666, 1.3333333333333333, -1.8222222222222222, 0.7111111111111111, 0.9824338624338624,
    1.6666666666666667, -1.0666666666666667, -1.4444444444444444, 2.86984126984127, -1.6105820105820106,
    -1.7333333333333334, 1.619047619047619, 1.6, -4.474779541446208,
    1.9634920634920634, -2.4, -1.7518165784832451,
    -2.3301587301587303, 3.5144460477793813,
    2.8496841430174764,
    // rectifying -> conformal (n)
    -0.5, 0.6666666666666666, -0.3854166666666667, 0.002777777777777778, 0.158203125, -0.15905919312169312,
    -0.020833333333333332, -0.06666666666666667, 0.3034722222222222, -0.4380952380952381, 0.2890188388723545,
    -0.035416666666666666, 0.04404761904761905, 0.046651785714285715, -0.06138668430335097,
    -0.02726314484126984, 0.021825396825396824, 0.11439745921516754,
    -0.02841641865079365, 0.027268468414301746,
    -0.03233083094085698,
    // geographic -> authalic (n)
    -1.3333333333333333, -0.08888888888888889, 0.27936507936507937, 0.11386243386243386, 0.04451712896157341,
    -0.015762720524625285,
    0.7555555555555555, 0.0761904761904762, -0.17509700176366844, -0.07950831061942173, -0.058578759277171974,
    -0.5403880070546737, -0.06335097001763669, 0.11750948639837529, 0.05237213945503187,
    0.4237742504409171, 0.05236705681150126, -0.08293821170011646,
    -0.3495099139543584, -0.043402626767706134,
    0.29771481219805734,
};

// Start of each (to, from) pair at index 6 to + from, plus the end; equal neighbours mean no coefficients.
constexpr int kStart[37] = {0,  0,  0,  0,  12, 33, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54, 54,
                            66, 66, 66, 66, 87, 87, 108, 108, 108, 129, 129, 129, 150, 150, 150, 150, 150, 150};

}  // namespace

// Writes the coefficient of sin(2 l zeta) to out[l - 1]. A k below 6 drops the higher harmonics
// but keeps the full polynomial of those written; slots past k, or past the sixth, stay as the
// caller left them.
OpStatus auxlat_coeffs(double n, AuxLatitude from, AuxLatitude to, std::span<double> out, int k) {
  int f = static_cast<int>(from);
  int t = static_cast<int>(to);
  if (f < 0 || f > 5 || t < 0 || t > 5) return illegal_value();
  // Conformal to geographic, for example, is pair 4 and takes kCoeffs[12] up to but not including
  // kCoeffs[33]: 21 values, so its polynomials are in n.
  int pair = 6 * t + f;
  int start = kStart[pair];
  int end = kStart[pair + 1];
  // Equal bounds also cover from == to, so an identity conversion is refused rather than given
  // zero coefficients.
  if (start == end) return illegal_value();
  // Between geographic and rectifying latitude the polynomials are in n^2 with 3, 3, 2, 2, 1, 1 terms;
  // otherwise in n with 6, 5, 4, 3, 2, 1 terms.
  bool in_n2 = end - start == 12;
  double v = in_n2 ? n * n : n;
  int count = std::min(k, 6);
  int pos = start;
  double nl = 1;
  for (int l = 1; l <= 6; ++l) {
    int terms = in_n2 ? (8 - l) / 2 : 7 - l;
    nl *= n;
    if (l <= count && static_cast<std::size_t>(l - 1) < out.size()) {
      double p = 0;
      // Horner's scheme from the highest power down. For rectifying to geographic and l = 1 it
      // gives 1.5 - 0.84375 n^2 + 0.525390625 n^4, which nl then multiplies by n.
      for (int j = terms - 1; j >= 0; --j) p = p * v + kCoeffs[pos + j];
      out[l - 1] = nl * p;
    }
    // Advances for unwritten harmonics too, because the polynomials lie end to end with differing
    // lengths.
    pos += terms;
  }
  return common::Unit{};
}

// Returns the sum of c[l - 1] sin(2 l zeta) for l = 1 to k without further trigonometric calls.
// The sine and cosine must belong to the same angle.
double clenshaw_sin_sum(double sin_zeta, double cos_zeta, std::span<const double> c, int k) noexcept {
  // This is 2 cos(2 zeta); the factored form keeps its precision near 45 degrees, where the
  // squares nearly cancel.
  double x = 2 * (cos_zeta - sin_zeta) * (cos_zeta + sin_zeta);
  double b1 = 0, b2 = 0;
  if (k == 6 && c.size() >= 6) {  // the common full-order case, without per-term bounds checks
    std::array<double, 6> full;
    std::copy_n(c.begin(), 6, full.begin());
    return clenshaw_sin_sum6(sin_zeta, cos_zeta, full);
  }
  for (int i = k; i >= 1; --i) {
    // Coefficients missing from a short span count as 0.
    double ci = static_cast<std::size_t>(i - 1) < c.size() ? c[i - 1] : 0.0;
    // Runs from the highest harmonic down. With k = 2, b1 ends as x c[1] + c[0], and the factor
    // sin(2 zeta) below turns that into c[0] sin(2 zeta) + c[1] sin(4 zeta).
    double b0 = x * b1 - b2 + ci;
    b2 = b1;
    b1 = b0;
  }
  return 2 * sin_zeta * cos_zeta * b1;
}

double auxlat_convert(double zeta, std::span<const double> c, int k) noexcept {
  return zeta + clenshaw_sin_sum(std::sin(zeta), std::cos(zeta), c, k);
}

// For callers that already hold the sine and cosine of zeta; they are not checked against it, and
// a mismatch gives a wrong latitude silently.
double auxlat_convert_sc(double zeta, double sin_zeta, double cos_zeta, std::span<const double> c,
                         int k) noexcept {
  return zeta + clenshaw_sin_sum(sin_zeta, cos_zeta, c, k);
}

// Radius of the sphere whose meridian is as long as the ellipsoid's, as a fraction of the
// semi-major axis, by a series cut after n^6. A sphere, n = 0, gives 1.
double rectifying_radius(double n) noexcept {
  double n2 = n * n;
  return (1 + n2 * (1.0 / 4 + n2 * (1.0 / 64 + n2 / 256))) / (1 + n);
}

double atanh_log1p(double x) noexcept { return 0.5 * std::log1p(2 * x / (1 - x)); }

}  // namespace meridra::engine
