// Geodesics on an ellipsoid of revolution (equatorial radius a, flattening f): the direct problem (start,
// azimuth and distance given), the inverse problem (two points given) with reduced length, geodesic scales
// and area, and geodesic lines. Karney's method: sixth-order series in the third flattening and in the
// expansion parameter of each geodesic, Newton's method on the start azimuth for the inverse. Accurate to
// about 15 nanometres on the WGS84 ellipsoid for any pair of points.
// Angles are degrees, lengths the unit of a, areas its square. Nothing fails: a latitude beyond +-90 or a
// non-finite input gives NaN results. A Geodesic is immutable; any number of threads may share one.
#pragma once

#include <string>

#include "engine/geodesic/geodesic_constants.hpp"

namespace meridra::engine {

class GeodesicLine;

// What the direct problem returns.
struct GeodesicDirect {
  double lat2, lon2, azi2;
};

// What the inverse problem returns: distance and the forward azimuths at both ends.
struct GeodesicInverse {
  double s12, azi1, azi2;
};

// The full inverse: arc length on the auxiliary sphere (degrees), distance, azimuths, reduced length m12,
// geodesic scales M12 and M21, and the area S12 between the geodesic and the equator.
struct GeodesicGenInverse {
  double a12, s12, azi1, azi2, m12, M12, M21, S12;
};

// The same with the azimuths as (sine, cosine) pairs, as the solver computes them.
struct GeodesicRawInverse {
  double a12, s12, salp1, calp1, salp2, calp2, m12, M12, M21, S12;
};

class Geodesic : public GeodesicConstants {
 public:
  // No validation; the projections pass a = 1 and the flattening of their ellipsoid, in [0, 1).
  Geodesic(double a, double f) : GeodesicConstants(a, f) {}

  GeodesicDirect direct(double lat1, double lon1, double azi1, double s12) const;
  GeodesicInverse inverse(double lat1, double lon1, double lat2, double lon2) const;
  GeodesicGenInverse gen_inverse(double lat1, double lon1, double lat2, double lon2) const;
  // With `area` false, S12 is left 0 and the area series are not evaluated (the other outputs are the
  // same).
  GeodesicRawInverse raw_inverse(double lat1, double lon1, double lat2, double lon2, bool area = true) const;

  // A geodesic from (lat1, lon1) with azimuth azi1; caps selects series and outputs (GeodesicLine).
  GeodesicLine line(double lat1, double lon1, double azi1, unsigned caps) const;

  // "Geodesic" with every field by name, the arrays element by element.
  std::string debug_text() const;
};

namespace geodesic {

// The length integrals along a geodesic between sigma1 and sigma2 on the auxiliary sphere, on the unit
// sphere of b: distance s12b (with the distance switch), reduced length m12b, the constant m0 and, with
// the scales switch, the geodesic scales M12 and M21.
struct Lengths {
  double s12b, m12b, m0, M12, M21;
};

Lengths geodesic_lengths(double eps, double sig12, double ssig1, double csig1, double dn1, double ssig2,
                         double csig2, double dn2, double cbet1, double cbet2, double ep2, bool distance,
                         bool scales);

}  // namespace geodesic
}  // namespace meridra::engine
