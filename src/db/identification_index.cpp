#include "db/identification_index.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/ascii_case.hpp"
#include "crs/esri_geographic_names.hpp"
#include "crs/identification_match.hpp"
#include "db/crs_database_handle.hpp"
#include "db/crs_lookups.hpp"
#include "db/datum_names.hpp"
#include "db/projected_key_cells.hpp"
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
constexpr const char* kDatums =
    "SELECT code, ellipsoid_code, prime_meridian_code, name, ensemble_accuracy FROM geodetic_datum";
constexpr const char* kDatumAliases = "SELECT code, alias FROM geodetic_datum_alias";
constexpr const char* kEnsembleMembers = "SELECT ensemble_code, member_code FROM geodetic_datum_ensemble_member";
constexpr const char* kVerticalDatums = "SELECT code, name, ensemble_accuracy FROM vertical_datum";
constexpr const char* kVerticalDatumAliases = "SELECT code, alias FROM vertical_datum_alias";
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
// A conversion sought through its key, in a list of codes, costs about two and a half times a row of the
// whole list (some 2800 rows): past this many sought, the whole list is read instead. The projected CRSs
// of most figures (WGS 84's some 450 conversions) are then read by code, those of GRS 1980 (some 1400)
// with the whole list.
constexpr std::size_t kConversionSeeks = 1000;
// Conversions sought through their key are asked in lists of this many codes, one text the engine compiles
// once.
constexpr std::size_t kConversionsPerStatement = 64;

