#include "db/identification_index.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "common/numbers.hpp"
#include "crs/datum_name_key.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/identification_match.hpp"
#include "db/angles.hpp"
#include "db/crs_database_handle.hpp"
#include "engine/core/dms.hpp"

namespace meridra::db {
namespace {

using crs::CrsCandidate;
using crs::FigureKey;
using crs::ProjectedKey;

// The parameters that place a projected grid, by EPSG code: the false easting and northing (at the
// natural origin, the false origin or the projection centre) and the longitude the projection turns on.
constexpr const char* kEastings[] = {"8806", "8826", "8816"};
constexpr const char* kNorthings[] = {"8807", "8827", "8817"};
constexpr const char* kLongitudes[] = {"8802", "8822", "8812", "8833"};
constexpr const char* kStandardParallels[] = {"8832"};
constexpr const char* kPseudoMercator = "1024";
constexpr const char* kBelgianLambert = "9803";

// The whole lists the index is read from.
constexpr const char* kUnits = "SELECT code, type, conv_factor FROM unit_of_measure";
constexpr const char* kEllipsoids =
    "SELECT code, semi_major_axis, inv_flattening, semi_minor_axis, uom_code FROM ellipsoid";
constexpr const char* kMeridians = "SELECT auth_name, code, name, longitude, uom_code FROM prime_meridian";
constexpr const char* kDatums = "SELECT code, ellipsoid_code, prime_meridian_code, name FROM geodetic_datum";
constexpr const char* kDatumAliases = "SELECT code, alias FROM geodetic_datum_alias";
constexpr const char* kGeodetic = "SELECT code, datum_code, type, deprecated, name FROM geodetic_crs";
constexpr const char* kAxes = "SELECT coordinate_system_code, coordinate_system_order, orientation FROM axis";
constexpr const char* kExtents = "SELECT code, west_lon, south_lat, east_lon, north_lat FROM extent";
constexpr const char* kProjectedUsages =
    "SELECT object_code, extent_code FROM usage WHERE object_table_name='projected_crs'";
constexpr const char* kGeodeticUsages =
    "SELECT object_code, extent_code FROM usage WHERE object_table_name='geodetic_crs'";
constexpr const char* kProjected =
    "SELECT code, name, deprecated, coordinate_system_code, geodetic_crs_code, conversion_code FROM projected_crs";
constexpr const char* kConversions =
    "SELECT code, method_code, param1_code, param1_value, param1_uom_code, param2_code, param2_value, "
    "param2_uom_code, param3_code, param3_value, param3_uom_code, param4_code, param4_value, param4_uom_code, "
    "param5_code, param5_value, param5_uom_code, param6_code, param6_value, param6_uom_code, param7_code, "
    "param7_value, param7_uom_code FROM conversion_table";
constexpr const char* kStatements[] = {kUnits,      kEllipsoids,     kMeridians,       kDatums,
                                       kDatumAliases, kGeodetic,    kAxes,            kExtents,
                                       kProjectedUsages, kGeodeticUsages, kProjected, kConversions};

// Tolerances of the search: wide enough for every rounding on the way from the dataset's values to a
// text and back, far below any difference between two grids.
constexpr double kMetres = 0.01;
constexpr double kDegrees = 1e-6;

struct Unit {
  std::string type;
  double factor = 0;
};

std::optional<std::string> text_at(const SqlRow& row, std::size_t i) { return column_text(row, i); }

const crs::EpsgMethod* method_of(const std::optional<std::string>& code) {
  if (!code) return nullptr;
  const std::optional<std::int64_t> n = common::parse_int64(*code);
  if (!n || *n <= 0 || *n > 0xFFFFFFFF) return nullptr;
  return crs::epsg_method_by_code(static_cast<std::uint32_t>(*n));
}

// Codes are numbers: the shorter text is the lower code.
bool lower_code(const std::string& x, const std::string& y) {
  return x.size() != y.size() ? x.size() < y.size() : x < y;
}

// The whole lists the index is read from, each read once for the index and not kept beyond it.
class Lists {
 public:
  explicit Lists(const CrsDatabase& db) : db_(db) {}

  const SqlRows& rows(std::string_view sql) {
    engine::OpResult<SqlRows> found = db_.read_whole(sql);
    kept_.push_back(found.ok() ? std::move(found).value() : SqlRows{});
    return kept_.back();
  }

