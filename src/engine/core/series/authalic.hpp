// Authalic (equal-area) latitude: the q function and the conversions between geographic and authalic
// latitude (series when the third flattening is small, closed form with Newton steps otherwise).
#pragma once

#include <array>
#include <string>

#include "engine/core/op_error.hpp"

namespace meridra::engine {

double qsfn(double sphi, double e, double one_es) noexcept;

struct Apa {
  std::array<double, 6> inv{};  // authalic -> geographic
  std::array<double, 6> fwd{};  // geographic -> authalic (all 0 when not computed)
  bool series_valid = false;    // |n| < 0.01
  double n = 0, e = 0, es = 0, one_es = 0;
  std::string fmt() const;
  bool operator==(const Apa&) const = default;
};

OpResult<Apa> authalic_coeffs(double n, double e, double es, double one_es);
double authalic_lat(double phi, double sphi, double cphi, const Apa& c, double qp) noexcept;
double authalic_lat_inverse(double beta, const Apa& c, double qp) noexcept;

}  // namespace meridra::engine
