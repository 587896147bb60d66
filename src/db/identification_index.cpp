#include "db/identification_index.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "common/ascii_case.hpp"
#include "crs/datum_name_key.hpp"
#include "crs/identification_match.hpp"
#include "db/crs_database_handle.hpp"
#include "db/crs_lookups.hpp"
#include "db/identification_rows.hpp"
#include "db/row_texts.hpp"

namespace meridra::db {
namespace {

using crs::CrsCandidate;
using crs::FigureKey;
using crs::ProjectedKey;

// The whole lists the index may read.
constexpr const char* kUnits = "SELECT code, type, conv_factor FROM unit_of_measure";
constexpr const char* kEllipsoids =
    "SELECT code, semi_major_axis, inv_flattening, semi_minor_axis, uom_code FROM ellipsoid";
constexpr const char* kMeridians = "SELECT auth_name, code, name, longitude, uom_code FROM prime_meridian";
constexpr const char* kDatums = "SELECT code, ellipsoid_code, prime_meridian_code, name FROM geodetic_datum";
constexpr const char* kDatumAliases = "SELECT code, alias FROM geodetic_datum_alias";
constexpr const char* kGeodetic = "SELECT code, datum_code FROM geodetic_crs";
constexpr const char* kGeocentric =
    "SELECT code, datum_code, deprecated, name FROM geodetic_crs WHERE type='geocentric'";
constexpr const char* kVerticalNames = "SELECT code, name, deprecated FROM vertical_crs WHERE auth_name = 'EPSG'";
constexpr const char* kCompoundNames = "SELECT code, name, deprecated FROM compound_crs WHERE auth_name = 'EPSG'";
constexpr const char* kGeographic =
    "SELECT code, datum_code, deprecated, name, type, coordinate_system_code FROM geodetic_crs "
    "WHERE type IN ('geographic 2D', 'geographic 3D')";
constexpr const char* kProjected = "SELECT code, geodetic_crs_code, conversion_code FROM projected_crs";
constexpr const char* kPseudoMercators = "SELECT code FROM conversion_table WHERE method_code=1024";

std::string conversions_sql() { return "SELECT " + std::string(kConversionColumns) + " FROM conversion_table"; }

// Tolerances of the search: wide enough for every rounding on the way from the dataset's values to a
// text and back, far below any difference between two grids.
constexpr double kMetres = 0.01;
constexpr double kDegrees = 1e-6;

// One conversion read through its key costs about a fifth of what reading every conversion costs per
// row: past this many, the whole list is read instead.
constexpr std::size_t kConversionSeeks = 400;

// Codes are numbers: the shorter text is the lower code.
bool lower_code(const std::string& x, const std::string& y) {
  return x.size() != y.size() ? x.size() < y.size() : x < y;
}

// Longitudes that differ by whole turns are the same meridian; an unknown one (NaN) meets any.
bool same_longitude(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return true;
  const double d = std::fabs(std::remainder(x - y, 360.0));
  return d < kDegrees;
}

SqlRows whole_list(const CrsDatabase& db, const std::string& sql) {
  engine::OpResult<SqlRows> rows = db.read_whole(sql);
  return rows.ok() ? std::move(rows).value() : SqlRows{};
}

struct NamedDatum {
  std::string key;  // of the datum's name or an alias
  std::string datum_code;
};

struct ProjectedEntry {
  std::string code, datum, conversion;
  FigureKey figure;  // of its datum
  bool conversion_read = false;
  std::optional<ProjectedKey> key;  // once its conversion is read; none when the image has no such conversion
};

struct GeocentricEntry {
  CrsCandidate crs;  // its area read when it is first a candidate
  FigureKey figure;
};

struct GeographicEntry {
  CrsCandidate crs;  // its area and first axis read when it is first a candidate
  FigureKey figure;
  bool three_d = false;
  std::string cs_code;
};

}  // namespace

struct IdentificationIndex::Parts {
  // Units, and the figure of every datum whose ellipsoid the image has, with the datums' names.
  bool figures_read = false;
  UnitTable units;
  std::unordered_map<std::string, FigureKey> figures;  // by datum code
  std::map<std::string, std::vector<std::string>> datum_names;  // name and aliases, by datum code

  bool names_read = false;
  std::vector<NamedDatum> names;  // in key order, then datum code order
  std::unordered_map<std::string, std::optional<std::string>> geographic;  // by datum code, as found so far