 private:
  const CrsDatabase& db_;
  std::deque<SqlRows> kept_;
};

class Builder {
 public:
  explicit Builder(const CrsDatabase& db) : lists_(db) {
    for (const SqlRow& r : lists_.rows(kUnits)) {
      if (auto code = text_at(r, 0)) units_[*code] = Unit{text_at(r, 1).value_or(""), column_number(r, 2).value_or(0)};
    }
    read_figures();
    read_axes();
    read_areas();
  }

  std::vector<IdentificationIndex::Entry> projected() {
    // Two scans joined here: a search of the conversions' key for each of the thousands of projected
    // CRSs costs several times more than reading both lists whole.
    std::map<std::string, const SqlRow*> conversions;
    const SqlRows& conversion_rows = lists_.rows(
kConversions);
    for (const SqlRow& r : conversion_rows) {
      if (auto code = text_at(r, 0)) conversions[*code] = &r;
    }
    std::vector<IdentificationIndex::Entry> out;
    for (const SqlRow& r : lists_.rows(kProjected)) {
      const std::optional<std::string> code = text_at(r, 0), base = text_at(r, 4), conversion_code = text_at(r, 5);
      if (!code || !base || !conversion_code) continue;
      auto geodetic = geodetic_.find(*base);
      auto conversion = conversions.find(*conversion_code);
      if (geodetic == geodetic_.end() || conversion == conversions.end()) continue;
      auto figure = figures_.find(geodetic->second.datum);
      if (figure == figures_.end()) continue;
      const SqlRow& c = *conversion->second;
      IdentificationIndex::Entry e;
      e.crs = CrsCandidate{*code, text_at(r, 1).value_or(""), geodetic->second.datum,
                           column_number(r, 2).value_or(0) != 0, area("projected_crs", *code),
                           first_axis(text_at(r, 3).value_or(""))};
      e.key.figure = figure->second;
      // The Pseudo-Mercator projects the sphere of the datum's semi-major axis, and its CRSs say so.
      if (text_at(c, 1) == kPseudoMercator) e.key.figure.es = 0;
      // The false origin as the operation reads it: x_0 and y_0 of the projection's PROJ parameters.
      const crs::FalseOrigin own{parameter(c, kEastings, false).value_or(0),
                                 parameter(c, kNorthings, false).value_or(0)};
      const crs::EpsgMethod* method = method_of(text_at(c, 1));
      const crs::FalseOrigin proj =
          method == nullptr ? own
                            : crs::proj_false_origin(method->name, own, parameter(c, kStandardParallels, true),
                                                     e.key.figure.a, e.key.figure.es);
      e.key.false_easting = proj.x;
      e.key.false_northing = proj.y;
      e.key.longitude = parameter(c, kLongitudes, true).value_or(0);
      // The Belgian Lambert turns its grid by moving the longitude of origin by an amount that depends
      // on the cone: this key does not know it, and the whole comparison decides.
      if (text_at(c, 1) == kBelgianLambert) e.key.longitude = std::numeric_limits<double>::quiet_NaN();
      out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
      return x.key.false_easting < y.key.false_easting;
    });
    return out;
  }