// Whether the code is the decimal text of a whole number as a code stored as an integer reads back: such
// codes are sought as a list bound as integers, and each row found names its code as it was asked.
bool plain_number(const std::string& code) {
  return !code.empty() && code.size() <= 18 && (code.size() == 1 || code.front() != '0') &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Longitudes that differ by whole turns are the same meridian; an unknown one (NaN) meets any.
bool same_longitude(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return true;
  // Mostly the same number, for which the remainder of a turn is the difference itself, exactly.
  if (std::fabs(x - y) < kDegrees) return true;
  const double d = std::fabs(std::remainder(x - y, 360.0));
  return d < kDegrees;
}

SqlRows whole_list(const CrsDatabase& db, const std::string& sql) {
  engine::OpResult<SqlRows> rows = db.read_list(sql);
  return rows.ok() ? std::move(rows).value() : SqlRows{};
}

// A name with a version after its year ("Parametry Zemli 1990.02") written without the point, as ESRI
// leaves points out ("Parametry_Zemli_199002"), added to the names: the key reads the point as "_", as GDAL
// writes it ("Parametry_Zemli_1990_02"), and both spellings name the datum.
void add_joined_versions(std::vector<std::string>& names) {
  const std::size_t count = names.size();
  for (std::size_t n = 0; n < count; ++n) {
    std::string joined;
    const std::string& name = names[n];
    for (std::size_t i = 0; i < name.size(); ++i) {
      const auto digit = [&](std::size_t at) { return std::isdigit(static_cast<unsigned char>(name[at])) != 0; };
      const bool between_digits = i > 0 && i + 1 < name.size() && digit(i - 1) && digit(i + 1);
      if (name[i] != '.' || !between_digits) joined += name[i];
    }
    if (joined.size() != name.size()) names.push_back(std::move(joined));
  }
}

// The datum code of every geodetic CRS, by the CRS's code.
std::unordered_map<std::string, std::string> datums_of_geodetic_crss(const CrsDatabase& db) {
  std::unordered_map<std::string, std::string> out;
  for (const SqlRow& r : whole_list(db, kGeodetic)) {
    std::optional<std::string> code = column_text(r, 0), datum = column_text(r, 1);
    if (code && datum) out[std::move(*code)] = std::move(*datum);
  }
  return out;
}

struct ProjectedEntry {
  std::string code, datum, conversion;
  FigureKey figure;  // of its datum
  std::size_t group = 0;  // in IdentificationIndex::Parts::figure_groups
  bool conversion_read = false;
  bool keyed = false;  // its key made, once its conversion is read; not when the image has no such conversion
};

// The key of a projected CRS and the CRS as a candidate, in one line of memory apart from the rest of its
// entry: a search sifts the CRSs of its cells by their keys and hands out those under its key, and reads
// nothing else of them.
struct alignas(64) KeyedEntry {
  ProjectedKey key;  // once the entry is keyed
  crs::SharedCrsCandidate candidate;  // once it is first a candidate and its row is read
};
static_assert(sizeof(KeyedEntry) == 64);

// A datum of the datum names: its figure, and the current geographic 2D CRS on it once read.
struct NamedDatum {
  FigureKey figure;
  bool geographic_read = false;
  std::optional<std::string> geographic;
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

// The projected CRSs on one figure of a datum (the same semi-major axis, eccentricity and prime meridian,
// as the image gives them), filed by the rest of their key once their conversions are read.
struct FigureGroup {
  FigureKey figure;
  std::vector<std::size_t> entries;  // in `projected`, in the order of the list the image gave
  ProjectedKeyCells cells{kMetres, kDegrees};
  bool all_read = false;               // every entry's conversion read
  bool pseudo_mercators_read = false;  // the conversions of its Pseudo-Mercators read
};

}  // namespace

struct IdentificationIndex::Parts {
  // Units, and the figure of every datum whose ellipsoid the image has, with the datums' names.
  bool figures_read = false;
  UnitTable units;
  std::unordered_map<std::string, FigureKey> figures;  // by datum code
  std::map<std::string, std::vector<std::string>> datum_names;  // name and aliases, by datum code
  std::set<std::string> ensembles;  // datum codes
  // Of each geodetic datum ensemble its members (datum codes), read when first asked.
  std::optional<std::unordered_map<std::string, std::vector<std::string>>> ensemble_members;
  // Of each ensemble asked about, those of its members on its figure.
  std::unordered_map<std::string, std::shared_ptr<const std::set<std::string>>> members_of_figure;
  // The datum code of every geodetic CRS, by the CRS's code: read once for the names and the projected CRSs.
  std::optional<std::unordered_map<std::string, std::string>> geodetic_datums;

  bool names_read = false;
  DatumNames names;  // of the datums with a figure
  std::vector<NamedDatum> named_datums;  // by their number in `names`
  std::optional<DatumNames> vertical_datum_names;

  bool projected_read = false;
  std::vector<ProjectedEntry> projected;
  std::vector<KeyedEntry> keyed;  // of each of `projected`
  // The projected CRSs by the figure of their datum (a few dozen figures); within one, the CRSs by their
  // false origin.
  std::vector<FigureGroup> figure_groups;
  // The figure of each group.
  std::vector<FigureKey> group_figures;
  // The groups by the semi-major axis of their figure, the least first: every figure a search meets (its own,
  // or one whose sphere is its sphere) is within a millimetre of the key's axis, so a search compares the
  // few groups of about that axis rather than all. A group whose axis is no number meets no figure.
  std::vector<std::pair<double, std::size_t>> groups_by_axis;
  bool pseudo_mercators_read = false;
  std::unordered_set<std::string> pseudo_mercators;  // conversion codes
  std::unordered_map<std::string, std::optional<PlacingParameters>> conversions;  // as read so far
  bool conversions_all_read = false;
  std::size_t conversions_sought = 0;

  bool geocentric_read = false;
  std::vector<GeocentricEntry> geocentric;
  std::unordered_set<std::string> geocentric_areas_read;

  // The vertical and compound CRSs by their names lowered (A-Z), read when first asked.
  std::optional<std::multimap<std::string, CrsCandidate>> vertical_names, compound_names;

  bool geographic_read = false;
  std::vector<GeographicEntry> geographic_crss;
  std::unordered_set<std::string> geographic_details_read;

  void read_figures(const CrsDatabase& db);
  const std::vector<std::string>& members_of(const CrsDatabase& db, const std::string& datum_code);
  const std::unordered_map<std::string, std::string>& datums_of_geodetic(const CrsDatabase& db);
  void read_names(const CrsDatabase& db);
  const DatumNames& read_vertical_names(const CrsDatabase& db);
  void read_projected(const CrsDatabase& db);
  void read_pseudo_mercators(const CrsDatabase& db);
  void read_conversions(const CrsDatabase& db, const std::vector<ProjectedEntry*>& entries);
  void read_conversions_by_code(const CrsDatabase& db, const std::set<std::string>& codes);
  bool on_figure(const ProjectedEntry& e, const FigureKey& figure, bool sphere) const;
  static bool under_key(const ProjectedKey& k, const ProjectedKey& key);
  std::vector<ProjectedEntry*> on_figure_walk(const FigureKey& figure, bool sphere);
  void read_group(const CrsDatabase& db, FigureGroup& group, bool pseudo_mercators_only);
  void read_geocentric(const CrsDatabase& db);
  void read_geographic(const CrsDatabase& db);
  const std::optional<std::string>* geographic_code(const CrsDatabase& db, std::uint32_t datum);
  double area(const CrsDatabase& db, std::string_view table, const std::string& code) const;
  std::string first_axis(const CrsDatabase& db, const std::string& cs_code) const;
  crs::SharedCrsCandidate projected_candidate(const CrsDatabase& db, std::size_t entry);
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
    if (column_number(r, 4).has_value()) ensembles.insert(*code);
  }
}

