/*
 * Makes ellipsoid records from a semi-major axis and one shape value, or from a built-in table of
 * named figures. The constructors reduce the shape to es, check the ranges, and let derive compute
 * the remaining constants; the shape as stated is then kept in a literal_* field, which
 * defining_rf prefers over the derived rf. Named figures go through the same constructors: a
 * sorted index finds the table row, and the row's position picks its result from a list built once
 * and shared by later calls.
 */
#include "engine/core/ellipsoid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "common/numbers.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::engine {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool finite_positive(double v) { return std::isfinite(v) && v > 0; }

// Row order is part of the behaviour: ellipsoid_table exposes it, and the name index and the
// cached figures both refer to rows by position. The shape text also decides which constructor a
// row goes through.
constexpr EllipsoidDef kEllipsoids[] = {
    {"MERIT", "a=6378137.0", "rf=298.257", "MERIT 1983"},
    {"SGS85", "a=6378136.0", "rf=298.257", "Soviet Geodetic System 85"},
    {"GRS80", "a=6378137.0", "rf=298.257222101", "GRS 1980(IUGG, 1980)"},
    {"IAU76", "a=6378140.0", "rf=298.257", "IAU 1976"},
    {"airy", "a=6377563.396", "rf=299.3249646", "Airy 1830"},
    {"APL4.9", "a=6378137.0", "rf=298.25", "Appl. Physics. 1965"},
    {"NWL9D", "a=6378145.0", "rf=298.25", "Naval Weapons Lab., 1965"},
    {"mod_airy", "a=6377340.189", "b=6356034.446", "Modified Airy"},
    {"andrae", "a=6377104.43", "rf=300.0", "Andrae 1876 (Den., Iclnd.)"},
    {"danish", "a=6377019.2563", "rf=300.0", "Andrae 1876 (Denmark, Iceland)"},
    {"aust_SA", "a=6378160.0", "rf=298.25", "Australian Natl & S. Amer. 1969"},
    {"GRS67", "a=6378160.0", "rf=298.2471674270", "GRS 67(IUGG 1967)"},
    {"GSK2011", "a=6378136.5", "rf=298.2564151", "GSK-2011"},
    {"bessel", "a=6377397.155", "rf=299.1528128", "Bessel 1841"},
    {"bess_nam", "a=6377483.865", "rf=299.1528128", "Bessel 1841 (Namibia)"},
    {"clrk66", "a=6378206.4", "b=6356583.8", "Clarke 1866"},
    {"clrk80", "a=6378249.145", "rf=293.4663", "Clarke 1880 mod."},
    {"clrk80ign", "a=6378249.2", "rf=293.4660212936269", "Clarke 1880 (IGN)."},
    {"CPM", "a=6375738.7", "rf=334.29", "Comm. des Poids et Mesures 1799"},
    {"delmbr", "a=6376428.", "rf=311.5", "Delambre 1810 (Belgium)"},
    {"engelis", "a=6378136.05", "rf=298.2566", "Engelis 1985"},
    {"evrst30", "a=6377276.345", "rf=300.8017", "Everest 1830"},
    {"evrst48", "a=6377304.063", "rf=300.8017", "Everest 1948"},
    {"evrst56", "a=6377301.243", "rf=300.8017", "Everest 1956"},
    {"evrst69", "a=6377295.664", "rf=300.8017", "Everest 1969"},
    {"evrstSS", "a=6377298.556", "rf=300.8017", "Everest (Sabah & Sarawak)"},
    {"fschr60", "a=6378166.", "rf=298.3", "Fischer (Mercury Datum) 1960"},
    {"fschr60m", "a=6378155.", "rf=298.3", "Modified Fischer 1960"},
    {"fschr68", "a=6378150.", "rf=298.3", "Fischer 1968"},
    {"helmert", "a=6378200.", "rf=298.3", "Helmert 1906"},
    {"hough", "a=6378270.0", "rf=297.", "Hough"},
    {"intl", "a=6378388.0", "rf=297.", "International 1924 (Hayford 1909, 1910)"},
    {"krass", "a=6378245.0", "rf=298.3", "Krassovsky, 1942"},
    {"kaula", "a=6378163.", "rf=298.24", "Kaula 1961"},
    {"lerch", "a=6378139.", "rf=298.257", "Lerch 1979"},
    {"mprts", "a=6397300.", "rf=191.", "Maupertius 1738"},
    {"new_intl", "a=6378157.5", "b=6356772.2", "New International 1967"},
    {"plessis", "a=6376523.", "b=6355863.", "Plessis 1817 (France)"},
    {"PZ90", "a=6378136.0", "rf=298.25784", "PZ-90"},
    {"SEasia", "a=6378155.0", "b=6356773.3205", "Southeast Asia"},
    {"walbeck", "a=6376896.0", "b=6355834.8467", "Walbeck"},
    {"WGS60", "a=6378165.0", "rf=298.3", "WGS 60"},
    {"WGS66", "a=6378145.0", "rf=298.25", "WGS 66"},
    {"WGS72", "a=6378135.0", "rf=298.26", "WGS 72"},
    {"WGS84", "a=6378137.0", "rf=298.257223563", "WGS 84"},
    {"sphere", "a=6370997.0", "b=6370997.0", "Normal Sphere (r=6370997)"},
};

