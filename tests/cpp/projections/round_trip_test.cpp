// Forward, inverse and forward again over a grid of each projection's valid domain: the geographic
// point must come back within 1e-9 degrees and the planar point within 1 mm.
#include "projection_harness.hpp"

namespace meridra::projections::testing {
namespace {

// One projection and the part of the globe where its forward and inverse undo each other. The two
// belong together: a change of origin, height or aspect in the text usually calls for a new domain
// as well.
struct RoundTripCase {
  // A complete projection string, which also labels failures. Long texts are split into adjacent
  // literals that the language joins without a separator, so the first piece must end in a space;
  // otherwise "+k=0.99984" and "+x_0=590476.87" would run together into one parameter.
  const char* text;
  // West, east, south and north limits in degrees. Longitudes are geographic and not relative to
  // lon_0, and may pass 180 so that the range stays in one piece: with lon_0=100 the full turn is
  // written -80 to 280, and the laea case at lon_0=140 spans 60 to 220, which is 80 degrees to
  // each side.
  GridDomain domain;
};

// Domains stop short of places where a projection has no finite or unique image. Mercator sends
// the poles to infinity, so its cases end at 85 degrees. A perspective view ends at its horizon:
// for nsper with h=30000000 over the pole, acos(6371000 / 36371000) is about 80 degrees, so
// nothing south of latitude 10 is visible and the grid starts at 20. stere appears with polar,
// oblique and equatorial origins on both an ellipsoid and a sphere, and omerc is defined by alpha,
// by gamma alone and by two points; keep that spread when replacing rows.
const RoundTripCase kCases[] = {
    // Cylindrical.
    {"+proj=merc +ellps=WGS84", {-180, 180, -85, 85}},
    {"+proj=merc +lat_ts=30 +lon_0=100 +x_0=500000 +ellps=krass", {-80, 280, -85, 85}},
    {"+proj=merc +R=6371000 +k_0=0.9", {-180, 180, -85, 85}},
    {"+proj=webmerc +ellps=WGS84", {-180, 180, -85, 85}},
    {"+proj=tobmerc +R=6371000", {-180, 180, -80, 80}},
    {"+proj=eqc +ellps=WGS84", {-180, 180, -89, 89}},
    {"+proj=eqc +lat_ts=30 +lat_0=10 +R=6371000", {-180, 180, -89, 89}},
    {"+proj=cea +lat_ts=30 +ellps=WGS84", {-180, 180, -89, 89}},
    {"+proj=cea +k_0=0.8 +R=6371000", {-180, 180, -89, 89}},
    {"+proj=tcea +lat_0=20 +k_0=0.9 +R=6371000", {-80, 80, -80, 80}},
    {"+proj=cass +lat_0=10.44166666666667 +lon_0=-61.33333333333334 +ellps=clrk80", {-76, -46, -60, 80}},
    {"+proj=cass +lat_0=40 +hyperbolic +ellps=intl", {-10, 10, 10, 70}},
    {"+proj=cass +lat_0=30 +R=6371000", {-60, 60, -80, 80}},
    {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +gamma=53.13010236111111 +k=0.99984 "
     "+x_0=590476.87 +y_0=442857.65 +ellps=evrstSS",
     {105, 125, -5, 15}},
    {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +k=0.99984 +no_uoff +ellps=evrstSS",
     {105, 125, -5, 15}},
    {"+proj=omerc +lat_0=-40 +lonc=145 +gamma=-20 +no_rot +ellps=GRS80", {135, 155, -50, -30}},
    {"+proj=omerc +lat_1=45 +lat_2=55 +lon_1=-10 +lon_2=20 +lat_0=50 +ellps=GRS80", {-20, 30, 40, 60}},
    {"+proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333 +x_0=600000 +y_0=200000 +ellps=bessel",
     {5, 11, 45, 48}},
    {"+proj=somerc +lat_0=45 +R=6371000", {-20, 20, 30, 60}},
    // Conic.
    {"+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +ellps=GRS80", {-130, -60, 10, 85}},
    {"+proj=lcc +lat_1=-35 +lat_2=-20 +lat_0=-30 +lon_0=25 +x_0=1000000 +ellps=WGS84", {-10, 60, -85, 10}},
    {"+proj=lcc +lat_1=18 +lat_0=18 +lon_0=-77 +x_0=250000 +y_0=150000 +ellps=clrk66", {-90, -60, 0, 40}},
    {"+proj=lcc +lat_1=30 +lat_2=60 +R=6371000", {-90, 90, -20, 85}},
    {"+proj=lcca +lat_0=34.65 +lon_0=-5.4 +k_0=0.999625769 +ellps=clrk80ign", {-10, 0, 30, 40}},
    {"+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +ellps=GRS80", {-130, -60, 0, 80}},
    {"+proj=aea +lat_1=-20 +lat_2=-40 +R=6371000", {-60, 60, -80, 10}},
    {"+proj=leac +lat_1=30 +lon_0=10 +ellps=GRS80", {-60, 80, 35, 89}},
    {"+proj=leac +lat_1=-30 +south +R=6371000", {-60, 80, -89, -35}},
    {"+proj=eqdc +lat_1=20 +lat_2=60 +lat_0=40 +ellps=GRS80", {-60, 60, 0, 85}},
    {"+proj=eqdc +lat_1=-30 +lat_2=-30 +R=6371000", {-60, 60, -85, 0}},
    {"+proj=poly +lon_0=-54 +ellps=GRS80", {-74, -34, -30, 10}},
    {"+proj=poly +lat_0=30 +R=6371000", {-40, 40, -30, 80}},
    {"+proj=krovak +ellps=bessel", {12, 19, 47, 51.5}},
    {"+proj=krovak +czech +x_0=5000 +y_0=1000 +ellps=bessel", {12, 19, 47, 51.5}},
    // Azimuthal.
    {"+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +ellps=WGS84", {-180, 180, 30, 90}},
    {"+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=70 +x_0=6000000 +y_0=6000000 +ellps=WGS84", {-180, 180, -90, -30}},
    {"+proj=stere +lat_0=-90 +k_0=0.97 +ellps=intl", {-180, 180, -90, -30}},
    {"+proj=stere +lat_0=45 +lon_0=10 +k_0=0.9999 +ellps=GRS80", {-30, 50, 10, 80}},
    {"+proj=stere +lat_0=0 +lon_0=10 +ellps=GRS80", {-70, 90, -70, 70}},
    {"+proj=stere +lat_0=90 +R=6371000", {-180, 180, -60, 90}},
    {"+proj=stere +lat_0=-90 +lat_ts=-60 +R=6371000", {-180, 180, -90, 60}},
    {"+proj=stere +lat_0=40 +R=6371000", {-60, 60, -10, 85}},
    {"+proj=stere +R=6371000", {-80, 80, -80, 80}},
    {"+proj=ups +ellps=WGS84", {-180, 180, 60, 90}},
    {"+proj=ups +south +ellps=WGS84", {-180, 180, -90, -60}},
    {"+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80", {-40, 60, 20, 85}},
    {"+proj=laea +lat_0=90 +ellps=WGS84", {-180, 180, -60, 90}},
    {"+proj=laea +lat_0=-90 +ellps=WGS84", {-180, 180, -90, 60}},
    {"+proj=laea +ellps=WGS84", {-80, 80, -80, 80}},
    {"+proj=laea +lat_0=-30 +lon_0=140 +R=6371000", {60, 220, -85, 40}},
    {"+proj=laea +lat_0=90 +R=6371000", {-180, 180, -60, 90}},
    {"+proj=laea +R=6371000", {-80, 80, -80, 80}},
    {"+proj=ortho +lat_0=45 +lon_0=10 +R=6371000", {-40, 60, 10, 85}},
    {"+proj=ortho +lat_0=90 +alpha=30 +R=6371000", {-180, 180, 10, 89}},
    {"+proj=ortho +lat_0=55 +lon_0=5 +ellps=WGS84", {-30, 40, 25, 85}},
    // A turned grid on the ellipsoid, far from its centre: the inverse's first guess was turned twice and
    // ran off to the far side (to infinity, or to a point 80 degrees away, at 135 and 180 degrees).
    {"+proj=ortho +lat_0=45 +lon_0=10 +alpha=135 +ellps=GRS80", {-30, 50, 5, 80}},
    {"+proj=ortho +lat_0=45 +lon_0=10 +alpha=180 +k_0=0.9 +ellps=GRS80", {-30, 50, 5, 80}},
    {"+proj=ortho +lat_0=-30 +lon_0=150 +alpha=-100 +ellps=WGS84", {110, 190, -70, 10}},
    {"+proj=ortho +lat_0=-90 +ellps=WGS84", {-180, 180, -89, -10}},
    {"+proj=ortho +k_0=0.5 +alpha=-40 +ellps=WGS84", {-80, 80, -80, 80}},
    {"+proj=nsper +h=3000000 +lat_0=40 +lon_0=-100 +R=6371000", {-115, -85, 30, 50}},
    {"+proj=nsper +h=30000000 +lat_0=90 +R=6371000", {-180, 180, 20, 89}},
    {"+proj=tpers +h=5500000 +lat_0=40 +lon_0=-100 +tilt=30 +azi=20 +R=6371000", {-105, -95, 35, 45}},
    {"+proj=geos +h=35785831 +ellps=WGS84", {-60, 60, -60, 60}},
    {"+proj=geos +h=35785831 +sweep=x +lon_0=-75 +ellps=GRS80", {-135, -15, -60, 60}},
    {"+proj=geos +h=35785831 +R=6371000", {-60, 60, -60, 60}},
    {"+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 "
     "+ellps=bessel",
     {3, 8, 50, 54}},
    {"+proj=sterea +lat_0=-45 +lon_0=170 +ellps=GRS80", {150, 190, -75, -15}},
    // Oblique and other.
    {"+proj=gstmerc +lat_0=-21.11666666666667 +lon_0=55.53333333333333 +x_0=160000 +y_0=50000 +ellps=intl",
     {54, 57, -22, -20}},
    {"+proj=gstmerc +lat_0=30 +k_0=0.9996 +ellps=GRS80", {-10, 10, 0, 60}},
};

// The whole table runs as a single test, so a new projection needs only a new row with a domain
// that fits it.
TEST(ProjectionRoundTrip, GridOverValidDomain) {
  for (const RoundTripCase& c : kCases) {
    // Adds the projection string to each failure reported in this pass of the loop, including
    // those raised inside the helper, which otherwise could not be told apart by case.
    SCOPED_TRACE(c.text);
    // A fatal assertion inside a helper leaves only that helper, so the loop goes on and one bad
    // projection does not hide the results of the rows after it.
    expect_round_trip(c.text, c.domain);
  }
}

}  // namespace
}  // namespace meridra::projections::testing