const std::unordered_map<std::string, std::string>& IdentificationIndex::Parts::datums_of_geodetic(
    const CrsDatabase& db) {
  if (!geodetic_datums) geodetic_datums = datums_of_geodetic_crss(db);
  return *geodetic_datums;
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
  // ESRI's name of a datum is one of its names: ESRI's words are often not the dataset's ("D_Australian_1966"
  // is "Australian Geodetic Datum 1966"), and no rule of the name key turns one into the other.
  const std::unordered_map<std::string, std::string>& datum_of_crs = datums_of_geodetic(db);
  for (const crs::EsriGeographicName& row : crs::esri_geographic_names()) {
    auto datum = datum_of_crs.find(std::to_string(row.code));
    if (datum != datum_of_crs.end() && all.count(datum->second)) all[datum->second].emplace_back(row.datum);
  }
  for (auto& [code, texts] : all) {
    auto figure = figures.find(code);
    if (figure == figures.end()) continue;
    add_joined_versions(texts);
    names.add(code, texts, ensembles.count(code) != 0);
    named_datums.push_back(NamedDatum{figure->second, false, std::nullopt});
  }
  names.finish();
}

const DatumNames& IdentificationIndex::Parts::read_vertical_names(const CrsDatabase& db) {
  if (vertical_datum_names.has_value()) return *vertical_datum_names;
  std::map<std::string, std::vector<std::string>> all;
  std::set<std::string> vertical_ensembles;
  for (const SqlRow& r : whole_list(db, kVerticalDatums)) {
    const std::optional<std::string> code = column_text(r, 0), name = column_text(r, 1);
    if (!code || !name) continue;
    all[*code].push_back(*name);
    if (column_number(r, 2).has_value()) vertical_ensembles.insert(*code);
  }
  for (const SqlRow& r : whole_list(db, kVerticalDatumAliases)) {
    const std::optional<std::string> code = column_text(r, 0), alias = column_text(r, 1);
    if (code && alias && all.count(*code)) all[*code].push_back(*alias);
  }
  DatumNames out;
  for (const auto& [code, texts] : all) out.add(code, texts, vertical_ensembles.count(code) != 0);
  out.finish();
  return vertical_datum_names.emplace(std::move(out));
}

// The current geographic 2D CRS of the datum of this number in `names`; null where it could not be read,
// which is asked again next time.
const std::optional<std::string>* IdentificationIndex::Parts::geographic_code(const CrsDatabase& db,
                                                                              std::uint32_t datum) {
  NamedDatum& named = named_datums[datum];
  if (!named.geographic_read) {
    engine::OpResult<std::optional<std::string>> code =
        query_lowest_current_crs_of_datum(db, names.code(datum), "geographic 2D");
    if (!code.ok()) return nullptr;
    named.geographic = *code;
    named.geographic_read = true;
  }
  return &named.geographic;
}

