/*
 * Projects a world map in separate zones, each with its own sinusoidal or Mollweide piece, shifted
 * so that neighbouring zones touch. Four of the setup functions pair a static layout (inverse
 * windows and a zone chooser) with a list of lobe specs, and build() turns the pair into an
 * Interrupted state; goode_setup instead finds its own joint latitude and fills a Goode state. The
 * forward asks the chooser for one lobe, while the inverse tries the lobes in turn until an answer
 * lies in its own window. Windows, chooser results, specs and join indices must therefore all
 * share one zone order.
 */
#include "projections/interrupted.hpp"

#include <cmath>
#include <limits>

#include "projections/monotone_root.hpp"
#include "projections/projection_support.hpp"
#include "projections/registry.hpp"

namespace meridra::projections {

using engine::Coord2;
using engine::OpResult;

namespace {

// Radians. Widens the inverse windows so that rounding cannot push a border point out of every
// lobe, and sets how far from the equator the Mollweide joins are sampled.
constexpr double kEps = 1e-10;
// Where the homolosine's lobes switch from sinusoidal to Mollweide (40 44' 11.8").
constexpr double kPhiB = 0.7109879899933945;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Mollweide's |y| limit, sqrt 2, with slack.
constexpr double kMollMaxY = 1.414213572373095;

constexpr double deg(double d) { return d * engine::kDegToRad; }

common::Err<engine::OpError> other_error() { return op_error(engine::OpErrorKind::Other); }

// A unit-sphere piece with central meridian 0, built by the registry with an empty parameter source.
OpResult<engine::CoordOperationPtr> piece(const char* keyword) {
  // With radius 1 the sinusoidal equator has x equal to the longitude in radians, which lets
  // homolosine() use central meridians directly as map offsets.
  auto sphere = engine::Ellipsoid::sphere(1);
  if (!sphere) return other_error();
  EmptyParams none;
  engine::ProjectionContext ctx{*sphere, none, 0.0, 1.0};
  auto setup = projection_by_name(keyword, ctx);
  if (!setup) return other_error();
  return std::move(setup->operation);
}

OpResult<double> piece_y(const engine::CoordOperation& op, double lam, double phi) {
  auto r = op.fwd(Coord2{lam, phi});
  if (!r) return other_error();
  return r->y;
}

OpResult<double> piece_x(const engine::CoordOperation& op, double lam, double phi) {
  auto r = op.fwd(Coord2{lam, phi});
  if (!r) return other_error();
  return r->x;
}

// Latitude windows of the homolosine's bands: northern Mollweide, northern and southern sinusoidal,
// southern Mollweide.
constexpr double kNorthMollLat[2] = {kPhiB - kEps, kHalfPi + kEps};
// Overlaps the northern Mollweide band by two eps at kPhiB and the southern sinusoidal band by two
// eps at the equator, so a border latitude is accepted from either side.
constexpr double kNorthSinuLat[2] = {-kEps, kPhiB + kEps};
constexpr double kSouthSinuLat[2] = {-kPhiB - kEps, kEps};
constexpr double kSouthMollLat[2] = {-kHalfPi - kEps, -kPhiB + kEps};

LobeWindow window(const double (&lat)[2], double lon_lo, double lon_hi) {
  return {lat[0], lat[1], lon_lo, lon_hi};
}

// Longitude windows of a zone between two interruption meridians (degrees), widened by eps.
double west(double d) { return d <= -180 ? -kPi - kEps : deg(d) - kEps; }
// The outer edges use kPi itself. At an inner cut, east(-40) and west(-40) overlap by 2e-10
// radians, so a point on the cut fits both neighbours and the lower lobe index wins in the
// inverse.
double east(double d) { return d >= 180 ? kPi + kEps : deg(d) + kEps; }

// Zones 0-1 are northern Mollweide, 2-3 northern sinusoidal, 4-7 southern sinusoidal and 8-11
// southern Mollweide. A cut meridian belongs to the zone west of it and the equator to the north.
// For example, longitude -30 and latitude -50 degrees give south = 1 and lie below -kPhiB, hence
// zone 9, the Mollweide lobe about -60.
int igh_zone(double lam, double phi) {
  if (phi >= kPhiB) return lam <= deg(-40) ? 0 : 1;
  if (phi >= 0) return lam <= deg(-40) ? 2 : 3;
  int south = lam <= deg(-100) ? 0 : lam <= deg(-20) ? 1 : lam <= deg(80) ? 2 : 3;
  return (phi >= -kPhiB ? 4 : 8) + south;
}

// Three zones per band, starting at 0, 3, 6 and 9. The first cut goes to its western zone but the
// second, tested with a strict less-than, to its eastern one: longitude 60 at latitude 10 gives
// north = 2 and zone 5.
int igh_o_zone(double lam, double phi) {
  if (phi >= 0) {
    int north = lam <= deg(-90) ? 0 : lam < deg(60) ? 1 : 2;
    return (phi >= kPhiB ? 0 : 3) + north;
  }
  int south = lam <= deg(-60) ? 0 : lam < deg(90) ? 1 : 2;
  return (phi >= -kPhiB ? 6 : 9) + south;
}

// No split at kPhiB, since every lobe is Mollweide: zones 0-1 are northern and 2-5 southern.
// Longitude 100 at latitude -10 gives 2 + 3 = 5.
int imoll_zone(double lam, double phi) {
  if (phi >= 0) return lam <= deg(-40) ? 0 : 1;
  return 2 + (lam <= deg(-100) ? 0 : lam <= deg(-20) ? 1 : lam <= deg(80) ? 2 : 3);
}

int imoll_o_zone(double lam, double phi) {
  if (phi >= 0) return lam <= deg(-90) ? 0 : lam < deg(60) ? 1 : 2;
  return 3 + (lam <= deg(-60) ? 0 : lam < deg(90) ? 1 : 2);
}

// Window k judges the answers of lobe k, so the order here must follow igh_zone. An Interrupted
// state keeps only a pointer to its layout, which therefore has to outlive every operation built
// from it.
const LobeLayout kIgh{
    "Igh",
    {window(kNorthMollLat, west(-180), east(-40)), window(kNorthMollLat, west(-40), east(180)),
     window(kNorthSinuLat, west(-180), east(-40)), window(kNorthSinuLat, west(-40), east(180)),
     window(kSouthSinuLat, west(-180), east(-100)), window(kSouthSinuLat, west(-100), east(-20)),
     window(kSouthSinuLat, west(-20), east(80)), window(kSouthSinuLat, west(80), east(180)),
     window(kSouthMollLat, west(-180), east(-100)), window(kSouthMollLat, west(-100), east(-20)),
     window(kSouthMollLat, west(-20), east(80)), window(kSouthMollLat, west(80), east(180))},
    igh_zone,
    kInf};

const LobeLayout kIghO{
    "IghO",
    {window(kNorthMollLat, west(-180), east(-90)), window(kNorthMollLat, west(-90), east(60)),
     window(kNorthMollLat, west(60), east(180)), window(kNorthSinuLat, west(-180), east(-90)),
     window(kNorthSinuLat, west(-90), east(60)), window(kNorthSinuLat, west(60), east(180)),
     window(kSouthSinuLat, west(-180), east(-60)), window(kSouthSinuLat, west(-60), east(90)),
     window(kSouthSinuLat, west(90), east(180)), window(kSouthMollLat, west(-180), east(-60)),
     window(kSouthMollLat, west(-60), east(90)), window(kSouthMollLat, west(90), east(180))},
    igh_o_zone,
    kInf};

// The interrupted Mollweide's latitude windows have no polar bound.
constexpr double kNorthLat[2] = {-kEps, kInf};
constexpr double kSouthLat[2] = {-kInf, kEps};

// The |y| limit can be applied straight to map coordinates because these lobes all have y0 = 0.
const LobeLayout kImoll{
    "Imoll",
    {window(kNorthLat, west(-180), east(-40)), window(kNorthLat, west(-40), east(180)),
     window(kSouthLat, west(-180), east(-100)), window(kSouthLat, west(-100), east(-20)),
     window(kSouthLat, west(-20), east(80)), window(kSouthLat, west(80), east(180))},
    imoll_zone,
    kMollMaxY};

const LobeLayout kImollO{
    "ImollO",
    {window(kNorthLat, west(-180), east(-90)), window(kNorthLat, west(-90), east(60)),
     window(kNorthLat, west(60), east(180)), window(kSouthLat, west(-180), east(-60)),
     window(kSouthLat, west(-60), east(90)), window(kSouthLat, west(90), east(180))},
    imoll_o_zone,
    kMollMaxY};

// A y0_sign of 1 marks a northern Mollweide lobe of the homolosine, -1 a southern one, and 0 a
// lobe that keeps its equator at y = 0.
struct LobeSpec {
  const char* keyword;
  double lam0_deg;
  double y0_sign;  // times dy
};

// The position in specs becomes the lobe index, and x0 needs an entry for each spec. Every lobe
// gets an operation of its own even where keywords repeat; the first failure ends the build.
OpResult<engine::OperationSetup> build(const LobeLayout& layout, const std::vector<LobeSpec>& specs,
                                       const std::vector<double>& x0, double dy) {
  Interrupted state{&layout, {}};
  state.lobes.reserve(specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    MERIDRA_TRY(engine::CoordOperationPtr op, piece(specs[i].keyword));
    state.lobes.push_back(Lobe{std::move(op), deg(specs[i].lam0_deg), x0[i], specs[i].y0_sign * dy});
  }
  return boxed(std::move(state));
}

// The homolosine: the Mollweide lobes are moved by dy so that they meet the sinusoidal ones at phi_b.
OpResult<engine::OperationSetup> homolosine(const LobeLayout& layout, const std::vector<LobeSpec>& specs,
                                            bool mollweide_first) {
  MERIDRA_TRY(engine::CoordOperationPtr sinu, piece("sinu"));
  MERIDRA_TRY(engine::CoordOperationPtr moll, piece("moll"));
  double ys, ym;
  // Either order yields the same ys and ym; it only decides which call is made first and so which
  // failure ends the setup.
  if (mollweide_first) {
    MERIDRA_TRY(double m, piece_y(*moll, 0, kPhiB));
    MERIDRA_TRY(double s, piece_y(*sinu, 0, kPhiB));
    ys = s, ym = m;
  } else {
    MERIDRA_TRY(double s, piece_y(*sinu, 0, kPhiB));
    MERIDRA_TRY(double m, piece_y(*moll, 0, kPhiB));
    ys = s, ym = m;
  }
  std::vector<double> x0;
  // On the equator the lobes then join without gaps: at the cut -40, the lobe about -100 gives 60
  // - 100 and the lobe about 30 gives -70 + 30, both -40 degrees.
  for (const LobeSpec& s : specs) x0.push_back(deg(s.lam0_deg));
  // The shift is negative, about 0.7110 - 0.7638 = -0.0528, so a y0_sign of 1 lowers the northern
  // Mollweide lobes and -1 raises the southern ones.
  return build(layout, specs, x0, ys - ym);
}

// One join of the interrupted Mollweide: zone k continues zone r at meridian lam_m (degrees); a southern
// zone k meets its northern neighbour r on the equator from below.
struct Join {
  int k, r;
  double lam_m_deg;
  bool southern;
};

OpResult<engine::OperationSetup> mollweide_lobes(const LobeLayout& layout, const std::vector<LobeSpec>& specs,
                                                 const std::vector<Join>& joins) {
  MERIDRA_TRY(engine::CoordOperationPtr moll, piece("moll"));
  std::vector<double> x0(specs.size());
  x0[0] = deg(specs[0].lam0_deg);
  // Each join reads x0[j.r], so zone r must be lobe 0, the anchor, or have been placed by an
  // earlier join.
  for (const Join& j : joins) {
    double lam_m = deg(j.lam_m_deg);
    double lam0_r = deg(specs[j.r].lam0_deg), lam0_k = deg(specs[j.k].lam0_deg);
    double phi_k = j.southern ? -kEps : kEps;
    MERIDRA_TRY(double xr, piece_x(*moll, lam_m - lam0_r, kEps));
    MERIDRA_TRY(double xk, piece_x(*moll, lam_m - lam0_k, phi_k));
    // Solves xr + x0[r] = xk + x0[k] for x0[k]. For imoll's join at -40, xr = 0.9428, x0[0] =
    // -1.7453 and xk = -1.0999 give x0[1] = 0.2974, not the 0.5236 of its central meridian,
    // because Mollweide's equator is shorter than the sinusoidal one.
    x0[j.k] = ((xr + x0[j.r]) - (xk + lam0_k)) + lam0_k;
  }
  return build(layout, specs, x0, 0);
}

}  // namespace

// The index needs no bounds check: the choosers return at most 11 for the twelve-lobe layouts and
// 5 for the six-lobe ones. A new layout must keep to that.
OpResult<Coord2> Interrupted::fwd(Coord2 lp) const {
  const Lobe& lobe = lobes[layout->zone_of(lp.x, lp.y)];
  MERIDRA_TRY(Coord2 xy, lobe.op->fwd(Coord2{lp.x - lobe.lam0, lp.y}));
  return Coord2{xy.x + lobe.x0, xy.y + lobe.y0};
}

// A lobe's formula also answers for points that belong to its neighbours, so an answer counts only
// inside the lobe's window. A point in the gap between lobes fits no window and is outside the
// domain.
OpResult<Coord2> Interrupted::inv(Coord2 xy) const {
  if (std::fabs(xy.y) > layout->max_abs_y) return outside_domain();
  for (std::size_t k = 0; k < lobes.size(); ++k) {
    const Lobe& lobe = lobes[k];
    auto r = lobe.op->inv(Coord2{xy.x - lobe.x0, xy.y - lobe.y0});
    // A piece that cannot invert the point rules out only its own lobe; a later one may still
    // accept it.
    if (!r) continue;
    double lam = r->x + lobe.lam0, phi = r->y;
    const LobeWindow& w = layout->windows[k];
    if (phi >= w.lat_min && phi <= w.lat_max && lam >= w.lon_min && lam <= w.lon_max) return Coord2{lam, phi};
  }
  return outside_domain();
}

std::string Goode::fmt() const {
  return engine::DebugText("Goode")
      .raw("sinu", sinu->fmt())
      .raw("moll", moll->fmt())
      .field("phi_joint", phi_joint)
      .field("shift", shift)
      .str();
}

// The joint latitude itself goes to the sinusoidal. The shift is negative, so adding it in the
// north and subtracting it in the south both move the Mollweide part toward the equator.
OpResult<Coord2> Goode::fwd(Coord2 lp) const {
  if (std::fabs(lp.y) <= phi_joint) return sinu->fwd(lp);
  MERIDRA_TRY(Coord2 xy, moll->fwd(lp));
  return Coord2{xy.x, lp.y >= 0 ? xy.y + shift : xy.y - shift};
}

OpResult<Coord2> Goode::inv(Coord2 xy) const {
  // On the unit sphere the sinusoidal y is the latitude, so the joint latitude bounds y too.
  if (std::fabs(xy.y) <= phi_joint) return sinu->inv(xy);
  // The shift never carries a Mollweide point across the equator, so the sign of the map y still
  // tells the hemisphere whose shift has to be undone.
  return moll->inv(Coord2{xy.x, xy.y >= 0 ? xy.y - shift : xy.y + shift});
}

// Specs follow the window order of kIgh. A Mollweide lobe must share its central meridian with the
// sinusoidal lobe it continues, as lobes 9 and 5 do at -60, or the two would part at kPhiB.
OpResult<engine::OperationSetup> igh_setup(const engine::ProjectionContext&) {
  return homolosine(kIgh,
                    {{"moll", -100, 1}, {"moll", 30, 1}, {"sinu", -100, 0}, {"sinu", 30, 0},
                     {"sinu", -160, 0}, {"sinu", -60, 0}, {"sinu", 20, 0}, {"sinu", 140, 0},
                     {"moll", -160, -1}, {"moll", -60, -1}, {"moll", 20, -1}, {"moll", 140, -1}},
                    false);
}

OpResult<engine::OperationSetup> igh_o_setup(const engine::ProjectionContext&) {
  return homolosine(kIghO,
                    {{"moll", -140, 1}, {"moll", -10, 1}, {"moll", 130, 1}, {"sinu", -140, 0},
                     {"sinu", -10, 0}, {"sinu", 130, 0}, {"sinu", -110, 0}, {"sinu", 20, 0},
                     {"sinu", 150, 0}, {"moll", -110, -1}, {"moll", 20, -1}, {"moll", 150, -1}},
                    true);
}

OpResult<engine::OperationSetup> goode_setup(const engine::ProjectionContext&) {
  MERIDRA_TRY(engine::CoordOperationPtr sinu, piece("sinu"));
  MERIDRA_TRY(engine::CoordOperationPtr moll, piece("moll"));
  // The two halves join where their parallels have one length (about 40 44' 12"): the sinusoidal parallel
  // is the longer at the equator and the shorter at 60 degrees, and their difference falls monotonically
  // in between. Both being equal-area, the scale along the meridian agrees there as well, so shifting the
  // Mollweide part to meet the sinusoidal y leaves neither a step nor a kink at the joint.
  bool failed = false;
  // Mollweide minus sinusoidal x, rising from about -0.10 at the equator to 0.08 at 60 degrees.
  // One longitude is enough because both x values are proportional to it. The callback cannot
  // return an error, so a failure sets a flag that stays set and makes every later value 0.
  auto longer_sinusoidal = [&](double phi) {
    auto xs = piece_x(*sinu, 1, phi);
    auto xm = piece_x(*moll, 1, phi);
    if (!xs || !xm) failed = true;
    return ValueSlope{failed ? 0.0 : *xm - *xs, std::nan("")};
  };
  double phi_joint = monotone_root(longer_sinusoidal, 0.0, kPi / 3, kPi / 6);
  // Must come before phi_joint is used, since after a failure the root means nothing.
  if (failed) return other_error();
  MERIDRA_TRY(double ys, piece_y(*sinu, 0, phi_joint));
  MERIDRA_TRY(double ym, piece_y(*moll, 0, phi_joint));
  // The y values are taken beforehand because this line moves both operations away.
  return boxed(Goode{std::move(sinu), std::move(moll), phi_joint, ys - ym});
}

// Lobe 1 is joined to lobe 0 at the northern cut; southern lobes 2 and 3 then hang from lobe 0,
// and 4 and 5 from lobe 1. Each join meridian has to lie in both zones it links.
OpResult<engine::OperationSetup> imoll_setup(const engine::ProjectionContext&) {
  return mollweide_lobes(
      kImoll,
      {{"moll", -100, 0}, {"moll", 30, 0}, {"moll", -160, 0}, {"moll", -60, 0}, {"moll", 20, 0}, {"moll", 140, 0}},
      {{1, 0, -40, false}, {2, 0, -160, true}, {3, 0, -100, true}, {4, 1, -20, true}, {5, 1, 80, true}});
}

// The northern lobes form a chain, 1 from 0 and 2 from 1, so their joins must precede that of lobe
// 5, which hangs from lobe 2.
OpResult<engine::OperationSetup> imoll_o_setup(const engine::ProjectionContext&) {
  return mollweide_lobes(
      kImollO,
      {{"moll", -140, 0}, {"moll", -10, 0}, {"moll", 130, 0}, {"moll", -110, 0}, {"moll", 20, 0}, {"moll", 150, 0}},
      {{1, 0, -90, false}, {2, 1, 60, false}, {3, 0, -180, true}, {4, 1, -60, true}, {5, 2, 90, true}});
}

}  // namespace meridra::projections
