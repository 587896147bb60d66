/*
 * Maps the sphere onto twenty triangles laid out as a strip, and back. isea_setup fixes the
 * icosahedron's placement, tabulates the sine and cosine of the face-centre latitudes and decides
 * whether an inverse exists. fwd turns the point into the icosahedron's frame, takes the first
 * face that holds it and moves the flat result to that face's place in the strip. inv finds the
 * strip cell, solves the azimuth by Newton steps and rotates back to the globe. Tables count faces
 * from 0, the local `face` variables from 1.
 */
#include "projections/polyhedra/isea.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

// Layout of the triangle strip, in units of the sphere's radius.
constexpr double kRPrime = 0.9103832815095032;  // radius ratio R'
// These lengths hang together and must change together: kRPrimeTanG is kRPrime * kTanG, centre to
// vertex of the flat triangle, kCenterToBase is half of it, and kTriWidth is it times the square
// root of 3.
constexpr double kRPrime2x = 1.8207665630190064;
constexpr double kRPrimeTanG = 0.6954709414939331;
constexpr double kCenterToBase = 0.34773547074696654;
constexpr double kTriWidth = 1.204591005855254;
constexpr double kRPrime2Tan2G = 0.48367983046245766;
constexpr double kYOffsets[4] = {-0.6954709414939331, -1.3909418829878661, -1.7386773537348326, -2.434148295228766};
constexpr double kXo = 3.011477514638135;
constexpr double kYo = -0.5216032061204499;
// Reciprocals of kTriWidth and of 3 * kCenterToBase, the triangle's height, so one strip cell
// measures 1 by 1 in inv.
constexpr double kSx = 0.8301572858665043;
constexpr double kSy = 0.9585830649295104;

constexpr double kTanG = 0.7639320225002103;         // g: face centre to vertex
constexpr double kCotTheta = 1.7320508075688774;
constexpr double kCosG36 = 0.8090169943749475;        // cos 36
constexpr double kSinG36CosG = 0.46708617948135783;   // sin 36 cos g
constexpr double k120 = 2.0943951023931957;
// Half a triangle width once scaled: 0.66158 * kRPrime = 0.60230.
constexpr double kTableStep = 0.6615845382496075;
constexpr double kDblEps = 2.220446049250313e-16;

constexpr double kStandardLat = 1.0172219679233507;  // 58.28252559 degrees
constexpr double kStandardLon = 0.19634954084936207;  // 11.25 degrees

constexpr double kE = 0.9184381870105285, kF = 0.18871053078356206;
constexpr double kFaceLat[20] = {kE,  kE,  kE,  kE,  kE,  kF,  kF,  kF,  kF,  kF,
                                 -kF, -kF, -kF, -kF, -kF, -kE, -kE, -kE, -kE, -kE};
constexpr double kFaceLon[20] = {
    -2.5132741228718345, -1.2566370614359172, 0, 1.2566370614359172, 2.5132741228718345,
    -2.5132741228718345, -1.2566370614359172, 0, 1.2566370614359172, 2.5132741228718345,
    -1.8849555921538759, -0.6283185307179586, 0.6283185307179586, 1.8849555921538759, 3.141592653589793,
    -1.8849555921538759, -0.6283185307179586, 0.6283185307179586, 1.8849555921538759, 3.141592653589793};
// Row centres at 2.5, 0.5, -0.5 and -2.5 times kCenterToBase. Adding kYo gives 1, -1, -2 and -4,
// the same centres that inv builds from kYOffsets.
constexpr double kNetCentreY[4] = {0.8693386768674164, 0.17386773537348327, -0.17386773537348327, -0.8693386768674164};
// Face lookup of the inverse by cell row plus column (0-based faces).
constexpr int kFaceA[10] = {5, 15, 6, 16, 7, 17, 8, 18, 9, 19};
constexpr int kFaceB[10] = {0, 10, 1, 11, 2, 12, 3, 13, 4, 14};

// Faces 6-10 and 16-20 stand on their tips in the strip.
bool turned(int i) { return (i / 5) % 2 == 1; }