void IdentificationIndex::Parts::read_projected(const CrsDatabase& db) {
  if (projected_read) return;
  projected_read = true;
  read_figures(db);
  const std::unordered_map<std::string, std::string>& datum_of = datums_of_geodetic(db);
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
  keyed.resize(projected.size());
  std::map<std::tuple<double, double, double>, std::size_t> group_of;
  for (std::size_t i = 0; i < projected.size(); ++i) {
    const FigureKey& f = projected[i].figure;
    const auto [at, added] = group_of.try_emplace({f.a, f.es, f.prime_meridian}, figure_groups.size());
    if (added) {
      figure_groups.push_back(FigureGroup{f, {}});
      group_figures.push_back(f);
    }
    projected[i].group = at->second;
    figure_groups[at->second].entries.push_back(i);
  }
  for (std::size_t g = 0; g < group_figures.size(); ++g) {
    if (!std::isnan(group_figures[g].a)) groups_by_axis.emplace_back(group_figures[g].a, g);
  }
  std::sort(groups_by_axis.begin(), groups_by_axis.end());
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
      read_conversions_by_code(db, missing);
    }
  }
  for (ProjectedEntry* e : entries) {
    if (e->conversion_read) continue;
    auto found = conversions.find(e->conversion);
    if (found == conversions.end() && !conversions_all_read) continue;
    e->conversion_read = true;
    if (found != conversions.end() && found->second) {
      const auto index = static_cast<std::size_t>(e - projected.data());
      const ProjectedKey& key = keyed[index].key = projected_key_of(e->figure, *found->second);
      e->keyed = true;
      figure_groups[e->group].cells.add(key.false_easting, key.false_northing, key.longitude, index);
    }
  }
}

// Reads the EPSG conversions of these codes through their key: a code without a row is kept as none, one
// whose statement failed is looked for again next time.
void IdentificationIndex::Parts::read_conversions_by_code(const CrsDatabase& db, const std::set<std::string>& codes) {
  std::vector<std::string> listed;
  for (const std::string& code : codes) {
    if (!plain_number(code)) {
      engine::OpResult<SqlRows> rows =
          db.query(authority_code_rows_sql(kConversionColumns, "conversion_table", "EPSG", code));
      if (!rows.ok()) continue;
      ++conversions_sought;
      conversions[code] =
          rows->empty() ? std::nullopt : std::optional<PlacingParameters>(placing_parameters(rows->front(), units));
      continue;
    }
    listed.push_back(code);
  }
  for (std::size_t at = 0; at < listed.size(); at += kConversionsPerStatement) {
    const std::vector<std::string> part(listed.begin() + static_cast<std::ptrdiff_t>(at),
                                        listed.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(at + kConversionsPerStatement, listed.size())));
    BoundSql sql;
    sql << "SELECT " << kConversionColumns << " FROM conversion_table WHERE auth_name=";
    sql.bind("EPSG") << " AND ";
    sql.code_in("code", part);
    engine::OpResult<SqlRows> rows = db.read_list(sql);
    if (!rows.ok()) continue;
    conversions_sought += part.size();
    for (const SqlRow& r : *rows) {
      if (auto code = column_text(r, 0)) conversions[*code] = placing_parameters(r, units);
    }
    for (const std::string& code : part) conversions.try_emplace(code, std::nullopt);
  }
}

// Whether the entry's datum is on the figure. The Pseudo-Mercator's CRSs are keyed by the sphere of their
// datum's semi-major axis, so a spherical figure also meets CRSs of every datum of that semi-major axis.
bool IdentificationIndex::Parts::on_figure(const ProjectedEntry& e, const FigureKey& figure, bool sphere) const {
  const FigureKey spherical{e.figure.a, 0.0, e.figure.prime_meridian};
  return crs::figures_agree(e.figure, figure) ||
         (sphere && pseudo_mercators.count(e.conversion) && crs::figures_agree(spherical, figure));
}

bool IdentificationIndex::Parts::under_key(const ProjectedKey& k, const ProjectedKey& key) {
  return k.false_easting >= key.false_easting - kMetres && k.false_easting <= key.false_easting + kMetres &&
         std::fabs(k.false_northing - key.false_northing) <= kMetres && same_longitude(k.longitude, key.longitude) &&
         crs::figures_agree(k.figure, key.figure);
}

std::vector<ProjectedEntry*> IdentificationIndex::Parts::on_figure_walk(const FigureKey& figure, bool sphere) {
  std::vector<ProjectedEntry*> out;
  for (ProjectedEntry& e : projected) {
    if (on_figure(e, figure, sphere)) out.push_back(&e);
  }
  return out;
}