  // Every datum that has a figure and a current geographic 2D CRS, under the key of its name and of each
  // of its aliases.
  std::vector<IdentificationIndex::NamedDatum> datums() const {
    std::map<std::string, std::string> geographic;  // datum code -> lowest current geographic 2D CRS code
    for (const auto& [code, g] : geodetic_) {
      if (g.type != "geographic 2D" || g.deprecated) continue;
      auto [it, added] = geographic.emplace(g.datum, code);
      if (!added && lower_code(code, it->second)) it->second = code;
    }
    std::vector<IdentificationIndex::NamedDatum> out;
    for (const auto& [code, names] : datum_names_) {
      auto figure = figures_.find(code);
      auto crs = geographic.find(code);
      if (figure == figures_.end() || crs == geographic.end()) continue;
      std::set<std::string> keys;
      for (const std::string& name : names) keys.insert(crs::datum_name_key(name));
      for (const std::string& key : keys) {
        if (!key.empty()) out.push_back({key, crs::DatumCandidate{code, crs->second, figure->second}});
      }
    }
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
      return x.key != y.key ? x.key < y.key : lower_code(x.datum.datum_code, y.datum.datum_code);
    });
    return out;
  }

  std::vector<IdentificationIndex::Entry> geocentric() {
    std::vector<IdentificationIndex::Entry> out;
    for (const auto& [code, g] : geodetic_) {
      if (g.type != "geocentric") continue;
      auto figure = figures_.find(g.datum);
      if (figure == figures_.end()) continue;
      IdentificationIndex::Entry e;
      e.crs = CrsCandidate{code, g.name, g.datum, g.deprecated, area("geodetic_crs", code), ""};
      e.key.figure = figure->second;
      out.push_back(std::move(e));
    }
    return out;
  }

 private:
  struct Geodetic {
    std::string datum, type, name;
    bool deprecated = false;
  };

  double metres(double value, const std::optional<std::string>& unit) const {
    auto u = unit ? units_.find(*unit) : units_.end();
    return u != units_.end() && u->second.type == "length" && u->second.factor > 0 ? value * u->second.factor : value;
  }

  double degrees(double value, const std::optional<std::string>& unit) const {
    if (!unit) return value;
    if (*unit == "9110") return engine::dms_packed_to_degrees(value);
    if (*unit == "9121") return dms_seconds_packed_to_degrees(value);
    auto u = units_.find(*unit), degree = units_.find("9102");
    if (u == units_.end() || u->second.type != "angle" || degree == units_.end() || !(degree->second.factor > 0)) {
      return value;
    }
    return value * u->second.factor / degree->second.factor;
  }

  // The first of the parameters named by `codes` that the conversion row (code, method, then seven
  // parameter slots of code, value and unit) has, in metres or degrees.
  template <std::size_t N>
  std::optional<double> parameter(const SqlRow& r, const char* const (&codes)[N], bool angle) const {
    for (const char* wanted : codes) {
      for (std::size_t slot = 0; slot < 7; ++slot) {
        const std::size_t at = 2 + 3 * slot;
        if (text_at(r, at) != wanted) continue;
        const std::optional<double> value = column_number(r, at + 1);
        if (!value) return std::nullopt;
        return angle ? degrees(*value, text_at(r, at + 2)) : metres(*value, text_at(r, at + 2));
      }
    }
    return std::nullopt;
  }

  void read_figures() {
    std::map<std::string, std::pair<double, double>> ellipsoids;  // a, es
    for (const SqlRow& r :
         lists_.rows(kEllipsoids)) {
      const std::optional<std::string> code = text_at(r, 0);
      const std::optional<double> a = column_number(r, 1), rf = column_number(r, 2), b = column_number(r, 3);
      if (!code || !a) continue;
      const double am = metres(*a, text_at(r, 4));
      double es = 0;
      if (rf && *rf != 0) {
        const double f = 1 / *rf;
        es = 2 * f - f * f;
      } else if (b) {
        const double bm = metres(*b, text_at(r, 4));
        es = (am * am - bm * bm) / (am * am);
      }
      ellipsoids[*code] = {am, es};
    }
    std::map<std::string, double> meridians;
    for (const SqlRow& r : lists_.rows(kMeridians)) {
      const std::optional<std::string> code = text_at(r, 1);
      const std::optional<double> longitude = column_number(r, 3);
      if (code && longitude) meridians[*code] = degrees(*longitude, text_at(r, 4));
    }
    for (const SqlRow& r : lists_.rows(kDatums)) {
      const std::optional<std::string> code = text_at(r, 0), ellipsoid = text_at(r, 1), meridian = text_at(r, 2);
      if (!code || !ellipsoid) continue;
      auto e = ellipsoids.find(*ellipsoid);
      if (e == ellipsoids.end()) continue;
      auto m = meridian ? meridians.find(*meridian) : meridians.end();
      figures_[*code] = FigureKey{e->second.first, e->second.second, m == meridians.end() ? 0.0 : m->second};
      if (auto name = text_at(r, 3)) datum_names_[*code].push_back(*name);
    }
    for (const SqlRow& r : lists_.rows(kDatumAliases)) {
      const std::optional<std::string> code = text_at(r, 0), alias = text_at(r, 1);
      if (code && alias) datum_names_[*code].push_back(*alias);
    }
    for (const SqlRow& r : lists_.rows(kGeodetic)) {
      const std::optional<std::string> code = text_at(r, 0), datum = text_at(r, 1);
      if (code && datum) {
        geodetic_[*code] = Geodetic{*datum, text_at(r, 2).value_or(""), text_at(r, 4).value_or(""),
                                    column_number(r, 3).value_or(0) != 0};
      }
    }
  }

  void read_axes() {
    for (const SqlRow& r :
         lists_.rows(kAxes)) {
      if (column_number(r, 1) != 1.0) continue;
      if (auto cs = text_at(r, 0)) first_axes_[*cs] = text_at(r, 2).value_or("");
    }
  }

  std::string first_axis(const std::string& cs) const {
    auto found = first_axes_.find(cs);
    std::string out = found == first_axes_.end() ? "" : found->second;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }

  void read_areas() {
    std::map<std::string, double> extents;
    for (const SqlRow& r : lists_.rows(kExtents)) {
      const std::optional<double> w = column_number(r, 1), s = column_number(r, 2), e = column_number(r, 3),
                                  n = column_number(r, 4);
      if (!text_at(r, 0) || !w || !s || !e || !n) continue;
      const double width = *e >= *w ? *e - *w : *e - *w + 360.0;
      extents[*text_at(r, 0)] = width * (*n - *s);
    }
    for (const auto& [table, sql] :
         {std::pair{"projected_crs", kProjectedUsages}, std::pair{"geodetic_crs", kGeodeticUsages}}) {
      for (const SqlRow& r : lists_.rows(sql)) {
        const std::optional<std::string> object = text_at(r, 0), extent = text_at(r, 1);
        if (!object || !extent) continue;
        auto e = extents.find(*extent);
        double& best = areas_[std::string(table) + ":" + *object];
        if (e != extents.end()) best = std::max(best, e->second);
      }
    }
  }

  double area(const char* table, const std::string& code) const {
    auto found = areas_.find(std::string(table) + ":" + code);
    return found == areas_.end() ? 0.0 : found->second;
  }

  Lists lists_;
  std::map<std::string, Unit> units_;
  std::map<std::string, FigureKey> figures_;  // by datum code
  std::map<std::string, std::vector<std::string>> datum_names_;  // name and aliases, by datum code
  std::map<std::string, Geodetic> geodetic_;  // by CRS code
  std::map<std::string, std::string> first_axes_;
  std::map<std::string, double> areas_;
};

