// Dual: a number carried with its partial derivatives by the two inputs of an operation (longitude and
// latitude for a forward, x and y for an inverse). Arithmetic follows the chain rule.
#pragma once

#include <cmath>

namespace meridra::engine {

struct Dual {
  double v = 0;   // value
  double d1 = 0;  // derivative by the first input
  double d2 = 0;  // derivative by the second input

  constexpr Dual() = default;
  constexpr Dual(double value) : v(value) {}  // NOLINT: constants convert implicitly
  constexpr Dual(double value, double der1, double der2) : v(value), d1(der1), d2(der2) {}

  // The first input seeded as (value; 1, 0), the second as (value; 0, 1).
  static constexpr Dual first(double value) { return {value, 1, 0}; }
  static constexpr Dual second(double value) { return {value, 0, 1}; }
  static constexpr Dual constant(double value) { return {value, 0, 0}; }

  // f(this) given f(v) and f'(v).
  constexpr Dual chain(double fv, double dfv) const { return {fv, d1 * dfv, d2 * dfv}; }
};

struct DualPair {
  Dual x;
  Dual y;
};

constexpr Dual operator+(Dual a, Dual b) { return {a.v + b.v, a.d1 + b.d1, a.d2 + b.d2}; }
constexpr Dual operator-(Dual a, Dual b) { return {a.v - b.v, a.d1 - b.d1, a.d2 - b.d2}; }
constexpr Dual operator-(Dual a) { return {-a.v, -a.d1, -a.d2}; }
constexpr Dual operator*(Dual a, Dual b) { return {a.v * b.v, a.d1 * b.v + a.v * b.d1, a.d2 * b.v + a.v * b.d2}; }
constexpr Dual operator/(Dual a, Dual b) {
  double q = a.v / b.v;
  return {q, (a.d1 - q * b.d1) / b.v, (a.d2 - q * b.d2) / b.v};
}
constexpr Dual& operator+=(Dual& a, Dual b) { return a = a + b; }
constexpr Dual& operator-=(Dual& a, Dual b) { return a = a - b; }
constexpr Dual& operator*=(Dual& a, Dual b) { return a = a * b; }
constexpr Dual& operator/=(Dual& a, Dual b) { return a = a / b; }

inline Dual sin(Dual a) { return a.chain(std::sin(a.v), std::cos(a.v)); }
inline Dual cos(Dual a) { return a.chain(std::cos(a.v), -std::sin(a.v)); }
inline Dual tan(Dual a) {
  double t = std::tan(a.v);
  return a.chain(t, 1 + t * t);
}
inline Dual exp(Dual a) {
  double e = std::exp(a.v);
  return a.chain(e, e);
}
inline Dual log(Dual a) { return a.chain(std::log(a.v), 1 / a.v); }
inline Dual log1p(Dual a) { return a.chain(std::log1p(a.v), 1 / (1 + a.v)); }
inline Dual sqrt(Dual a) {
  double s = std::sqrt(a.v);
  return a.chain(s, 0.5 / s);
}
inline Dual pow(Dual a, double p) { return a.chain(std::pow(a.v, p), p * std::pow(a.v, p - 1)); }
inline Dual asin(Dual a) { return a.chain(std::asin(a.v), 1 / std::sqrt(1 - a.v * a.v)); }
inline Dual acos(Dual a) { return a.chain(std::acos(a.v), -1 / std::sqrt(1 - a.v * a.v)); }
inline Dual atan(Dual a) { return a.chain(std::atan(a.v), 1 / (1 + a.v * a.v)); }
inline Dual sinh(Dual a) { return a.chain(std::sinh(a.v), std::cosh(a.v)); }
inline Dual cosh(Dual a) { return a.chain(std::cosh(a.v), std::sinh(a.v)); }
inline Dual tanh(Dual a) {
  double t = std::tanh(a.v);
  return a.chain(t, 1 - t * t);
}
inline Dual asinh(Dual a) { return a.chain(std::asinh(a.v), 1 / std::sqrt(1 + a.v * a.v)); }
inline Dual atanh(Dual a) { return a.chain(std::atanh(a.v), 1 / (1 - a.v * a.v)); }
inline Dual abs(Dual a) { return a.v < 0 ? -a : a; }
inline Dual atan2(Dual y, Dual x) {
  double r2 = x.v * x.v + y.v * y.v;
  return {std::atan2(y.v, x.v), (x.v * y.d1 - y.v * x.d1) / r2, (x.v * y.d2 - y.v * x.d2) / r2};
}
inline Dual hypot(Dual a, Dual b) {
  double h = std::hypot(a.v, b.v);
  return {h, (a.v * a.d1 + b.v * b.d1) / h, (a.v * a.d2 + b.v * b.d2) / h};
}

}  // namespace meridra::engine