// Reads the conversions of the group's CRSs, or of its Pseudo-Mercators only, once: a conversion that
// could not be read is looked for again at the next search.
void IdentificationIndex::Parts::read_group(const CrsDatabase& db, FigureGroup& group, bool pseudo_mercators_only) {
  bool& done = pseudo_mercators_only ? group.pseudo_mercators_read : group.all_read;
  if (done || group.all_read) return;
  std::vector<ProjectedEntry*> entries;
  for (std::size_t i : group.entries) {
    ProjectedEntry& e = projected[i];
    if (!e.conversion_read && (!pseudo_mercators_only || pseudo_mercators.count(e.conversion))) entries.push_back(&e);
  }
  read_conversions(db, entries);
  done = std::all_of(entries.begin(), entries.end(), [](const ProjectedEntry* e) { return e->conversion_read; });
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

// The entry as a candidate, its name, axes and area read when it is first one: kept in the entry once its
// row is read, read again the next time where it could not be.
crs::SharedCrsCandidate IdentificationIndex::Parts::projected_candidate(const CrsDatabase& db, std::size_t index) {
  crs::SharedCrsCandidate& kept = keyed[index].candidate;
  if (kept != nullptr) return kept;
  const ProjectedEntry& entry = projected[index];
  CrsCandidate out{entry.code, "", entry.datum, false, 0.0, ""};
  if (!is_name_token(entry.code)) return std::make_shared<const CrsCandidate>(std::move(out));
  engine::OpResult<SqlRows> rows = db.query(
      authority_code_rows_sql("name, deprecated, coordinate_system_code", "projected_crs", "EPSG", entry.code));
  if (!rows.ok() || rows->empty()) return std::make_shared<const CrsCandidate>(std::move(out));
  const SqlRow& r = rows->front();
  out.name = column_text(r, 0).value_or("");
  out.deprecated = column_number(r, 1).value_or(0) != 0;
  out.first_axis = first_axis(db, column_text(r, 2).value_or(""));
  out.area = area(db, "projected_crs", entry.code);
  kept = std::make_shared<const CrsCandidate>(std::move(out));
  return kept;
}

IdentificationIndex::IdentificationIndex() : parts_(std::make_unique<Parts>()) {}
IdentificationIndex::~IdentificationIndex() = default;

std::shared_ptr<IdentificationIndex> IdentificationIndex::of(const CrsDatabase& db) {
  return db.per_image<IdentificationIndex>();
}

std::vector<std::string> IdentificationIndex::statements() {
  return {kUnits,       kEllipsoids,     kMeridians,      kDatums,          kDatumAliases,  kVerticalDatums,
          kVerticalDatumAliases, kGeodetic, kGeocentric, kGeographic, kProjected, kPseudoMercators,
          kVerticalNames, kCompoundNames, kEnsembleMembers, conversions_sql()};
}

std::vector<crs::SharedCrsCandidate> IdentificationIndex::projected_like(const CrsDatabase& db,
                                                                         const ProjectedKey& key) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  p.read_projected(db);
  const bool sphere = std::fabs(key.figure.es) < 1e-11;
  if (sphere) p.read_pseudo_mercators(db);
  // The groups of the figure; for a sphere, the Pseudo-Mercators of the groups of its radius too. Within
  // them, the CRSs of the cells near the key; then those under the key, in the order of the list the
  // image gave.
  std::vector<std::size_t> found;
  // Wider than the figures' millimetre, so that no rounding of the window's ends leaves a group out.
  constexpr double kAxisWindow = 0.002;
  const double axis = key.figure.a;
  auto next = std::lower_bound(p.groups_by_axis.begin(), p.groups_by_axis.end(), axis - kAxisWindow,
                               [](const std::pair<double, std::size_t>& e, double v) { return e.first < v; });
  for (; next != p.groups_by_axis.end() && next->first <= axis + kAxisWindow; ++next) {
    const std::size_t g = next->second;
    const FigureKey& figure = p.group_figures[g];
    const bool whole = crs::figures_agree(figure, key.figure);
    if (!whole && !(sphere && crs::figures_agree(FigureKey{figure.a, 0.0, figure.prime_meridian}, key.figure))) {
      continue;
    }
    FigureGroup& group = p.figure_groups[g];
    p.read_group(db, group, !whole);
    // The CRSs of the cells are sifted where they are appended. The datum of each is on the group's figure:
    // where the key's figure is that one, each is on it without a look at the entry.
    const auto from = static_cast<std::ptrdiff_t>(found.size());
    group.cells.near(key.false_easting, key.false_northing, key.longitude, found);
    found.erase(std::remove_if(found.begin() + from, found.end(),
                               [&](std::size_t i) {
                                 return !((whole || p.on_figure(p.projected[i], key.figure, sphere)) &&
                                          p.under_key(p.keyed[i].key, key));
                               }),
                found.end());
  }
  std::sort(found.begin(), found.end());
  std::vector<crs::SharedCrsCandidate> out;
  out.reserve(found.size());
  for (std::size_t i : found) out.push_back(p.projected_candidate(db, i));
  return out;
}

