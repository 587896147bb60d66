/*
 * Maps x and y through polynomials whose coefficients come from the parameters. make_horner picks
 * real or complex mode and fixes the list lengths from the degree, which the evaluators rely on
 * because they index without checks. The forward step, and an inverse with its own coefficients,
 * go through by_coefficients. A real-mode inverse without them goes to by_iteration, which solves
 * the forward polynomials for the input; complex mode has no such fallback.
 */
#include "transformations/transformations/horner.hpp"

#include <cmath>
#include <optional>

#include "engine/core/debug_text.hpp"
#include "transformations/number_list.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord4;
using engine::OpErrorKind;

// Beyond this degree the coefficient counts would not fit the integer types; no list text could match
// such a count anyway, so the degree is refused before anything is sized from it.
constexpr std::int64_t kMaxDegree = 1 << 20;

// Bounds the passes of by_iteration; kSingular is the double machine epsilon, compared with the
// determinant as an absolute value.
constexpr std::int64_t kMaxIterations = 32;
constexpr double kSingular = 2.220446049250313e-16;

// (Im W, Re W) of the complex polynomial with coefficient pairs c at z = b + i a.
std::array<double, 2> complex_eval(std::uint32_t d, const std::vector<double>& c, double b, double a) noexcept {
  // Starts at the highest coefficient pair and folds in the lower ones as W = W z + c. For degree
  // 1 that gives (c[0] + i c[1]) + (c[2] + i c[3]) z.
  double wr = c[2 * d];
  double wi = c[2 * d + 1];
  // The counter is signed because the loop ends by stepping to -1.
  for (std::int64_t k = static_cast<std::int64_t>(d) - 1; k >= 0; --k) {
    // Both products need the old wr and wi, so they are formed before either is overwritten.
    const double pr = wr * b - wi * a;
    const double pi = wr * a + wi * b;
    wr = c[2 * k] + pr;
    wi = c[2 * k + 1] + pi;
  }
  return {wi, wr};
}

std::string origin_text(const std::array<double, 2>& o) {
  return "[" + engine::debug_number(o[0]) + ", " + engine::debug_number(o[1]) + "]";
}

}  // namespace

// Walks both lists from the last coefficient to the first. For degree 2, U is u0 + u1 e + u2 e^2 +
// n (u3 + u4 e + u5 n), and V has the same layout with e and n swapped. With first = 1 the same
// lists yield u3 + u4 e + u5 n, the factor by_iteration needs.
std::array<double, 2> horner_eval(std::uint32_t d, const std::vector<double>& u, const std::vector<double>& v,
                                  double e, double n, std::uint32_t first) noexcept {
  std::size_t k = u.size() - 1;
  double au = u[k];
  double av = v[k];
  for (std::uint32_t r = d; r > first; --r) {
    --k;
    double bu = u[k];
    double bv = v[k];
    // Row r has d - r + 2 coefficients: one was read above and the other d - r + 1 are folded in
    // here.
    for (std::uint32_t i = 0; i < d - r + 1; ++i) {
      --k;
      bu = bu * e + u[k];
      bv = bv * n + v[k];
    }
    au = au * n + bu;
    av = av * e + bv;
  }
  return {au, av};
}

std::string Horner::fmt() const {
  return engine::DebugText("Horner")
      .field("degree", static_cast<long long>(degree))
      .field("range", range)
      .field("inverse_tolerance", inverse_tolerance)
      .raw("fwd_origin", origin_text(fwd_origin))
      .raw("inv_origin", origin_text(inv_origin))
      .field("fwd_u", fwd_u)
      .field("fwd_v", fwd_v)
      .field("inv_u", inv_u)
      .field("inv_v", inv_v)
      .field("fwd_c", fwd_c)
      .field("inv_c", inv_c)
      .field("uneg", uneg)
      .field("vneg", vneg)
      .field("has_inv", has_inv)
      .field("complex_mode", complex_mode)
      .str();
}

// Serves both directions: the caller hands over the origin and lists of its own direction, and the
// mode decides which lists are read. No origin is added to the result, so the constant terms have
// to carry the output position.
engine::OpResult<Coord4> Horner::by_coefficients(Coord4 c, const std::array<double, 2>& origin,
                                                 const std::vector<double>& u, const std::vector<double>& v,
                                                 const std::vector<double>& cplx) const {
  double dx = c.x - origin[0];
  double dy = c.y - origin[1];
  if (complex_mode) {
    if (uneg) dx = -dx;
    if (vneg) dy = -dy;
  }
  // Tested on the offsets from the origin, not on the coordinates; an offset equal to range is
  // still accepted.
  if (range < std::fabs(dx) || range < std::fabs(dy)) return op_error(OpErrorKind::OutsideProjectionDomain);
  // The complex variable is dy + i dx, and the imaginary part becomes x and the real part y.
  const std::array<double, 2> r =
      complex_mode ? complex_eval(degree, cplx, dy, dx) : horner_eval(degree, u, v, dx, dy, 0);
  return Coord4{r[0], r[1], c.z, c.t};
}

