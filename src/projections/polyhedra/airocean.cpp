/*
 * Maps points between the sphere and a flat net by way of the planes of an icosahedron. build
 * derives, for each entry of kNet, the solid triangle, its centroid and outward normal, the net
 * triangle and the rigid motions between the two; airocean_setup adds the ellipsoid terms. fwd and
 * inv then search in the same order, take the first triangle that holds the point and apply that
 * entry's motion. The index j ties the arrays together, so they must stay in step.
 */
#include "projections/polyhedra/airocean.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "projections/projection_support.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalize(Vec3 a) {
  double n = std::sqrt(dot(a, a));
  return {a.x / n, a.y / n, a.z / n};
}

// The point lies on the inner side of all three edge planes (a NaN fails).
bool inside(Vec3 p, const Tri& t) {
  // The signs fit triangles that run clockwise seen from outside. Only the direction of p matters,
  // and for net points written as (x, y, 1) the same determinants make a flat point-in-triangle
  // test. Zero counts as inside, so a shared edge belongs to both neighbours and the earlier one
  // in kNet wins.
  return dot(p, cross(t.p2, t.p3)) <= 0 && dot(p, cross(t.p3, t.p1)) <= 0 && dot(p, cross(t.p1, t.p2)) <= 0;
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
  return r;
}

// The rigid motion carrying triangle (A, B) of the face plane with outward normal n onto the net
// triangle (a, b) in the plane z = 0, the normal becoming +z.
Mat4 face_to_net(Vec3 A, Vec3 B, Vec3 n, Vec3 a, Vec3 b) {
  // Each triple is a right-handed orthonormal frame of edge direction, normal and their cross
  // product. n must have length 1 and be perpendicular to B - A, or the result is not a rotation.
  Vec3 u1 = normalize(B - A), u3 = n, u2 = cross(u3, u1);
  Vec3 w1 = normalize(b - a), w3{0, 0, 1}, w2 = cross(w3, w1);
  // R = sum over k of w_k u_k^T.
  Vec3 u[3] = {u1, u2, u3}, w[3] = {w1, w2, w3};
  Mat4 m{};
  for (int k = 0; k < 3; ++k) {
    double wk[3] = {w[k].x, w[k].y, w[k].z}, uk[3] = {u[k].x, u[k].y, u[k].z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i * 4 + j] += wk[i] * uk[j];
  }
  for (int i = 0; i < 3; ++i) {
    double at[3] = {a.x, a.y, 0.0};
    // The translation is what still separates the rotated A from a, so A lands on a; B lands on b
    // because both edges have the same length.
    m[i * 4 + 3] = at[i] - (m[i * 4] * A.x + m[i * 4 + 1] * A.y + m[i * 4 + 2] * A.z);
  }
  m[15] = 1;
  return m;
}

// The inverse of a rigid motion: the transposed rotation and the rotated, negated translation.
Mat4 invert_rigid(const Mat4& m) {
  Mat4 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i * 4 + j] = m[j * 4 + i];
  // From q = R p + t follows p = R^T q - R^T t; entries 3, 7 and 11 of m hold t.
  for (int i = 0; i < 3; ++i) r[i * 4 + 3] = -(r[i * 4] * m[3] + r[i * 4 + 1] * m[7] + r[i * 4 + 2] * m[11]);
  r[15] = 1;
  return r;
}

constexpr Vec3 kV0{0.42015242670871, 0.07814524940278296, 0.9040825506150193};
constexpr Vec3 kV1{0.5188367303273644, 0.8354203803782358, 0.18133183755726245};
constexpr Vec3 kV2{0.9950094394362416, -0.09134779527642793, 0.040147175877166645};
constexpr Vec3 kV3{-0.4146822253203352, 0.6559624054348008, 0.6306758078914754};
constexpr Vec3 kV4{-0.5154559599440418, -0.381716898287133, 0.7672009925177475};
constexpr Vec3 kV5{0.3557814025329447, -0.8435800024661781, 0.40223422660292557};
// The midpoint of edge V7-V11 and the centroid of face V8 V7 V3, where the net cuts two faces.
constexpr Vec3 kM{-0.38796691462082733, 0.3827173765316976, -0.6531583886089725};
constexpr Vec3 kG{-0.5884910224298405, 0.5302967343924689, 0.06276480180379439};

