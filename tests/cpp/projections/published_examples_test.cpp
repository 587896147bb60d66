// Worked examples published with the EPSG coordinate-operation methods: each projection must reproduce
// the published grid coordinates to their last printed digit, and its inverse the geographic point.
#include "projection_harness.hpp"

namespace meridra::projections::testing {
namespace {

constexpr double kUsFoot = 0.30480060960121924;
constexpr double kClarkeLink = 0.201166195164;

double dms(double d, double m, double s) { return d < 0 ? d - m / 60 - s / 3600 : d + m / 60 + s / 3600; }

struct Example {
  std::string text;
  double lon, lat;  // degrees
  double x, y;      // in the step's units (metres unless the text says otherwise)
  double tol;       // half a unit of the last printed digit
};

TEST(PublishedExamples, GridCoordinatesAndBack) {
  const Example examples[] = {
      {"+proj=merc +lon_0=110 +k_0=0.997 +x_0=3900000 +y_0=900000 +ellps=bessel", 120, -3, 5009726.58,
       569150.82, 0.005},
      {"+proj=merc +lat_ts=42 +lon_0=51 +ellps=krass", 53, 53, 165704.29, 5171848.07, 0.005},
      {"+proj=webmerc +ellps=WGS84", dms(-100, 20, 0), dms(24, 22, 54.433), -11169055.58, 2800000.00, 0.005},
      {"+proj=eqc +ellps=WGS84", 10, 55, 1113194.91, 6097230.31, 0.005},
      {"+proj=cass +lat_0=10.44166666666667 +lon_0=-61.33333333333334 +x_0=" + std::to_string(430000 * kClarkeLink) +
           " +y_0=" + std::to_string(325000 * kClarkeLink) + " +a=6378293.645208759 +b=6356617.987679838",
       -62, 10, 66644.94 * kClarkeLink, 82536.22 * kClarkeLink, 0.005 * kClarkeLink + 1e-6},
      {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +gamma=53.13010236111111 +k=0.99984 "
       "+x_0=590476.87 +y_0=442857.65 +ellps=evrstSS",
       dms(115, 48, 19.8196), dms(5, 23, 14.1129), 679245.73, 596562.78, 0.005},
      {"+proj=lcc +lat_1=18 +lat_0=18 +lon_0=-77 +x_0=250000 +y_0=150000 +ellps=clrk66", dms(-76, 56, 37.26),
       dms(17, 55, 55.80), 255966.58, 142493.51, 0.005},
      {"+proj=lcc +lat_1=28.38333333333333 +lat_2=30.28333333333333 +lat_0=27.83333333333333 +lon_0=-99 +x_0=" +
           std::to_string(2000000 * kUsFoot) + " +ellps=clrk66",
       -96, 28.5, 2963503.91 * kUsFoot, 254759.80 * kUsFoot, 0.005 * kUsFoot + 1e-6},
      // The same, with the step converting its output to US survey feet (the false easting stays metres).
      {"+proj=lcc +lat_1=28.38333333333333 +lat_2=30.28333333333333 +lat_0=27.83333333333333 +lon_0=-99 "
       "+x_0=609601.2192024384 +ellps=clrk66 +units=us-ft",
       -96, 28.5, 2963503.91, 254759.80, 0.005},
      {"+proj=krovak +czech +ellps=bessel", dms(16, 50, 59.179), dms(50, 12, 32.442), 568991.00, 1050538.63, 0.005},
      {"+proj=krovak +ellps=bessel", dms(16, 50, 59.179), dms(50, 12, 32.442), -568991.00, -1050538.63, 0.005},
      {"+proj=col_urban +lat_0=4.680486111111112 +lon_0=-74.14659166666668 +x_0=92334.879 +y_0=109320.965 "
       "+h_0=2550 +ellps=GRS80",
       -74.25, 4.8, 80859.033, 122543.174, 0.0005},
      {"+proj=ups +ellps=WGS84", 44, 73, 3320416.75, 632668.43, 0.005},
      {"+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=70 +x_0=6000000 +y_0=6000000 +ellps=WGS84", 120, -75,
       7255380.79, 7053389.56, 0.005},
      {"+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80", 5, 50, 3962799.45, 2999718.85,
       0.005},
      {"+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 "
       "+ellps=bessel",
       6, 53, 196105.283, 557057.739, 0.0005},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.text);
    // The Colombia urban inverse is a closed form that is exact only at the origin.
    const bool exact_inverse = e.text.find("col_urban") == std::string::npos;
    expect_forward(e.text, e.lon, e.lat, e.x, e.y, e.tol, exact_inverse);
  }
}

}  // namespace
}  // namespace meridra::projections::testing