  bool projected_read = false;
  std::vector<ProjectedEntry> projected;
  bool pseudo_mercators_read = false;
  std::unordered_set<std::string> pseudo_mercators;  // conversion codes
  std::unordered_map<std::string, std::optional<PlacingParameters>> conversions;  // as read so far
  bool conversions_all_read = false;
  std::size_t conversions_sought = 0;
  std::unordered_map<std::string, CrsCandidate> projected_candidates;  // by code, as read so far

  bool geocentric_read = false;
  std::vector<GeocentricEntry> geocentric;
  std::unordered_set<std::string> geocentric_areas_read;

  // The vertical and compound CRSs by their names lowered (A-Z), read when first asked.
  std::optional<std::multimap<std::string, CrsCandidate>> vertical_names, compound_names;

  bool geographic_read = false;
  std::vector<GeographicEntry> geographic_crss;
  std::unordered_set<std::string> geographic_details_read;

  void read_figures(const CrsDatabase& db);
  void read_names(const CrsDatabase& db);
  void read_projected(const CrsDatabase& db);
  void read_pseudo_mercators(const CrsDatabase& db);
  void read_conversions(const CrsDatabase& db, const std::vector<ProjectedEntry*>& entries);
  void read_geocentric(const CrsDatabase& db);
  void read_geographic(const CrsDatabase& db);
  std::optional<std::string> geographic_code(const CrsDatabase& db, const std::string& datum);
  double area(const CrsDatabase& db, std::string_view table, const std::string& code) const;
  std::string first_axis(const CrsDatabase& db, const std::string& cs_code) const;
  CrsCandidate projected_candidate(const CrsDatabase& db, const ProjectedEntry& entry);
};

void IdentificationIndex::Parts::read_figures(const CrsDatabase& db) {
  if (figures_read) return;
  figures_read = true;
  for (const SqlRow& r : whole_list(db, kUnits)) units.add(r);
  std::map<std::string, std::pair<double, double>> ellipsoids;  // a, es
  for (const SqlRow& r : whole_list(db, kEllipsoids)) {
    const std::optional<std::string> code = column_text(r, 0);
    const std::optional<double> a = column_number(r, 1), rf = column_number(r, 2), b = column_number(r, 3);
    if (!code || !a) continue;
    const double am = units.metres(*a, column_text(r, 4));
    double es = 0;
    if (rf && *rf != 0) {
      const double f = 1 / *rf;
      es = 2 * f - f * f;
    } else if (b) {
      const double bm = units.metres(*b, column_text(r, 4));
      es = (am * am - bm * bm) / (am * am);
    }
    ellipsoids[*code] = {am, es};
  }
  std::map<std::string, double> meridians;
  for (const SqlRow& r : whole_list(db, kMeridians)) {
    const std::optional<std::string> code = column_text(r, 1);
    const std::optional<double> longitude = column_number(r, 3);
    if (code && longitude) meridians[*code] = units.degrees(*longitude, column_text(r, 4));
  }
  for (const SqlRow& r : whole_list(db, kDatums)) {
    const std::optional<std::string> code = column_text(r, 0), ellipsoid = column_text(r, 1),
                                     meridian = column_text(r, 2);
    if (!code || !ellipsoid) continue;
    auto e = ellipsoids.find(*ellipsoid);
    if (e == ellipsoids.end()) continue;
    auto m = meridian ? meridians.find(*meridian) : meridians.end();
    figures[*code] = FigureKey{e->second.first, e->second.second, m == meridians.end() ? 0.0 : m->second};
    if (auto name = column_text(r, 3)) datum_names[*code].push_back(*name);
  }
}

void IdentificationIndex::Parts::read_names(const CrsDatabase& db) {
  if (names_read) return;
  names_read = true;
  read_figures(db);
  std::map<std::string, std::vector<std::string>> all = datum_names;
  for (const SqlRow& r : whole_list(db, kDatumAliases)) {
    const std::optional<std::string> code = column_text(r, 0), alias = column_text(r, 1);
    if (code && alias) all[*code].push_back(*alias);
  }
  for (const auto& [code, texts] : all) {
    if (!figures.count(code)) continue;
    std::set<std::string> keys;
    for (const std::string& text : texts) keys.insert(crs::datum_name_key(text));
    for (const std::string& key : keys) {
      if (!key.empty()) names.push_back({key, code});
    }
  }
  std::sort(names.begin(), names.end(), [](const NamedDatum& x, const NamedDatum& y) {
    return x.key != y.key ? x.key < y.key : lower_code(x.datum_code, y.datum_code);
  });
}

std::optional<std::string> IdentificationIndex::Parts::geographic_code(const CrsDatabase& db,
                                                                       const std::string& datum) {
  if (auto found = geographic.find(datum); found != geographic.end()) return found->second;
  engine::OpResult<std::optional<std::string>> code = query_lowest_current_crs_of_datum(db, datum, "geographic 2D");
  if (!code.ok()) return std::nullopt;  // asked again next time
  geographic.emplace(datum, *code);
  return *code;
}

void IdentificationIndex::Parts::read_projected(const CrsDatabase& db) {
  if (projected_read) return;
  projected_read = true;
  read_figures(db);
  std::unordered_map<std::string, std::string> datum_of;  // geodetic CRS code -> datum code
  for (const SqlRow& r : whole_list(db, kGeodetic)) {
    std::optional<std::string> code = column_text(r, 0), datum = column_text(r, 1);
    if (code && datum) datum_of[std::move(*code)] = std::move(*datum);
  }
  const SqlRows rows = whole_list(db, kProjected);
  projected.reserve(rows.size());
  for (const SqlRow& r : rows) {
    std::optional<std::string> code = column_text(r, 0), base = column_text(r, 1), conversion = column_text(r, 2);
    if (!code || !base || !conversion) continue;
    auto datum = datum_of.find(*base);
    if (datum == datum_of.end()) continue;
    auto figure = figures.find(datum->second);
    if (figure == figures.end()) continue;
    ProjectedEntry e;
    e.code = std::move(*code);
    e.datum = datum->second;
    e.conversion = std::move(*conversion);
    e.figure = figure->second;
    projected.push_back(std::move(e));
  }
}

void IdentificationIndex::Parts::read_pseudo_mercators(const CrsDatabase& db) {
  if (pseudo_mercators_read) return;
  pseudo_mercators_read = true;
  for (const SqlRow& r : whole_list(db, kPseudoMercators)) {
    if (auto code = column_text(r, 0)) pseudo_mercators.insert(std::move(*code));
  }
}

void IdentificationIndex::Parts::read_conversions(const CrsDatabase& db, const std::vector<ProjectedEntry*>& entries) {
  std::set<std::string> missing;
  bool all_tokens = true;
  for (const ProjectedEntry* e : entries) {
    if (e->conversion_read || conversions.count(e->conversion)) continue;
    missing.insert(e->conversion);
    all_tokens = all_tokens && is_name_token(e->conversion);
  }
  if (!missing.empty() && !conversions_all_read) {
    if (conversions_sought + missing.size() > kConversionSeeks || !all_tokens) {
      conversions_all_read = true;
      for (const SqlRow& r : whole_list(db, conversions_sql())) {
        if (auto code = column_text(r, 0)) conversions[*code] = placing_parameters(r, units);
      }
    } else {
      for (const std::string& code : missing) {
        engine::OpResult<SqlRows> rows =
            db.query(authority_code_rows_sql(kConversionColumns, "conversion_table", "EPSG", code));
        if (!rows.ok()) continue;  // looked for again next time
        ++conversions_sought;
        conversions[code] =
            rows->empty() ? std::nullopt : std::optional<PlacingParameters>(placing_parameters(rows->front(), units));
      }
    }
  }
  for (ProjectedEntry* e : entries) {
    if (e->conversion_read) continue;
    auto found = conversions.find(e->conversion);
    if (found == conversions.end() && !conversions_all_read) continue;
    e->conversion_read = true;
    if (found != conversions.end() && found->second) e->key = projected_key_of(e->figure, *found->second);
  }
}

void IdentificationIndex::Parts::read_geocentric(const CrsDatabase& db) {
  if (geocentric_read) return;
  geocentric_read = true;
  read_figures(db);
  for (const SqlRow& r : whole_list(db, kGeocentric)) {
    const std::optional<std::string> code = column_text(r, 0), datum = column_text(r, 1);
    if (!code || !datum) continue;
    auto figure = figures.find(*datum);
    if (figure == figures.end()) continue;
    geocentric.push_back(GeocentricEntry{
        CrsCandidate{*code, column_text(r, 3).value_or(""), *datum, column_number(r, 2).value_or(0) != 0, 0.0, ""},
        figure->second});
  }
}

static std::multimap<std::string, CrsCandidate> named_list(const CrsDatabase& db, const char* sql) {
  std::multimap<std::string, CrsCandidate> out;
  for (const SqlRow& r : whole_list(db, sql)) {
    const std::optional<std::string> code = column_text(r, 0), name = column_text(r, 1);
    if (!code || !name) continue;
    out.emplace(common::to_ascii_lower(*name),
                CrsCandidate{*code, *name, "", column_number(r, 2).value_or(0) != 0, 0.0, ""});
  }
  return out;
}

void IdentificationIndex::Parts::read_geographic(const CrsDatabase& db) {
  if (geographic_read) return;
  geographic_read = true;
  read_figures(db);
  for (const SqlRow& r : whole_list(db, kGeographic)) {
    const std::optional<std::string> code = column_text(r, 0), datum = column_text(r, 1);
    if (!code || !datum) continue;
    auto figure = figures.find(*datum);
    if (figure == figures.end()) continue;
    geographic_crss.push_back(GeographicEntry{
        CrsCandidate{*code, column_text(r, 3).value_or(""), *datum, column_number(r, 2).value_or(0) != 0, 0.0, ""},
        figure->second, column_text(r, 4).value_or("") == "geographic 3D", column_text(r, 5).value_or("")});
  }
}

// The widest extent of the object's usages, in square degrees (0 when it has none).
double IdentificationIndex::Parts::area(const CrsDatabase& db, std::string_view table, const std::string& code) const {
  if (!is_name_token(code)) return 0;
  engine::OpResult<SqlRows> usages = db.query(usage_rows_sql("extent_code", table, "EPSG", code));
  double best = 0;
  if (!usages.ok()) return best;
  for (const std::string& extent : first_column_texts(*usages)) {
    if (!is_name_token(extent)) continue;
    engine::OpResult<std::optional<crs::DbBbox>> box = query_extent_bbox(db, "EPSG", extent);
    if (!box.ok() || !box->has_value()) continue;
    const crs::DbBbox& b = **box;
    const double width = b.east >= b.west ? b.east - b.west : b.east - b.west + 360.0;
    best = std::max(best, width * (b.north - b.south));
  }
  return best;
}

// The direction of the coordinate system's first axis, in lower case ("east", "north"); empty when unknown.
std::string IdentificationIndex::Parts::first_axis(const CrsDatabase& db, const std::string& cs_code) const {
  if (!is_name_token(cs_code)) return "";
  engine::OpResult<SqlRows> axes = db.query(axis_rows_sql("coordinate_system_order, orientation", "EPSG", cs_code));
  if (!axes.ok()) return "";
  for (const SqlRow& r : *axes) {
    if (column_number(r, 0) != 1.0) continue;
    std::string out = column_text(r, 1).value_or("");
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }
  return "";
}

CrsCandidate IdentificationIndex::Parts::projected_candidate(const CrsDatabase& db, const ProjectedEntry& entry) {
  if (auto found = projected_candidates.find(entry.code); found != projected_candidates.end()) return found->second;
  CrsCandidate out{entry.code, "", entry.datum, false, 0.0, ""};
  if (!is_name_token(entry.code)) return out;
  engine::OpResult<SqlRows> rows = db.query(
      authority_code_rows_sql("name, deprecated, coordinate_system_code", "projected_crs", "EPSG", entry.code));
  if (!rows.ok() || rows->empty()) return out;
  const SqlRow& r = rows->front();
  out.name = column_text(r, 0).value_or("");
  out.deprecated = column_number(r, 1).value_or(0) != 0;
  out.first_axis = first_axis(db, column_text(r, 2).value_or(""));
  out.area = area(db, "projected_crs", entry.code);
  projected_candidates.emplace(entry.code, out);
  return out;
}

IdentificationIndex::IdentificationIndex() : parts_(std::make_unique<Parts>()) {}
IdentificationIndex::~IdentificationIndex() = default;

std::shared_ptr<IdentificationIndex> IdentificationIndex::of(const CrsDatabase& db) {
  return db.per_image<IdentificationIndex>();
}

std::vector<std::string> IdentificationIndex::statements() {
  return {kUnits,       kEllipsoids,       kMeridians,     kDatums,     kDatumAliases,
          kGeodetic,    kGeocentric,       kGeographic,    kProjected,  kPseudoMercators,
          kVerticalNames, kCompoundNames, conversions_sql()};
}

std::vector<CrsCandidate> IdentificationIndex::projected_like(const CrsDatabase& db, const ProjectedKey& key) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  p.read_projected(db);
  // The Pseudo-Mercator's CRSs are keyed by the sphere of their datum's semi-major axis, so a spherical
  // figure also meets CRSs of every datum of that semi-major axis.
  const bool sphere = std::fabs(key.figure.es) < 1e-11;
  if (sphere) p.read_pseudo_mercators(db);
  std::vector<ProjectedEntry*> on_figure;
  for (ProjectedEntry& e : p.projected) {
    const FigureKey spherical{e.figure.a, 0.0, e.figure.prime_meridian};
    if (crs::figures_agree(e.figure, key.figure) ||
        (sphere && p.pseudo_mercators.count(e.conversion) && crs::figures_agree(spherical, key.figure))) {
      on_figure.push_back(&e);
    }
  }
  p.read_conversions(db, on_figure);
  std::vector<CrsCandidate> out;
  for (const ProjectedEntry* e : on_figure) {
    if (!e->key) continue;
    const ProjectedKey& k = *e->key;
    if (k.false_easting >= key.false_easting - kMetres && k.false_easting <= key.false_easting + kMetres &&
        std::fabs(k.false_northing - key.false_northing) <= kMetres && same_longitude(k.longitude, key.longitude) &&
        crs::figures_agree(k.figure, key.figure)) {
      out.push_back(p.projected_candidate(db, *e));
    }
  }
  return out;
}