// Longitudes that differ by whole turns are the same meridian; an unknown one (NaN) meets any.
bool same_longitude(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return true;
  const double d = std::fabs(std::remainder(x - y, 360.0));
  return d < kDegrees;
}

}  // namespace

std::vector<std::string> IdentificationIndex::statements() {
  return std::vector<std::string>(std::begin(kStatements), std::end(kStatements));
}

std::shared_ptr<const IdentificationIndex> IdentificationIndex::build(const CrsDatabase& db) {
  auto index = std::make_shared<IdentificationIndex>();
  Builder builder(db);
  index->projected_ = builder.projected();
  index->geocentric_ = builder.geocentric();
  index->datums_ = builder.datums();
  return index;
}

std::vector<CrsCandidate> IdentificationIndex::projected_like(const ProjectedKey& key) const {
  std::vector<CrsCandidate> out;
  auto first = std::lower_bound(projected_.begin(), projected_.end(), key.false_easting - kMetres,
                                [](const Entry& e, double x) { return e.key.false_easting < x; });
  for (auto it = first; it != projected_.end() && it->key.false_easting <= key.false_easting + kMetres; ++it) {
    const ProjectedKey& k = it->key;
    if (std::fabs(k.false_northing - key.false_northing) <= kMetres && same_longitude(k.longitude, key.longitude) &&
        crs::figures_agree(k.figure, key.figure)) {
      out.push_back(it->crs);
    }
  }
  return out;
}

std::vector<CrsCandidate> IdentificationIndex::geocentric_like(const FigureKey& figure) const {
  std::vector<CrsCandidate> out;
  for (const Entry& e : geocentric_) {
    if (crs::figures_agree(e.key.figure, figure)) out.push_back(e.crs);
  }
  return out;
}

std::vector<crs::DatumCandidate> IdentificationIndex::datums_named(const std::string& key) const {
  std::vector<crs::DatumCandidate> out;
  auto first = std::lower_bound(datums_.begin(), datums_.end(), key,
                                [](const NamedDatum& d, const std::string& k) { return d.key < k; });
  for (auto it = first; it != datums_.end() && it->key == key; ++it) out.push_back(it->datum);
  return out;
}

}  // namespace meridra::db
