/*
 * Converts between geographic and grid coordinates for a map grid defined by fixed polynomials and
 * for a transverse Mercator that passes through a sphere. The map grid's forward path turns the
 * latitude offset into a real polynomial value, joins it with the longitude as a complex number
 * and evaluates a complex series. Its inverse solves that series by Newton's method and converts
 * the latitude back with a second polynomial. The Gauss-Schreiber pair uses closed formulas on the
 * sphere and leaves the return to the ellipsoid to phi2.
 */
#include "projections/nzmg.hpp"

#include <array>
#include <cmath>
#include <complex>

namespace meridra::projections {
namespace {

using Complex = std::complex<double>;

constexpr double kNzmgPhi0 = -0.7155849933176751;   // -41 degrees
constexpr double kNzmgLam0 = 3.01941960595019;      // 173 degrees
constexpr double kNzmgX0 = 2510000.0;
constexpr double kNzmgY0 = 6023150.0;
constexpr double kNzmgRadius = 6378388.0;           // International 1924
constexpr double kRadToSec5 = 2.0626480624709638;   // radians to units of 1e5 arc seconds
constexpr double kSec5ToRad = 0.484813681109536;
constexpr int kNzmgIterations = 20;
constexpr double kNzmgTol = 1e-10;

// Both latitude tables run from the lowest power up and omit the constant term, so their callers
// multiply by the variable once more.
constexpr std::array<double, 10> kLatForward = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                                                -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
constexpr std::array<double, 9> kLatInverse = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                                               0.007317,     0.0122,       0.00394,     -0.0013};
const std::array<Complex, 6> kCoeffs = {Complex(0.7557853228, 0.0),        Complex(0.249204646, 0.003371507),
                                        Complex(-0.001541739, 0.04105856),  Complex(-0.10162907, 0.01727609),
                                        Complex(-0.26623489, -0.36249218), Complex(-0.6870983, -1.1651967)};

template <std::size_t N>
double horner(const std::array<double, N>& c, double v) {
  double r = c[N - 1];
  // The decrement inside the test makes the body run from N - 2 down to 0 without the unsigned
  // index being used after it wraps.
  for (std::size_t i = N - 1; i-- > 0;) r = c[i] + v * r;
  return r;
}

// w(z) = z (c0 + z (c1 + ... + z c5)) and its derivative.
Complex series(Complex z) {
  Complex r = kCoeffs[5];
  for (std::size_t i = 5; i-- > 0;) r = kCoeffs[i] + z * r;
  return z * r;
}

Complex series_derivative(Complex z) {
  // Term by term, c[i] z^(i+1) becomes (i + 1) c[i] z^i, so the top coefficient is multiplied by
  // 6.
  Complex r = 6.0 * kCoeffs[5];
  for (std::size_t i = 5; i-- > 0;) r = static_cast<double>(i + 1) * kCoeffs[i] + z * r;
  return r;
}

// ln(tsfn(-v, -sin v, e)): the isometric latitude (e = 0: its spherical form).
double isometric(double v, double sinv, double e) { return std::log(engine::tsfn(-v, -sinv, e)); }
double isometric(double v, double e) { return isometric(v, std::sin(v), e); }

}  // namespace

std::string Nzmg::fmt() const {
  return engine::DebugText("Nzmg").field("phi0", phi0).field("a_scale", a_scale).str();
}

engine::OpResult<Xy> Nzmg::fwd(Xy lp) const {
  // One degree from the origin is 3600 arc seconds, so d = 0.036.
  const double d = (lp.y - phi0) * kRadToSec5;
  const double p = d * horner(kLatForward, d);
  // Latitude is the real part and longitude the imaginary part, which is why easting comes from
  // imag() and northing from real().
  const Complex w = series(Complex(p, lp.x));
  return Xy{a_scale * w.imag(), a_scale * w.real()};
}