std::vector<CrsCandidate> IdentificationIndex::geocentric_like(const CrsDatabase& db, const FigureKey& figure) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  p.read_geocentric(db);
  std::vector<CrsCandidate> out;
  for (GeocentricEntry& e : p.geocentric) {
    if (!crs::figures_agree(e.figure, figure)) continue;
    if (!p.geocentric_areas_read.count(e.crs.code)) {
      e.crs.area = p.area(db, "geodetic_crs", e.crs.code);
      p.geocentric_areas_read.insert(e.crs.code);
    }
    out.push_back(e.crs);
  }
  return out;
}

std::vector<CrsCandidate> IdentificationIndex::crs_named(const CrsDatabase& db, crs::CrsKind kind,
                                                         const std::string& name) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  std::optional<std::multimap<std::string, CrsCandidate>>* list = kind == crs::CrsKind::Vertical   ? &p.vertical_names
                                                                   : kind == crs::CrsKind::Compound ? &p.compound_names
                                                                                                    : nullptr;
  if (list == nullptr) return {};
  if (!list->has_value()) *list = named_list(db, kind == crs::CrsKind::Vertical ? kVerticalNames : kCompoundNames);
  std::vector<CrsCandidate> out;
  const auto [first, last] = (*list)->equal_range(common::to_ascii_lower(name));
  for (auto it = first; it != last; ++it) out.push_back(it->second);
  return out;
}