// Every derived constant from (a, es), always through the angular eccentricity.
Ellipsoid derive(double a, double es) {
  // Expects a > 0 and 0 <= es < 1, which the callers check first; an es above 1 would make asin
  // return NaN and spread it through the record.
  Ellipsoid el;
  el.a = a;
  el.es = es;
  el.alpha = std::asin(std::sqrt(es));
  double sa = std::sin(el.alpha);
  double ca = std::cos(el.alpha);
  el.b = a * ca;
  el.ra = 1 / a;
  el.rb = 1 / el.b;
  el.e = std::sqrt(es);
  el.e2 = std::tan(el.alpha);
  el.e2s = el.e2 * el.e2;
  el.e3 = el.alpha == 0 ? 0.0 : sa / std::sqrt(2 - sa * sa);
  el.e3s = el.e3 * el.e3;
  el.one_es = 1 - es;
  el.rone_es = 1 / el.one_es;
  el.f = 1 - ca;
  el.f2 = ca == 0 ? 0.0 : 1 / ca - 1;
  // By the half-angle identity tan²(alpha/2) = (1 - cos alpha) / (1 + cos alpha), which is (a - b)
  // / (a + b), without subtracting two nearly equal axes.
  double t = std::tan(el.alpha / 2);
  el.n = t * t;
  // These guards test each rounded value, not es. With es = 1e-20 the cosine rounds to 1, so f and
  // f2 are 0 and rf and rf2 infinite, while n is about 2.5e-21 and rn stays finite.
  el.rf = el.f == 0 ? kInf : 1 / el.f;
  el.rf2 = el.f2 == 0 ? kInf : 1 / el.f2;
  el.rn = el.n == 0 ? kInf : 1 / el.n;
  return el;
}

// Gives nothing both when the prefix is absent and when the rest does not parse as a number.
std::optional<double> parse_after(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size() || text.substr(0, prefix.size()) != prefix) return std::nullopt;
  return common::parse_double(text.substr(prefix.size()));
}

}  // namespace

OpResult<Ellipsoid> Ellipsoid::from_a_es(double a, double es) {
  if (!finite_positive(a)) return illegal_value();
  // At es = 1 the semi-minor axis would shrink to nothing and 1 / (1 - es) would divide by zero,
  // so the upper bound is excluded.
  if (!std::isfinite(es) || es < 0 || es >= 1) return illegal_value();
  return derive(a, es);
}

OpResult<Ellipsoid> Ellipsoid::from_a_b(double a, double b) {
  // Only b is checked here; from_a_es refuses a bad a, and a b larger than a gives a negative es
  // that it refuses too.
  if (!finite_positive(b)) return illegal_value();
  double es = 0;
  if (a != b) {
    // For a = 6378206.4 and b = 6356583.8, f is about 0.00339008 and es about 0.00676866. Equal
    // axes skip this step and keep es at exactly 0.
    double f = (a - b) / a;
    es = 2 * f - f * f;
  }
  OpResult<Ellipsoid> el = from_a_es(a, es);
  // The record's own b stays a·cos(alpha), which may differ from the given one in its last digits;
  // the stated value is kept beside it.
  if (el.ok() && es != 0) el->literal_b = b;
  return el;
}

OpResult<Ellipsoid> Ellipsoid::from_a_f(double a, double f) {
  // Written as a negated acceptance so that NaN, for which every comparison is false, is refused
  // as well.
  if (!(f == 0 || (finite_positive(f) && f < 1))) return illegal_value();
  OpResult<Ellipsoid> el = from_a_es(a, 2 * f - f * f);
  if (el.ok() && f != 0) el->literal_f = f;
  return el;
}

OpResult<Ellipsoid> Ellipsoid::from_a_rf(double a, double rf) {
  // The flattening 1/rf lies in [0, 1): rf <= 1 is no ellipsoid, whatever 2/rf - 1/rf² comes to.
  if (!(std::isfinite(rf) && rf > 1)) return illegal_value();
  double es = 2 / rf - 1 / (rf * rf);
  // Still needed after the rf > 1 test: for the double just above 1, es rounds to exactly 1 and
  // must be refused.
  if (!std::isfinite(es) || es < 0 || es >= 1) return illegal_value();
  if (!finite_positive(a)) return illegal_value();
  Ellipsoid el = derive(a, es);
  el.literal_rf = rf;
  return el;
}

OpResult<Ellipsoid> Ellipsoid::sphere(double r) { return from_a_es(r, 0); }