engine::OpResult<Xy> Nzmg::inv(Xy xy) const {
  const Complex p(xy.y / a_scale, xy.x / a_scale);
  // The target itself is the starting guess; at the grid origin it is 0 and the first step is
  // already 0.
  Complex z = p;
  // Newton's method on the complex series.
  for (int i = 0; i < kNzmgIterations; ++i) {
    const Complex f = series(z);
    const Complex fp = series_derivative(z);
    // std::norm is the squared magnitude, so multiplying by the conjugate and dividing by den
    // performs the complex division.
    const double den = std::norm(fp);
    if (den == 0) return no_convergence();
    const Complex num = -(f - p) * std::conj(fp);
    const Complex dz(num.real() / den, num.imag() / den);
    z += dz;
    // Tested after the step is added, so the result includes it. A NaN fails this test on each
    // pass and ends in no_convergence.
    if (std::fabs(dz.real()) + std::fabs(dz.imag()) <= kNzmgTol) {
      const double g = z.real();
      return Xy{z.imag(), phi0 + g * horner(kLatInverse, g) * kSec5ToRad};
    }
  }
  return no_convergence();
}

std::string Gstmerc::fmt() const {
  engine::DebugText t("Gstmerc");
  t.field("n1", n1).field("n2", n2).field("c", c).field("xs", xs).field("ys", ys).field("e", e);
  return t.str();
}

engine::OpResult<Xy> Gstmerc::fwd(Xy lp) const {
  const double l = n1 * lp.x;
  // Ellipsoid to sphere: longitude is scaled by n1, and isometric latitude is scaled by n1 and
  // shifted by c.
  const double ls = n1 * isometric(lp.y, e) + c;
  const double s = std::sin(l) / std::cosh(ls);
  // With e = 0 the isometric latitude of asin(s) is atanh(s), the transverse Mercator easting on
  // the sphere.
  const double x = n2 * isometric(std::asin(s), s, 0.0) + xs;
  const double y = n2 * std::atan(std::sinh(ls) / std::cos(l)) + ys;
  return Xy{x, y};
}

engine::OpResult<Xy> Gstmerc::inv(Xy xy) const {
  const double x = (xy.x - xs) / n2;
  const double y = (xy.y - ys) / n2;
  const double l = std::atan2(std::sinh(x), std::cos(y));
  const double s = std::sin(y) / std::cosh(x);
  const double lc = isometric(std::asin(s), s, 0.0);
  // isometric is the logarithm of tsfn at the negated latitude, so phi2 returns -phi and the minus
  // sign restores it.
  return Xy{l / n1, -engine::phi2(std::exp((lc - c) / n1), e)};
}

engine::OpResult<engine::OperationSetup> nzmg_new(const engine::ProjectionContext& ctx) {
  Nzmg n;
  // Of the context, just the semi-major axis is used; the origin and false origin are constants of
  // the grid.
  n.a_scale = kNzmgRadius / ctx.ellipsoid.a;
  n.phi0 = kNzmgPhi0;
  engine::OperationSetup setup = boxed(n);
  setup.lam0 = kNzmgLam0;
  setup.phi0 = kNzmgPhi0;
  setup.x0 = kNzmgX0;
  setup.y0 = kNzmgY0;
  return setup;
}

engine::OpResult<engine::OperationSetup> gstmerc_new(const engine::ProjectionContext& ctx) {
  const engine::Ellipsoid& ell = ctx.ellipsoid;
  const double phi0 = ctx.phi0;
  const double c0 = std::cos(phi0);
  const double s0 = std::sin(phi0);
  Gstmerc g;
  g.n1 = std::sqrt(1 + ell.es * c0 * c0 * c0 * c0 / (1 - ell.es));
  const double phic = std::asin(s0 / g.n1);
  // Chosen so that phi0 maps exactly to phic on the sphere; ys then cancels n2 * phic, making the
  // northing 0 at the origin.
  g.c = isometric(phic, 0.0) - g.n1 * isometric(phi0, ell.e);
  g.n2 = std::sqrt(1 - ell.es) * ctx.k0 / (1 - ell.es * s0 * s0);
  g.xs = 0;
  g.ys = -g.n2 * phic;
  g.e = ell.e;
  return boxed(g);
}

}  // namespace meridra::projections
