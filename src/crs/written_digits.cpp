#include "crs/written_digits.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "crs/epsg_projection.hpp"

namespace meridra::crs {
namespace {

constexpr double kArcSecond = std::numbers::pi / 648000;
constexpr double kDegree = std::numbers::pi / 180;
constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// What a change of unit or two leaves on a number, of its size: values this near are one number. Finer than
// any last digit the dataset writes (a false northing of 26246666.6667 US survey feet is written to 3e-12 of
// itself).
constexpr double kConversionNoise = 1e-14;

// Where the dataset rounds a value, its last digit is no coarser than this: a round number stands for these
// digits. A thousandth of a length's unit (the thousandth of a foot), and never more than a millimetre; the
// ninth decimal of a scale factor; 0.0001" of an angle (in radians).
constexpr double kRoundestScaleDigit = 1e-9;
constexpr double kRoundestLengthDigit = 1e-3;
constexpr double kRoundestLengthInUnits = 1e-3;
constexpr double kRoundestAngleDigit = 1e-4 * kArcSecond;

// How many decimals a kind is ever written with, in each of its units: beyond them a value is taken as exact
// (the dataset writes up to 12 of a scale factor, 10 of degrees, 6 of arc-seconds and 5 of a length).
constexpr int kScaleDecimals = 12;
constexpr int kDegreeDecimals = 10;
constexpr int kArcSecondDecimals = 6;
constexpr int kLengthDecimals = 5;

// The step of the last decimal of `value` counted in units of `size` (value / size written out), at most
// `decimals` decimals, in the value's own unit; 0 where it needs more. A value read from a decimal text and
// carried through a change of unit or two is off the decimal it was written as by a few units of its last
// bit: the decimal is found within 32 of them (and within a millionth of the decimal's step).
double decimal_step(double value, double size, int decimals) noexcept {
  const double counted = value / size;
  double scale = 1;
  for (int d = 0; d <= decimals; ++d, scale *= 10) {
    const double scaled = counted * scale;
    const double within = std::fmax(1e-6, 32 * kEpsilon * std::fabs(scaled));
    if (std::fabs(scaled - std::round(scaled)) <= within) return size / scale;
  }
  return 0;
}

// The last digit a value counts as written with in one unit: its own, no coarser than `roundest`.
double step_in(double value, double size, int decimals, double roundest) noexcept {
  const double own = decimal_step(value, size, decimals);
  return own == 0 ? 0 : std::fmin(own, roundest);
}

// The coarsest last digit a value of the kind counts as written with, in any of its units.
double roundest_digit(ParameterKind kind) noexcept {
  switch (kind) {
    case ParameterKind::Scale:
      return kRoundestScaleDigit;
    case ParameterKind::Length:
      return kRoundestLengthDigit;
    case ParameterKind::Angle:
      return kRoundestAngleDigit;
    case ParameterKind::Other:
      break;
  }
  return 0;
}

// The last digit of the value in whichever of its units gives it one: an angle's the coarser where both do.
double written_step(ParameterKind kind, double value, double unit) noexcept {
  switch (kind) {
    case ParameterKind::Scale:
      return step_in(value, 1, kScaleDecimals, kRoundestScaleDigit);
    case ParameterKind::Length: {
      // The dataset writes a length in the CRS's unit: its last digit counts there (0 US survey feet is
      // written to the thousandth of a foot), else in metres (a text's 2000 km in feet).
      if (unit != 1 && unit > 0 && std::isfinite(unit)) {
        const double roundest = std::fmin(kRoundestLengthInUnits * unit, kRoundestLengthDigit);
        const double in_unit = step_in(value, unit, kLengthDecimals, roundest);
        if (in_unit > 0) return in_unit;
      }
      return step_in(value, 1, kLengthDecimals, kRoundestLengthDigit);
    }
    case ParameterKind::Angle:
      return std::fmax(step_in(value, kDegree, kDegreeDecimals, kRoundestAngleDigit),
                       step_in(value, kArcSecond, kArcSecondDecimals, kRoundestAngleDigit));
    case ParameterKind::Other:
      break;
  }
  return 0;
}

bool close(double x, double y, double relative) noexcept {
  return std::fabs(x - y) <= relative * std::fmax(1.0, std::fmax(std::fabs(x), std::fabs(y)));
}

}  // namespace

ParameterKind parameter_kind(std::string_view proj_key) noexcept {
  switch (proj_key_kind(proj_key)) {
    case ProjKeyKind::Angle:
      return ParameterKind::Angle;
    case ProjKeyKind::Length:
      return ParameterKind::Length;
    case ProjKeyKind::Other:
      break;
  }
  return proj_key == "k_0" || proj_key == "k" ? ParameterKind::Scale : ParameterKind::Other;
}

ValueAgreement value_agreement(ParameterKind kind, double x, double y, double unit) noexcept {
  if (!std::isfinite(x) || !std::isfinite(y)) return ValueAgreement::Different;
  // An angle and the same angle a turn away are one direction; it is no larger than a turn, so a value of
  // many turns widens no bound (its own last bits are then coarser than any of them).
  const bool angle = kind == ParameterKind::Angle;
  const double apart = angle ? std::fabs(std::remainder(x - y, kTurn)) : std::fabs(x - y);
  const double largest = std::fmax(1.0, std::fmax(std::fabs(x), std::fabs(y)));
  const double size = angle ? std::fmin(largest, kTurn) : largest;
  if (apart <= kConversionNoise * size) return ValueAgreement::Same;
  if (kind == ParameterKind::Other) return close(x, y, 1e-10) ? ValueAgreement::Same : ValueAgreement::Different;
  // No last digit is coarser than its kind's roundest: two values as far apart differ, without their digits
  // looked for (another zone's central meridian).
  if (!(apart < roundest_digit(kind))) return ValueAgreement::Different;
  const double step = std::fmax(written_step(kind, x, unit), written_step(kind, y, unit));
  if (step == 0) return ValueAgreement::Different;
  // The difference of two values carries their own last bits: a whole unit of the last digit computed a hair
  // short of it is still a whole unit.
  const double slack = std::fmax(1e-6 * step, 32 * kEpsilon * size);
  if (apart <= step / 2 + slack) return ValueAgreement::Rounded;
  if (apart < step - slack) return ValueAgreement::RoundedOtherWay;
  return ValueAgreement::Different;
}

double points_within_metres(ValueAgreement agreement) noexcept {
  switch (agreement) {
    case ValueAgreement::Rounded:
      return 1e-3;
    case ValueAgreement::RoundedOtherWay:
      return 0.5e-3;
    default:
      return 0;
  }
}

}  // namespace meridra::crs
