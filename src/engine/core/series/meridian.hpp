// Meridian distance on the unit ellipsoid and its inverse: the order-6 series (EnFn) and the older
// iterated series in e^2 (Mdist).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/op_error.hpp"

namespace meridra::engine {

struct EnFn {
  // [0] rectifying radius factor, [1..6] geographic -> rectifying, [7..12] rectifying -> geographic.
  std::array<double, 13> data{};
  std::string fmt() const;
  bool operator==(const EnFn&) const = default;
};

OpResult<EnFn> enfn(double n);
double mlfn(double phi, double sphi, double cphi, const EnFn& en) noexcept;
double inv_mlfn(double m, const EnFn& en) noexcept;

struct Mdist {
  std::vector<double> b;  // 1..20 coefficients
  int nb = 0;             // b.size() - 1
  double es = 0;
  double E = 0;           // the series' limit sum
  std::string fmt() const;
};

Mdist mdist_ini(double es);
double mdist(double phi, double sphi, double cphi, const Mdist& m) noexcept;
double inv_mdist(double dist, const Mdist& m) noexcept;

}  // namespace meridra::engine