// Rounding can push a sine just past 1, where asin returns NaN, so values within 1e-15 of -1, 0
// and 1 take the exact angle.
double snap_asin(double s) {
  if (std::fabs(s) < 1e-15) return 0;
  if (std::fabs(s - 1) < 1e-15) return kHalfPi;
  if (std::fabs(s + 1) < 1e-15) return -kHalfPi;
  return std::asin(s);
}

// Finite input ends in (-pi, pi]: 3.5 becomes -2.783 and -4 becomes 2.283. The fmod comes first so
// that huge angles don't loop turn by turn.
double wrap(double lam) {
  lam = std::fmod(lam, kTwoPi);
  if (lam < 0) lam += kTwoPi;
  while (lam > kPi) lam -= kTwoPi;
  while (lam < -kPi) lam += kTwoPi;
  return lam;
}

const char* output_name(IseaOutput o) {
  static const char* const kNames[] = {"Plane", "Q2DI", "Q2DD", "Hex"};
  return kNames[static_cast<int>(o)];
}

std::string orientation_text(const std::optional<IseaOrientation>& o) {
  if (!o) return "None";
  return "Some(" +
         engine::DebugText("IseaOrientation")
             .field("lat", o->lat)
             .field("lon", o->lon)
             .field("cos_lat", o->cos_lat)
             .field("sin_lat", o->sin_lat)
             .str() +
         ")";
}

// An integer parameter; the default when absent or not an integer, kind IllegalArgValue when it is an integer that
// a 32-bit field cannot hold (it would otherwise alias a valid value).
OpResult<int> int32_param(const engine::ParamSource& params, const char* key, int fallback) {
  if (auto v = params.get_i64(key)) {
    if (*v < INT_MIN || *v > INT_MAX) return illegal_value();
    return static_cast<int>(*v);
  }
  // Reached only when get_i64 gave nothing. After trimming and one optional sign, pure digits are
  // an error, while a lone sign or mixed text takes the fallback.
  if (auto text = params.get_str(key)) {
    // Digits beyond the 64-bit range are just as far out of range.
    std::string_view t = *text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    if (!t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return illegal_value();
    }
  }
  return fallback;
}

}  // namespace

std::string Isea::fmt() const {
  return engine::DebugText("Isea")
      .field("o_lat", o_lat)
      .field("o_lon", o_lon)
      .field("o_az", o_az)
      .field("_aperture", aperture)
      .field("_resolution", resolution)
      .raw("output", output_name(output))
      .field("vertex_lat_sin", vertex_lat_sin)
      .field("vertex_lat_cos", vertex_lat_cos)
      .field("has_inverse_op", has_inverse_op)
      .raw("orientation", orientation_text(orientation))
      .field("rprime", kRPrime)
      .field("rprime2x", kRPrime2x)
      .field("rprime_tang", kRPrimeTanG)
      .field("center_to_base", kCenterToBase)
      .field("tri_width", kTriWidth)
      .field("_rprime2_tan2g", kRPrime2Tan2G)
      .field("y_offsets", std::array<double, 4>{kYOffsets[0], kYOffsets[1], kYOffsets[2], kYOffsets[3]})
      .field("xo", kXo)
      .field("yo", kYo)
      .field("sx", kSx)
      .field("sy", kSy)
      .str();
}