engine::OpResult<Coord4> Horner::by_iteration(Coord4 c) const {
  // Newton iteration on U(e, n) = x, V(e, n) = y, using the split U - U0 = pu e + Au n (likewise V).
  const double et = c.x - fwd_u[0];
  const double nt = c.y - fwd_v[0];
  double e = 0.0;
  double n = 0.0;
  for (std::int64_t iter = 0; iter < kMaxIterations; ++iter) {
    const std::array<double, 2> a = horner_eval(degree, fwd_u, fwd_v, e, n, 1);
    // pu and pv are the pure e and pure n terms, divided once by their variable. They use entries
    // 1 to degree of the lists, so the degree must be at least 1, or degree - 1 would wrap.
    double pu = fwd_u[degree];
    double pv = fwd_v[degree];
    for (std::uint32_t i = degree - 1; i >= 1; --i) {
      pu = pu * e + fwd_u[i];
      pv = pv * n + fwd_v[i];
    }
    // Solves the two equations by Cramer's rule with the factors held at the current estimate. For
    // degree 1 the factors are constants, so the first pass already gives the solution and a
    // second one can confirm it.
    const double det = pu * pv - a[0] * a[1];
    if (std::fabs(det) < kSingular) return op_error(OpErrorKind::NoConvergence);
    const double e1 = (pv * et - a[0] * nt) / det;
    const double n1 = (pu * nt - a[1] * et) / det;
    // Both components must settle in the same pass; the result is an offset, so the forward origin
    // is added back.
    if (std::fabs(e1 - e) < inverse_tolerance && std::fabs(n1 - n) < inverse_tolerance) {
      return Coord4{fwd_origin[0] + e1, fwd_origin[1] + n1, c.z, c.t};
    }
    e = e1;
    n = n1;
  }
  return op_error(OpErrorKind::NoConvergence);
}

engine::OpResult<Coord4> Horner::fwd4d(Coord4 c) const { return by_coefficients(c, fwd_origin, fwd_u, fwd_v, fwd_c); }

engine::OpResult<Coord4> Horner::inv4d(Coord4 c) const {
  if (has_inv) return by_coefficients(c, inv_origin, inv_u, inv_v, inv_c);
  if (complex_mode) return op_error(OpErrorKind::NoInverseOp);
  return by_iteration(c);
}

SetupResult make_horner(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  const std::optional<std::int64_t> deg = p.get_i64("deg");
  if (!deg) return op_error(OpErrorKind::MissingParam);
  if (*deg < 1 || *deg > kMaxDegree) return op_error(OpErrorKind::IllegalArgValue);
  Horner op;
  op.degree = static_cast<std::uint32_t>(*deg);
  // For degree 3 this is 4 * 5 / 2 = 10 coefficients per real list, and 8 numbers, or 4 pairs, per
  // complex list.
  const std::size_t n_real = (static_cast<std::size_t>(*deg) + 1) * (static_cast<std::size_t>(*deg) + 2) / 2;
  const std::size_t n_complex = 2 * static_cast<std::size_t>(*deg) + 2;

  op.range = p.get_f64("range").value_or(500000.0);
  op.inverse_tolerance = p.get_f64("inv_tolerance").value_or(0.001);
  if (const auto text = p.get_str("fwd_origin")) { MERIDRA_TRY(op.fwd_origin, parse_number_pair(*text)); }
  op.uneg = p.get_bool("uneg");
  op.vneg = p.get_bool("vneg");

  // The presence of fwd_c selects complex mode, and the real lists are then not read.
  if (p.has("fwd_c")) {
    op.complex_mode = true;
    MERIDRA_TRY(op.fwd_c, parse_number_list_exact(p.get_str("fwd_c").value_or(""), n_complex));
    if (const auto text = p.get_str("inv_c")) {
      MERIDRA_TRY(op.inv_c, parse_number_list_exact(*text, n_complex));
      op.has_inv = true;
    }
  } else {
    const auto u = p.get_str("fwd_u");
    if (!u) return op_error(OpErrorKind::MissingParam);
    MERIDRA_TRY(op.fwd_u, parse_number_list_exact(*u, n_real));
    const auto v = p.get_str("fwd_v");
    if (!v) return op_error(OpErrorKind::MissingParam);
    MERIDRA_TRY(op.fwd_v, parse_number_list_exact(*v, n_real));
    // Both lists are needed for a direct inverse; one alone is ignored and the iteration is used.
    if (p.has("inv_u") && p.has("inv_v")) {
      MERIDRA_TRY(op.inv_u, parse_number_list_exact(p.get_str("inv_u").value_or(""), n_real));
      MERIDRA_TRY(op.inv_v, parse_number_list_exact(p.get_str("inv_v").value_or(""), n_real));
      op.has_inv = true;
    }
  }

  if (const auto text = p.get_str("inv_origin")) {
    MERIDRA_TRY(op.inv_origin, parse_number_pair(*text));
  } else {
    // Given inverse coefficients without an origin take their input unreduced.
    op.inv_origin = op.has_inv ? std::array<double, 2>{0.0, 0.0} : op.fwd_origin;
  }
  return make_setup(std::move(op), engine::IoUnits::Whatever, engine::IoUnits::Whatever);
}

}  // namespace meridra::transformations