std::vector<CrsCandidate> IdentificationIndex::geographic_like(const CrsDatabase& db, const FigureKey& figure,
                                                               bool three_d) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  p.read_geographic(db);
  std::vector<CrsCandidate> out;
  for (GeographicEntry& e : p.geographic_crss) {
    if (e.three_d != three_d || !crs::figures_agree(e.figure, figure)) continue;
    if (!p.geographic_details_read.count(e.crs.code)) {
      e.crs.area = p.area(db, "geodetic_crs", e.crs.code);
      e.crs.first_axis = p.first_axis(db, e.cs_code);
      p.geographic_details_read.insert(e.crs.code);
    }
    out.push_back(e.crs);
  }
  return out;
}

std::vector<crs::DatumCandidate> IdentificationIndex::datums_named(const CrsDatabase& db, const std::string& key) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  p.read_names(db);
  std::vector<crs::DatumCandidate> out;
  auto first = std::lower_bound(p.names.begin(), p.names.end(), key,
                                [](const NamedDatum& d, const std::string& k) { return d.key < k; });
  for (auto it = first; it != p.names.end() && it->key == key; ++it) {
    if (std::optional<std::string> geographic = p.geographic_code(db, it->datum_code)) {
      out.push_back(crs::DatumCandidate{it->datum_code, *geographic, p.figures.at(it->datum_code)});
    }
  }
  return out;
}

}  // namespace meridra::db