OpResult<Coord2> Isea::fwd(Coord2 lp) const {
  // Into the icosahedron's frame.
  double lam = lp.x, phi = lp.y;
  // Measuring from o_lon + pi flips the sign of the cosine, so sp is the sine of latitude in a
  // frame whose north pole is (o_lat, o_lon); at that point itself sp is 1.
  double lp0 = o_lon + kPi;
  double dl = lam - lp0;
  double sp = std::sin(o_lat) * std::sin(phi) - std::cos(o_lat) * std::cos(phi) * std::cos(dl);
  double phi_r = snap_asin(sp);
  double lam_r = wrap(std::atan2(std::cos(phi) * std::sin(dl),
                                 std::sin(phi) * std::cos(o_lat) + std::cos(phi) * std::sin(o_lat) * std::cos(dl)) +
                      lp0);
  lam_r = wrap(lam_r - (o_lon - o_az));
  double cp = std::cos(phi_r), spr = std::sin(phi_r);
  // The order matters on shared edges: the lowest-numbered face that accepts the point wins.
  for (int i = 0; i < 20; ++i) {
    double sc = vertex_lat_sin[i], cc = vertex_lat_cos[i];
    double dlc = lam_r - kFaceLon[i];
    double c = cc * cp * std::cos(dlc) + sc * spr;
    if (std::fabs(c) < 1e-15 || std::fabs(c + 1) < 1e-15) continue;
    double z = std::fabs(c - 1) < 1e-15 ? 0.0 : std::acos(c);
    // The limit is atan(kTanG), the angle from face centre to vertex, so a point farther away
    // cannot lie on this face.
    if (z > 0.6523631397843682) continue;
    double az = std::atan2(std::sin(dlc) * cp, cc * spr - sc * cp * std::cos(dlc));
    int face = i + 1;
    // Turned faces measure azimuth from the opposite direction. Either sign of the half turn
    // leaves az within one full turn after the next step.
    if ((face >= 6 && face <= 10) || face == 16 || face == 17) az -= kPi;
    if (face >= 18) az += kPi;
    if (az < 0) az += kTwoPi;
    // Threefold symmetry lets the formulas below cover only 0 to 120 degrees; n keeps the sectors
    // removed, so 4.0 becomes 1.9056 with n = 1. The limit sits a hair above k120 to keep an
    // azimuth rounded just over it in place.
    int n = 0;
    while (az < 0) az += k120, --n;
    while (az > 2.094395102393218) az -= k120, ++n;
    // q is the angle from the centre to the triangle's edge along az: atan(kTanG) at 0, atan(kTanG
    // / 2) at 60 degrees. The tolerance below keeps edge points from falling between two faces.
    double q = std::atan2(kTanG, std::sin(az) * kCotTheta + std::cos(az));
    if (z > q + 5e-6) continue;
    if (output != IseaOutput::Plane) return outside_domain();
    // ag is the spherical excess, hence the area, of the triangle between centre, vertex and edge
    // point. At az = 120 degrees h is 36, so ag = 120 + 36 + 36 - 180 = 12 degrees, a third of a
    // face. azp is the flat azimuth that cuts off the same area, here again 120 degrees.
    double h = std::acos(std::sin(az) * kSinG36CosG - std::cos(az) * kCosG36);
    double ag = az + 0.6283185307179586 + h - kPi;
    double azp = std::atan2(2 * ag, -kCotTheta * 2 * ag + 0.4836798304624577);
    double dp = kRPrimeTanG / (std::sin(azp) * kCotTheta + std::cos(azp));
    // Scales the radius so that z = q gives rho = dp: the spherical edge lands on the flat edge.
    double f = dp / (std::sin(q / 2) * kRPrime2x);
    double rho = f * kRPrime2x * std::sin(z / 2);
    double azpp = n * k120 + azp;
    double x = rho * std::sin(azpp), y = rho * std::cos(azpp);
    if (turned(i)) x = -x, y = -y;
    // Columns lie one triangle width apart and the lower ten faces half a width further right: i =
    // 0 gives -2.409, i = 12 gives 0.602.
    double cx = (2 * ((i % 5) - 2) * kTableStep + (i >= 10 ? kTableStep : 0)) * kRPrime;
    return Coord2{x + cx, y + kNetCentreY[i / 5]};
  }
  return outside_domain();
}