double Ellipsoid::defining_rf() const noexcept {
  // The sphere comes first because its reciprocal flattening is infinite whatever else is set.
  // Otherwise a figure from a = 6378206.4 and b = 6356583.8 gives 6378206.4 / 21622.6, about
  // 294.9787.
  if (es == 0) return kInf;
  if (literal_rf) return *literal_rf;
  if (literal_f) return 1 / *literal_f;
  if (literal_b) return a / (a - *literal_b);
  return rf;
}

namespace {

// The figure of a row of the table, from the numbers its texts give.
OpResult<Ellipsoid> figure_of_row(const EllipsoidDef* def) {
  std::optional<double> a = parse_after(def->major, "a=");
  if (!a) return illegal_value();
  if (def->shape.size() < 2) return illegal_value();
  // Going through the matching constructor keeps the row's stated shape: an "rf=" row gets
  // literal_rf, a "b=" row literal_b. The "sphere" row has b equal to a, so it ends with no
  // literal.
  if (def->shape.substr(0, 3) == "rf=") {
    std::optional<double> rf = parse_after(def->shape, "rf=");
    if (!rf) return illegal_value();
    return Ellipsoid::from_a_rf(*a, *rf);
  }
  if (def->shape.substr(0, 2) == "b=") {
    std::optional<double> b = parse_after(def->shape, "b=");
    if (!b) return illegal_value();
    return Ellipsoid::from_a_b(*a, *b);
  }
  return illegal_value();
}

}  // namespace

OpResult<Ellipsoid> Ellipsoid::named(std::string_view name) {
  // The lookup comes before the cached list, so an unknown name fails without building the
  // figures.
  const EllipsoidDef* def = ellipsoid_def_by_name(name);
  if (def == nullptr) return common::Err{OpError(OpErrorKind::InvalidEllipsoid)};
  // Every text naming a figure asks for it: the rows' figures, which hang on nothing else, are made once,
  // all together, when a name is first asked for.
  static const std::vector<OpResult<Ellipsoid>> figures = [] {
    // Filled in table order, one entry per row, failures included, so that an entry's index equals
    // its row's index. Initialisation of a function-local static runs once even when several
    // threads arrive together.
    std::vector<OpResult<Ellipsoid>> all;
    all.reserve(std::size(kEllipsoids));
    for (const EllipsoidDef& row : kEllipsoids) all.push_back(figure_of_row(&row));
    return all;
  }();
  // The lookup returns a pointer into kEllipsoids, so the subtraction gives the row's index.
  return figures[static_cast<std::size_t>(def - kEllipsoids)];
}

// A field added to the struct must be added here by hand, whereas the defaulted operator== picks
// it up by itself. Literals that are not set print as None.
std::string Ellipsoid::fmt() const {
  return DebugText("Ellipsoid")
      .field("a", a).field("b", b).field("ra", ra).field("rb", rb).field("alpha", alpha).field("e", e)
      .field("es", es).field("e2", e2).field("e2s", e2s).field("e3", e3).field("e3s", e3s)
      .field("one_es", one_es).field("rone_es", rone_es).field("f", f).field("f2", f2).field("n", n)
      .field("rf", rf).field("rf2", rf2).field("rn", rn).field("literal_rf", literal_rf)
      .field("literal_b", literal_b).field("literal_f", literal_f)
      .str();
}

std::span<const EllipsoidDef> ellipsoid_table() noexcept { return kEllipsoids; }

namespace {

// The rows in the order of their names (rows of one name in table order), so that a name is found by a
// binary search: every text that names a figure looks it up, most often one near the end of the table.
constexpr auto kEllipsoidsByName = [] {
  // Row indices are stored in one byte, which holds for tables of up to 256 rows.
  std::array<std::uint8_t, std::size(kEllipsoids)> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint8_t>(i);
  std::sort(order.begin(), order.end(), [](std::uint8_t x, std::uint8_t y) {
    // std::sort does not keep equal elements in order, so the index breaks ties. Comparison is by
    // character code: capitals precede small letters, and "WGS84" sorts before "airy".
    return kEllipsoids[x].name < kEllipsoids[y].name || (kEllipsoids[x].name == kEllipsoids[y].name && x < y);
  });
  return order;
}();

}  // namespace

const EllipsoidDef* ellipsoid_def_by_name(std::string_view name) noexcept {
  const auto* at = std::lower_bound(kEllipsoidsByName.begin(), kEllipsoidsByName.end(), name,
                                    [](std::uint8_t row, std::string_view n) { return kEllipsoids[row].name < n; });
  // lower_bound only finds where the name would stand, so equality must be checked: "WGS85" lands
  // on "airy" and gives null, and a name past the last row hits end().
  if (at == kEllipsoidsByName.end() || kEllipsoids[*at].name != name) return nullptr;
  return &kEllipsoids[*at];
}

}  // namespace meridra::engine
