// Inverse trigonometric functions clamped at the ends of their domain.
#pragma once

namespace meridra::engine {

double aasin(double x) noexcept;
double aacos(double x) noexcept;
// atan2 with 0 for a (near) zero vector.
double aatan2(double y, double x) noexcept;

}  // namespace meridra::engine