OpResult<Coord2> Isea::inv(Coord2 xy) const {
  if (!has_inverse_op || !orientation) return op_error(engine::OpErrorKind::NoInverseOp);
  double X = xy.x + kXo, Y = xy.y + kYo;
  double t = kTriWidth;
  // The strip closes on itself after five triangle widths, so points left of its slanted left edge
  // move to the right end.
  if (X < 0 || (Y < 0 && X < t / 2 && -0.8660254037844386 * X > 0.5 * Y)) X += 5 * t;
  // Skewed cell coordinates of the strip.
  double h = 0.5 * Y - 0.8660254037844386 * X;
  // This reduces to l = (X + Y / sqrt(3)) / t, and m to (X - Y / sqrt(3)) / t. Each unit cell is a
  // rhombus of two triangles; the centre of face 0 gives l = 2/3, m = 1/3.
  double l = (h / -1.7320508075688772 + 0.8660254037844386 * Y + 0.5 * X) * kSx;
  double m = -h * kSy;
  // Nudges points off cell borders so that rounding doesn't make floor pick a neighbour: l =
  // -4e-12 becomes 6e-12 and stays in column 0.
  if (l < 0 || (l < m && l < 4.99999999999)) {
    l += 1e-11;
  } else if (l > 5 || (l > m && l > 1e-11)) {
    l -= 1e-11;
  }
  if (m < 0 || (m < 5.99999999999 && m < l)) {
    m += 1e-11;
  } else if (m > 6 || (m > 1e-11 && m > l)) {
    m -= 1e-11;
  }
  // Written as a negation so that NaN is refused too.
  if (!(l >= 0 && l <= 5 && m >= 0 && m <= 6)) return outside_domain();
  int col = std::clamp(static_cast<int>(std::floor(l)), 0, 4);
  int row = std::max(static_cast<int>(std::floor(m)), 0);
  int row5 = std::min(row, 5);
  // The strip fills only the cells with row equal to column or one more, which also keeps col +
  // row5 within the ten table entries.
  if (!(row == col || col + 1 == row5)) return outside_domain();
  // The cell's diagonal parts its two triangles: l = 2/3, m = 4/3 is column 0, row 1, and 2/3 >
  // 1/3 picks kFaceB[1], face 10.
  int j = l - col > m - row5 ? kFaceB[col + row5] : kFaceA[col + row5];
  double xl = X - 0.5 * t * (j / 10 + 2 * (j % 5) + 1);
  double yl = Y - (3 * kCenterToBase + kYOffsets[std::min(j / 5, 3)]);

  // Per-face inverse: undo the equal-area azimuth adjustment by Newton steps.
  int face = j + 1;
  // delta collects whatever is added to az, so that a - delta restores the true azimuth after the
  // solution.
  double delta = (face <= 5 || (face >= 11 && face <= 15)) ? 0.0 : kPi;
  double az = std::atan2(xl, yl) + delta;
  while (az < 0) az += k120, delta += k120;
  while (az > 2.0943951023931957) az -= k120, delta -= k120;
  double e = std::cos(az), s = std::sin(az);
  // Solves a + h(a) = target, fwd's area relation with the flat azimuth known. At az = 60 degrees
  // the area term is 6, the target 150, and a = 60 with h = 90 fits. The max avoids a division by
  // zero at az = 0.
  double target = kRPrime * kRPrime * kTanG * kTanG / (2 * (e / std::max(s, kDblEps) + kCotTheta)) + 2.5132741228718345;
  double a = az;
  for (int i = 0; i < 100; ++i) {
    double hh = std::acos(std::clamp(std::cos(a) * -kCosG36 + std::sin(a) * kSinG36CosG, -1.0, 1.0));
    double sh = std::sin(hh);
    if (std::fabs(sh) < kDblEps) return outside_domain();
    double slope = (std::sin(a) * kCosG36 + std::cos(a) * kSinG36CosG) / sh - 1;
    if (std::fabs(slope) < kDblEps) return outside_domain();
    double step = -(target - hh - a) / slope;
    a += step;
    // Stops at 1e-11 degrees; after 100 rounds the last value is used without an error.
    if (std::fabs(step) <= 1.7453292519943293e-13) break;
  }
  // dp needs the flat azimuth and q the spherical one; mixing them up would break the match with
  // fwd.
  double dp = kRPrimeTanG / (e + s * kCotTheta);
  double q = std::atan2(kTanG, std::sin(a) * kCotTheta + std::cos(a));
  double f = dp / (std::sin(q / 2) * kRPrime2x);
  double sz2 = std::clamp(std::sqrt(xl * xl + yl * yl) / (f * kRPrime2x), -1.0, 1.0);
  double z = 2 * std::asin(sz2);
  double sc = vertex_lat_sin[j], cc = vertex_lat_cos[j];
  double azc = a - delta;
  double sp = std::clamp(std::cos(azc) * cc * std::sin(z) + sc * std::cos(z), -1.0, 1.0);
  double phi_r = snap_asin(sp);
  double lam_r = std::atan2(std::sin(azc) * cc * std::sin(z), std::cos(z) - sc * std::sin(phi_r)) + kFaceLon[j];

  // Back to the globe.
  const IseaOrientation& o = *orientation;
  // Within 1e-5 radians of a pole of the frame, longitude is ill-defined and set to 0.
  if (std::fabs(phi_r) >= 1.5707863267948965) lam_r = 0;
  // Zero angles mark the polar placement, whose frame already is the globe's.
  if (o.lat == 0 && o.lon == 0) return Coord2{lam_r, phi_r};
  double phi = std::asin(o.cos_lat * std::sin(phi_r) - o.sin_lat * std::cos(phi_r) * std::cos(lam_r));
  double lam = std::atan2(std::sin(lam_r) * std::cos(phi_r),
                          o.sin_lat * std::sin(phi_r) + std::cos(lam_r) * std::cos(phi_r) * o.cos_lat) -
               o.lon;
  return Coord2{lam, phi};
}