constexpr double kH = 0.9105929973100293;  // net column width
constexpr double kNetHeight = 5.78304223331047;

struct NetFace {
  int v1, v2, v3;  // vertex numbers; 12 is M, 13 is G
  Coord2 n1, n2, n3;
};

// Corners run clockwise, as inside() and the normals in build() require, and each net corner
// belongs to the vertex at the same place in its row. Eighteen faces are whole; V7 V11 V6 is split
// in two at M and V8 V7 V3 in three at G, which makes 23.
constexpr NetFace kNet[Airocean::kFaces] = {
    {0, 1, 2, {2 * kH, 3.1543866727148018}, {2 * kH, 4.205848896953069}, {2.7317789919300877, 3.6801177848339353}},
    {0, 3, 1, {2 * kH, 3.1543866727148018}, {kH, 3.6801177848339353}, {2 * kH, 4.205848896953069}},
    {0, 4, 3, {2 * kH, 3.1543866727148018}, {kH, 2.628655560595668}, {kH, 3.6801177848339353}},
    {0, 5, 4, {2 * kH, 3.1543866727148018}, {2 * kH, 2.1029244484765344}, {kH, 2.628655560595668}},
    {0,
     2,
     5,
     {2 * kH, 3.1543866727148018},
     {2.7317789919300877, 3.6801177848339353},
     {2.7317789919300877, 2.628655560595668}},
    {2,
     1,
     6,
     {2.7317789919300877, 3.6801177848339353},
     {2 * kH, 4.205848896953069},
     {2.7317789919300877, 4.731580009072203}},
    {6, 1, 7, {2 * kH, 5.257311121191336}, {2 * kH, 4.205848896953069}, {kH, 4.731580009072203}},
    {7, 1, 3, {kH, 4.731580009072203}, {2 * kH, 4.205848896953069}, {kH, 3.6801177848339353}},
    {4, 8, 3, {kH, 2.628655560595668}, {0.0, 3.1543866727148018}, {kH, 3.6801177848339353}},
    {4, 9, 8, {kH, 2.628655560595668}, {kH, 1.5771933363574009}, {0.0, 2.1029244484765344}},
    {4, 5, 9, {kH, 2.628655560595668}, {2 * kH, 2.1029244484765344}, {kH, 1.5771933363574009}},
    {9, 5, 10, {kH, 1.5771933363574009}, {2 * kH, 2.1029244484765344}, {2 * kH, 1.0514622242382672}},
    {10, 5, 2, {2 * kH, 1.0514622242382672}, {2 * kH, 2.1029244484765344}, {2.7317789919300877, 1.5771933363574009}},
    {6, 10, 2, {2 * kH, 0.0}, {2 * kH, 1.0514622242382672}, {2.7317789919300877, 0.5257311121191336}},
    {11, 7, 8, {0.0, 5.257311121191336}, {kH, 4.731580009072203}, {0.0, 4.205848896953069}},
    {11, 8, 9, {0.0, 1.0514622242382672}, {0.0, 2.1029244484765344}, {kH, 1.5771933363574009}},
    {11, 9, 10, {kH, 0.5257311121191336}, {kH, 1.5771933363574009}, {2 * kH, 1.0514622242382672}},
    {11, 10, 6, {kH, 0.5257311121191336}, {2 * kH, 1.0514622242382672}, {2 * kH, 0.0}},
    {7, 12, 6, {kH, 4.731580009072203}, {0.45529649865501465, 4.994445565131769}, {kH, kNetHeight}},
    {11, 6, 12, {kH, 0.5257311121191336}, {2 * kH, 0.0}, {kH, 0.0}},
    {8, 7, 13, {0.0, 4.205848896953069}, {kH, 4.731580009072203}, {0.6070619982066862, 4.205848896953069}},
    {7, 3, 13, {kH, 4.731580009072203}, {kH, 3.6801177848339353}, {0.6070619982066862, 4.205848896953069}},
    {8, 13, 3, {0.0, 3.1543866727148018}, {0.3035309991033431, 3.6801177848339353}, {kH, 3.6801177848339353}},
};

