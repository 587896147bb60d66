// One geodesic fixed by a start point and azimuth. The series the requested capabilities need are
// computed once; any number of positions may then be asked of the line, by distance or by arc.
// Immutable after construction; safe to share between threads.
#pragma once

#include <cstdint>

#include "engine/geodesic/geodesic_constants.hpp"
#include "engine/geodesic/series.hpp"

namespace meridra::engine {

// Capability bits of a line.
namespace geodesic_caps {
inline constexpr unsigned kC1 = 0x1;       // distances along the line
inline constexpr unsigned kC1p = 0x2;      // distance as input
inline constexpr unsigned kC2 = 0x4;       // reduced length, geodesic scales
inline constexpr unsigned kC3 = 0x8;       // longitude
inline constexpr unsigned kC4 = 0x10;      // area
inline constexpr unsigned kLatitude = 0x80;
inline constexpr unsigned kLongitude = 0x100;
inline constexpr unsigned kAzimuth = 0x200;
inline constexpr unsigned kDistance = 0x400;
inline constexpr unsigned kDistanceIn = 0x800;
inline constexpr unsigned kReducedLength = 0x1000;
inline constexpr unsigned kGeodesicScale = 0x2000;
inline constexpr unsigned kArea = 0x4000;
inline constexpr unsigned kLongUnroll = 0x8000;
inline constexpr unsigned kDirect = 32671;   // everything but unrolling
inline constexpr unsigned kDefault = 35723;  // what a mask of 0 stands for
}  // namespace geodesic_caps

// Flags of a position request.
namespace geodesic_flags {
inline constexpr unsigned kArcMode = 0x1;     // the argument is an arc length in degrees
inline constexpr unsigned kLongUnroll = 0x8000;  // count whole turns of longitude
}  // namespace geodesic_flags

// A position along a line. Outputs whose capability the line lacks are 0.
struct GeodesicPosition {
  double a12, lat2, lon2, azi2, s12, m12, M12, M21, S12;
};

class GeodesicLine {
 public:
  GeodesicLine(const GeodesicConstants& g, double lat1, double lon1, double azi1, unsigned caps);

  // The position at distance s12_a12 (or at arc s12_a12 degrees with kArcMode). Without kArcMode the
  // line needs kDistanceIn, otherwise every output is NaN.
  GeodesicPosition gen_position(unsigned flags, double s12_a12) const;

  unsigned caps() const { return caps_; }
  double lat1() const { return lat1_; }
  double lon1() const { return lon1_; }
  double azi1() const { return azi1_; }

 private:
  double a_, f_, b_, c2_, f1_;
  unsigned caps_;
  double lat1_, lon1_, azi1_;
  double salp1_, calp1_, dn1_, salp0_, calp0_;
  double ssig1_, csig1_, somg1_, comg1_, k2_;
  double a1m1_ = 0, b11_ = 0, stau1_ = 0, ctau1_ = 0;
  double a2m1_ = 0, b21_ = 0;
  double a3c_ = 0, b31_ = 0;
  double a4_ = 0, b41_ = 0;
  geodesic::Coeffs c1a_{}, c1pa_{}, c2a_{}, c3a_{}, c4a_{};
};

}  // namespace meridra::engine
