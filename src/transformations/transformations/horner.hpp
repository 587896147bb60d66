// "horner": maps plane (or geographic) coordinates by bivariate polynomials evaluated with Horner's
// scheme; real mode (one polynomial per output component, inverse by coefficients or by Newton
// iteration on the forward) or complex mode (one complex polynomial). Only x and y change.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/coord_operation.hpp"
#include "transformations/setup.hpp"

namespace meridra::transformations {

struct Horner final : engine::CoordOperation {
  std::uint32_t degree = 1;
  double range = 500000.0;
  double inverse_tolerance = 0.001;
  std::array<double, 2> fwd_origin{};
  std::array<double, 2> inv_origin{};
  std::vector<double> fwd_u, fwd_v, inv_u, inv_v;  // (degree + 1)(degree + 2) / 2 each, or empty
  std::vector<double> fwd_c, inv_c;                // 2 degree + 2 each, or empty
  bool uneg = false;
  bool vneg = false;
  bool has_inv = false;
  bool complex_mode = false;

  std::string fmt() const override;
  engine::OpResult<engine::Coord4> fwd4d(engine::Coord4 c) const override;
  engine::OpResult<engine::Coord4> inv4d(engine::Coord4 c) const override;
  bool has_inverse() const override { return !complex_mode || has_inv; }

 private:
  engine::OpResult<engine::Coord4> by_coefficients(engine::Coord4 c, const std::array<double, 2>& origin,
                                                   const std::vector<double>& u, const std::vector<double>& v,
                                                   const std::vector<double>& cplx) const;
  engine::OpResult<engine::Coord4> by_iteration(engine::Coord4 c) const;
};

// Evaluates the pair of real polynomials U (inner variable e, outer n) and V (inner n, outer e), each
// of (d + 1)(d + 2) / 2 coefficients; with first = 1 the terms free of the outer variable are left out
// and the rest divided by it.
std::array<double, 2> horner_eval(std::uint32_t d, const std::vector<double>& u, const std::vector<double>& v,
                                  double e, double n, std::uint32_t first) noexcept;

// Kind MissingParam for a missing `deg`, `fwd_u` or `fwd_v`; kind IllegalArgValue for a degree below 1 or too large
// for any coefficient list, a malformed or wrongly sized list, or an origin that is not two numbers. Units Whatever
// both sides.
SetupResult make_horner(const engine::TransformationContext& ctx);

}  // namespace meridra::transformations
