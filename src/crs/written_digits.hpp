// Whether two values of a projection parameter are one value, judged by the digits they are written with.
// The EPSG dataset publishes each parameter rounded to some last digit (a false easting to the millimetre or
// the thousandth of a foot, a scale factor to nine or ten decimals, an angle to 0.0001" or finer), while
// other writers state the value it rounds (1 - 1/17000 for the dataset's 0.999941177, atan(-3/4) for
// -36d52'11.6315"). Two values agree to the digits of the shorter one where it is the other rounded, up or
// down; how far points then move is for the map to say (map_points.hpp). Pure functions; any thread.
#pragma once

#include <string_view>

namespace meridra::crs {

// What a parameter's value measures by its PROJ key (proj_key_kind; "k_0" and "k" are scale factors), as the
// readings of a PROJ view hold it: an angle in radians, a length in metres, a scale factor, or a number of
// another kind (compared within 1e-10 of its size).
enum class ParameterKind { Angle, Length, Scale, Other };
ParameterKind parameter_kind(std::string_view proj_key) noexcept;

// How two values agree, from the nearest to the farthest.
// - Same: as numbers carried through conversions of unit are (1e-14 of their size; angles modulo a turn).
// - Rounded: within half a unit of the last digit of the shorter, which is thus the other rounded to it.
// - RoundedOtherWay: within a whole unit (not reaching it): the last digit rounded the other way.
// - Different: a unit or more apart, or a value that is no finite number.
// The last digit counts in a decimal of the value, in degrees or in arc-seconds for an angle (a sexagesimal
// angle's degrees have no last decimal), in metres or in the CRS's linear unit for a length. A round number
// stands for the digits the dataset writes such a value with where it rounds one: "500000" for 500000.000 m
// (a thousandth of the unit, a millimetre at most), "0.9996" for 0.999600000, "46.5" for 46d30'00.0000"; a
// value with more digits than a kind is ever written with has no last digit, and agrees with another such
// only as Same. Another kind agrees as Same within 1e-10 of its size (at least 1e-10), else not at all.
enum class ValueAgreement { Same, Rounded, RoundedOtherWay, Different };
// `unit` is the size of the CRS's linear unit in metres.
ValueAgreement value_agreement(ParameterKind kind, double x, double y, double unit) noexcept;

// The farther of two agreements: that of several parameters is their farthest.
constexpr ValueAgreement farther(ValueAgreement a, ValueAgreement b) noexcept { return a < b ? b : a; }

// Within how many metres two maps whose parameters agree so have to place every point of their area of use:
// a millimetre for a rounding, half of one (half the millimetre the dataset writes a false origin to) for a
// last digit rounded the other way. Zero for Same and Different, which no point decides.
double points_within_metres(ValueAgreement agreement) noexcept;

}  // namespace meridra::crs