OpResult<engine::OperationSetup> isea_setup(const engine::ProjectionContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  Isea s;
  // "pole" only changes the defaults; explicit lat_0 and lon_0 still win.
  auto orient = p.get_str("orient");
  bool pole = orient && *orient == "pole";
  s.o_az = p.get_angle("azi").value_or(0.0);
  s.o_lon = p.get_angle("lon_0").value_or(pole ? 0.0 : kStandardLon);
  s.o_lat = p.get_angle("lat_0").value_or(pole ? kHalfPi : kStandardLat);
  auto mode = p.get_str("mode");
  s.output = !mode ? IseaOutput::Plane
             : *mode == "di" ? IseaOutput::Q2DI
             : *mode == "dd" ? IseaOutput::Q2DD
             : *mode == "hex" ? IseaOutput::Hex
                              : IseaOutput::Plane;
  MERIDRA_TRY(int resolution, int32_param(p, "resolution", 4));
  MERIDRA_TRY(int aperture, int32_param(p, "aperture", 3));
  s.resolution = resolution;
  s.aperture = aperture;
  for (int i = 0; i < 20; ++i) {
    s.vertex_lat_sin[i] = std::sin(kFaceLat[i]);
    s.vertex_lat_cos[i] = std::cos(kFaceLat[i]);
  }
  bool standard = std::fabs(s.o_lat - kStandardLat) < 1e-10 && std::fabs(s.o_lon - kStandardLon) < 1e-10;
  bool polar = std::fabs(s.o_lat - kHalfPi) < 1e-10 && std::fabs(s.o_lon) < 1e-10;
  // The stored rotation has no azimuth term, hence the test on o_az. orientation is filled exactly
  // when this flag is set, and inv needs both.
  s.has_inverse_op = s.output == IseaOutput::Plane && std::fabs(s.o_az) < 1e-10 && aperture == 3 &&
                     resolution == 4 && (standard || polar);
  if (s.has_inverse_op) {
    // The standard pair is pi/2 - kStandardLat and -kStandardLon.
    double lat = standard ? 0.5535743588970453 : 0.0;
    double lon = standard ? -0.19634954084936207 : 0.0;
    s.orientation = IseaOrientation{lat, lon, std::cos(lat), std::sin(lat)};
  }
  return boxed(std::move(s));
}

}  // namespace meridra::projections