// Entries 6 to 11 are the antipodes of 4, 5, 2, 1, 3 and 0, in that order. kNet refers to the
// table by position, so reordering it would break the net.
Vec3 vertex(int v) {
  static const Vec3 kVertices[14] = {kV0, kV1, kV2, kV3, kV4, kV5, -kV4, -kV5, -kV2, -kV1, -kV3, -kV0, kM, kG};
  return kVertices[v];
}

// The quarter turn of the horizontal layout and its inverse.
constexpr Mat4 kTurn = {0, -1, 0, kNetHeight, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr Mat4 kUnturn = {0, 1, 0, 0, -1, 0, 0, kNetHeight, 0, 0, 1, 0, 0, 0, 0, 1};

// The third coordinate is dropped because points of the face plane land at z = 0.
Coord2 apply_xy(const Mat4& m, Vec3 p) {
  return {m[3] + m[0] * p.x + m[1] * p.y + m[2] * p.z, m[7] + m[4] * p.x + m[5] * p.y + m[6] * p.z};
}

Airocean build(bool horizontal) {
  Airocean s;
  for (int j = 0; j < Airocean::kFaces; ++j) {
    const NetFace& f = kNet[j];
    Tri t{vertex(f.v1), vertex(f.v2), vertex(f.v3)};
    s.ico_faces[j] = t;
    s.ico_centers[j] = {(t.p1.x + t.p2.x + t.p3.x) / 3, (t.p1.y + t.p2.y + t.p3.y) / 3, (t.p1.z + t.p2.z + t.p3.z) / 3};
    // With clockwise corners this order of the factors makes the normal point away from the centre
    // of the solid.
    s.ico_normals[j] = normalize(cross(t.p3 - t.p1, t.p2 - t.p1));
    Vec3 a{f.n1.x, f.n1.y, 1}, b{f.n2.x, f.n2.y, 1}, c{f.n3.x, f.n3.y, 1};
    // One edge and the normal fix the motion; the third corner follows because the net piece is
    // congruent to the solid one.
    s.ico_air[j] = face_to_net(t.p1, t.p2, s.ico_normals[j], Vec3{a.x, a.y, 0}, Vec3{b.x, b.y, 0});
    s.air_ico[j] = invert_rigid(s.ico_air[j]);
    if (horizontal) {
      auto turn = [](Vec3 p) { return Vec3{kNetHeight - p.y, p.x, 1}; };
      a = turn(a), b = turn(b), c = turn(c);
      // The turn is applied after the motion to the net, so its inverse must come first on the way
      // back, hence the factor on the right in the next line.
      s.ico_air[j] = multiply(kTurn, s.ico_air[j]);
      s.air_ico[j] = multiply(s.air_ico[j], kUnturn);
    }
    s.air_faces[j] = Tri{a, b, c};
  }
  return s;
}

std::string vec_text(Vec3 p) { return engine::DebugText("Vec3").field("x", p.x).field("y", p.y).field("z", p.z).str(); }

std::string tri_text(const Tri& t) {
  return engine::DebugText("Tri").raw("p1", vec_text(t.p1)).raw("p2", vec_text(t.p2)).raw("p3", vec_text(t.p3)).str();
}

std::string mat_text(const Mat4& m) { return engine::DebugText("Mat4").field("m", m).str(); }

template <class T, class F>
std::string list_text(const std::array<T, Airocean::kFaces>& items, F text) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + text(items[i]);
  return out + "]";
}

}  // namespace