std::vector<std::string> IdentificationIndex::projected_like_by_walk(const CrsDatabase& db, const ProjectedKey& key) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  p.read_projected(db);
  const bool sphere = std::fabs(key.figure.es) < 1e-11;
  if (sphere) p.read_pseudo_mercators(db);
  const std::vector<ProjectedEntry*> on_figure = p.on_figure_walk(key.figure, sphere);
  p.read_conversions(db, on_figure);
  std::vector<std::string> out;
  for (const ProjectedEntry* e : on_figure) {
    if (e->keyed && p.under_key(p.keyed[static_cast<std::size_t>(e - p.projected.data())].key, key)) {
      out.push_back(e->code);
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
  for (std::uint32_t datum : p.names.named(key)) {
    const std::optional<std::string>* geographic = p.geographic_code(db, datum);
    if (geographic != nullptr && geographic->has_value()) {
      out.push_back(crs::DatumCandidate{p.names.code(datum), **geographic, p.named_datums[datum].figure});
    }
  }
  return out;
}

bool IdentificationIndex::names_datum_on_figure(const CrsDatabase& db, const std::string& key,
                                                const crs::FigureKey& figure) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  p.read_names(db);
  for (std::uint32_t datum : p.names.named(key)) {
    if (crs::figures_agree(p.named_datums[datum].figure, figure)) return true;
  }
  return false;
}

std::vector<std::string> IdentificationIndex::vertical_datums_named(const CrsDatabase& db, const std::string& key) {
  std::lock_guard lock(mutex_);
  const DatumNames& names = parts_->read_vertical_names(db);
  std::vector<std::string> out;
  for (std::uint32_t datum : names.named(key)) out.push_back(names.code(datum));
  return out;
}

std::optional<FigureKey> IdentificationIndex::datum_figure(const CrsDatabase& db, const std::string& datum_code) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  p.read_figures(db);
  auto found = p.figures.find(datum_code);
  if (found == p.figures.end()) return std::nullopt;
  return found->second;
}

const std::vector<std::string>& IdentificationIndex::Parts::members_of(const CrsDatabase& db,
                                                                       const std::string& datum_code) {
  static const std::vector<std::string> kNone;
  if (!ensemble_members.has_value()) {
    std::unordered_map<std::string, std::vector<std::string>> members;
    for (const SqlRow& r : whole_list(db, kEnsembleMembers)) {
      std::optional<std::string> ensemble = column_text(r, 0), member = column_text(r, 1);
      if (ensemble && member) members[std::move(*ensemble)].push_back(std::move(*member));
    }
    ensemble_members = std::move(members);
  }
  auto found = ensemble_members->find(datum_code);
  return found == ensemble_members->end() ? kNone : found->second;
}

std::vector<std::string> IdentificationIndex::ensemble_members(const CrsDatabase& db, const std::string& datum_code) {
  std::lock_guard lock(mutex_);
  return parts_->members_of(db, datum_code);
}

std::shared_ptr<const std::set<std::string>> IdentificationIndex::ensemble_members_of_figure(
    const CrsDatabase& db, const std::string& datum_code) {
  std::lock_guard lock(mutex_);
  Parts& p = *parts_;
  auto kept = p.members_of_figure.find(datum_code);
  if (kept != p.members_of_figure.end()) return kept->second;
  auto out = std::make_shared<std::set<std::string>>();
  const std::vector<std::string>& members = p.members_of(db, datum_code);
  if (!members.empty()) {
    p.read_figures(db);
    const auto figure = p.figures.find(datum_code);
    for (const std::string& m : members) {
      const auto member = p.figures.find(m);
      if (figure != p.figures.end() && member != p.figures.end() &&
          crs::figures_agree(figure->second, member->second)) {
        out->insert(m);
      }
    }
  }
  return p.members_of_figure.emplace(datum_code, std::move(out)).first->second;
}

}  // namespace meridra::db
