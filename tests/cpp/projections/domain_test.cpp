// Points outside a projection's domain fail with an error; no finite input point comes back as NaN
// reported as success, forward over the whole globe or inverse over a wide plane.
#include <cmath>

#include "projection_harness.hpp"

namespace meridra::projections::testing {
namespace {

// Builds a list of projection definitions and samples each one forward on a longitude-latitude
// grid and inverse on square grids of the plane, checking that a result reported as success has
// two finite coordinates. An error is an accepted answer at any point, which is how rpoly, having
// no inverse, passes the inverse half. The sweep therefore does not show that a finite result is
// accurate or that a given point ought to fail.
const char* const kTexts[] = {
    "+proj=merc +ellps=WGS84",
    "+proj=webmerc +ellps=WGS84",
    "+proj=tobmerc +R=6371000",
    "+proj=eqc +lat_ts=30 +ellps=WGS84",
    "+proj=cea +lat_ts=30 +ellps=WGS84",
    "+proj=cea +R=6371000",
    "+proj=tcea +lat_0=20 +R=6371000",
    "+proj=cass +lat_0=30 +ellps=clrk66",
    "+proj=cass +lat_0=30 +R=6371000",
    "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +gamma=53.13010236111111 +k=0.99984 +ellps=evrstSS",
    "+proj=omerc +lat_1=45 +lat_2=55 +lon_1=-10 +lon_2=20 +lat_0=50 +ellps=GRS80",
    "+proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333 +ellps=bessel",
    "+proj=labrd +lat_0=-18.9 +lon_0=44.1 +azi=18.9 +k_0=0.9995 +ellps=intl",
    "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +ellps=GRS80",
    "+proj=lcc +lat_1=30 +lat_2=60 +R=6371000",
    "+proj=lcca +lat_0=34.65 +lon_0=-5.4 +ellps=clrk80ign",
    "+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +ellps=GRS80",
    "+proj=aea +lat_1=29.5 +lat_2=45.5 +R=6371000",
    "+proj=leac +lat_1=30 +ellps=GRS80",
    "+proj=eqdc +lat_1=20 +lat_2=60 +ellps=GRS80",
    "+proj=poly +lat_0=30 +ellps=GRS80",
    "+proj=poly +lat_0=30 +R=6371000",
    "+proj=rpoly +lat_ts=30 +R=6371000",
    "+proj=krovak +ellps=bessel",
    "+proj=mod_krovak +ellps=bessel",
    "+proj=col_urban +lat_0=4.68 +h_0=2550 +ellps=GRS80",
    "+proj=stere +lat_0=90 +lat_ts=70 +ellps=WGS84",
    "+proj=stere +lat_0=45 +ellps=GRS80",
    "+proj=stere +ellps=GRS80",
    "+proj=stere +lat_0=45 +R=6371000",
    "+proj=ups +south +ellps=WGS84",
    "+proj=laea +lat_0=52 +ellps=GRS80",
    "+proj=laea +lat_0=-90 +ellps=GRS80",
    "+proj=laea +R=6371000",
    "+proj=ortho +lat_0=45 +R=6371000",
    "+proj=ortho +lat_0=45 +ellps=WGS84",
    "+proj=ortho +ellps=WGS84",
    "+proj=ortho +lat_0=90 +ellps=WGS84",
    "+proj=nsper +h=3000000 +lat_0=40 +R=6371000",
    "+proj=tpers +h=5500000 +lat_0=40 +tilt=30 +azi=20 +R=6371000",
    "+proj=geos +h=35785831 +ellps=WGS84",
    "+proj=geos +h=35785831 +sweep=x +R=6371000",
    "+proj=sterea +lat_0=52 +ellps=bessel",
    "+proj=rouss +lat_0=46.8 +ellps=clrk80ign",
    "+proj=nzmg +ellps=intl",
    "+proj=gstmerc +lat_0=-21.1 +ellps=intl",
};

// Infinity fails this check as well as NaN, so an overflowing formula is caught too.
bool finite(const engine::Coord2& c) { return std::isfinite(c.x) && std::isfinite(c.y); }

TEST(ProjectionDomain, NoNaNReportedAsSuccess) {
  for (const char* text : kTexts) {
    auto p = make(text);
    ASSERT_TRUE(p) << text;
    // Counted per definition, over all reaches and both directions. The limit is tested between
    // grid points, so a point that fails both ways can take the count from 2 to 4.
    int reported = 0;
    // The plane out to 0.7, 5 and 1000 times the semi-major axis.
    for (double reach : {0.7, 5.0, 1000.0})
    for (int i = 0; i <= 36 && reported < 3; ++i) {
      for (int j = 0; j <= 36 && reported < 3; ++j) {
        // i = 0, 18 and 36 give -pi, 0 and pi, and j likewise runs from pole to equator to pole,
        // so steps of 10 and 5 degrees land on these special lines.
        const double lam = -3.141592653589793 + 6.283185307179586 * i / 36;
        const double phi = -1.5707963267948966 + 3.141592653589793 * j / 36;
        auto f = p->fwd(lam, phi);
        // ok() has to come first, since a failed result has no point to read.
        if (f.ok() && !finite(*f)) {
          ADD_FAILURE() << text << " forward (" << lam << ", " << phi << ") = (" << f->x << ", " << f->y << ")";
          ++reported;
        }
        // With reach 5, i = 0, 18 and 36 give x = -5, 0 and 5.
        const double x = -reach + 2 * reach * i / 36;
        const double y = -reach + 2 * reach * j / 36;
        auto g = p->inv(x, y);
        if (g.ok() && !finite(*g)) {
          ADD_FAILURE() << text << " inverse (" << x << ", " << y << ") = (" << g->x << ", " << g->y << ")";
          ++reported;
        }
      }
    }
  }
}

}  // namespace
}  // namespace meridra::projections::testing