std::string Airocean::fmt() const {
  return engine::DebugText("Airocean")
      .raw("ico_faces", list_text(ico_faces, tri_text))
      .raw("ico_centers", list_text(ico_centers, vec_text))
      .raw("ico_normals", list_text(ico_normals, vec_text))
      .raw("air_faces", list_text(air_faces, tri_text))
      .raw("ico_air", list_text(ico_air, mat_text))
      .raw("air_ico", list_text(air_ico, mat_text))
      .field("has_ellipsoid", has_ellipsoid)
      .field("one_minus_f_squared", one_minus_f_squared)
      .field("b", b)
      .str();
}

OpResult<Coord2> Airocean::fwd(Coord2 lp) const {
  // Faces are found by geocentric latitude, whose tangent is (1 - es) times the geodetic one; inv
  // undoes this as its last step.
  double phi = has_ellipsoid ? std::atan(std::tan(lp.y) * one_minus_f_squared) : lp.y;
  Vec3 p{std::cos(phi) * std::cos(lp.x), std::cos(phi) * std::sin(lp.x), std::sin(phi)};
  for (int j = 0; j < kFaces; ++j) {
    if (!inside(p, ico_faces[j])) continue;
    Vec3 n = ico_normals[j];
    // The scaling below turns p into p * c / d, with c the distance of the plane from the centre,
    // about 0.7947. Over the middle of a whole face d = 1, so p shrinks to length 0.7947; at a
    // vertex d = c and p stays put.
    double d = dot(n, p);
    // Scale the direction onto the face plane (gnomonic).
    if (std::fabs(d) >= 1e-15) p = p - (1 - dot(n, ico_centers[j]) / d) * p;
    return apply_xy(ico_air[j], p);
  }
  return outside_domain();
}

OpResult<Coord2> Airocean::inv(Coord2 xy) const {
  // The third component 1 matches the form of air_faces, which inside() relies on.
  Vec3 q{xy.x, xy.y, 1};
  for (int j = 0; j < kFaces; ++j) {
    if (!inside(q, air_faces[j])) continue;
    const Mat4& m = air_ico[j];
    // Net points have z = 0, so the third column of the matrix is left out.
    double x = m[3] + m[0] * xy.x + m[1] * xy.y;
    double y = m[7] + m[4] * xy.x + m[5] * xy.y;
    double z = m[11] + m[8] * xy.x + m[9] * xy.y;
    double w = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that a NaN length is refused too.
    if (!(w >= 1e-15)) return op_error(engine::OpErrorKind::InvalidCoord);
    double phi = std::asin(std::clamp(z / w, -1.0, 1.0));
    double lam = std::atan2(y / w, x / w);
    if (has_ellipsoid) {
      // Geocentric back to geodetic latitude.
      double t = std::tan(std::fabs(phi));
      // b / s is the distance from the axis of the ellipse point on this geocentric ray. The
      // result g equals atan(t / b^2), the inverse of the conversion in fwd; the work is done on
      // |phi| and the sign put back afterwards.
      double s = std::sqrt(b * b + t * t);
      if (std::fabs(s) >= 1e-15) {
        double r = b / s;
        double u = 1 - r * r;
        if (u >= 0) {
          double g = std::atan(std::sqrt(u) / (b * r));
          phi = phi < 0 ? -g : g;
        }
      }
    }
    return Coord2{lam, phi};
  }
  return outside_domain();
}

engine::OperationSetup airocean_setup(const engine::ProjectionContext& ctx) {
  auto orient = ctx.params.get_str("orient");
  Airocean s = build(orient && *orient == "horizontal");
  double es = ctx.ellipsoid.es;
  s.has_ellipsoid = es != 0;
  s.b = es == 0 ? 1.0 : std::sqrt(1 - es);
  // Equals 1 - es, the factor between the two latitude tangents.
  s.one_minus_f_squared = s.b * s.b;
  return boxed(std::move(s));
}

}  // namespace meridra::projections
