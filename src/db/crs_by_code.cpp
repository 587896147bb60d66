#include "db/crs_by_code.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "crs/builtin_figures.hpp"
#include "crs/coordinate_system.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/map_axes.hpp"
#include "crs/proj_string_reader.hpp"
#include "db/crs_failure.hpp"
#include "db/lookup_steps.hpp"
#include "db/proj_text.hpp"
#include "db/row_texts.hpp"
#include "engine/core/builtin_tables.hpp"

namespace meridra::db {
namespace {

using engine::OpErrorKind;

// A compound CRS is made of a horizontal and a vertical CRS, neither of them compound; one level above
// that is already more than the dataset holds, so a deeper chain is refused rather than followed.
constexpr int kMaxCompoundDepth = 2;

void set_name(crs::Crs& crs, std::string name) {
  std::visit([&](auto& payload) { payload.name = std::move(name); }, crs.payload());
}

void set_name_and_identifier(crs::Crs& crs, std::string name, std::string_view authority, std::string_view code) {
  set_name(crs, std::move(name));
  crs.set_identifier(crs::Identifier{std::string(authority), std::string(code)});
}

crs::GeodeticDatum* geodetic_datum_of(crs::Crs& crs) {
  // The payload holds the geodetic record at index 0 (Geographic) or 1 (Geocentric).
  if (crs.kind() == crs::CrsKind::Geographic) return &std::get<0>(crs.payload()).datum;
  if (crs.kind() == crs::CrsKind::Geocentric) return &std::get<1>(crs.payload()).datum;
  return nullptr;
}

// The datum's name, ellipsoid and database ellipsoid name from its row, and the keyword of the built-in
// figure that ellipsoid is, by the rule a WKT text's reader gives it (crs/builtin_figures.hpp): the PROJ
// text wrote "+ellps=" for a few ellipsoids only, and a CRS and its WKT read back name their figure alike.
// The sphere of the Pseudo-Mercator's text gives way to the datum's ellipsoid too: the map alone is
// computed on the sphere, and a datum shift on it would take the geodetic latitude for a geocentric one
// (some 20 km apart in mid latitudes).
void refresh_geodetic_datum(const CrsDatabase& db, crs::GeodeticDatum& datum, std::string_view datum_code) {
  engine::OpResult<GeodeticDatumRecord> record = query_geodetic_datum(db, "EPSG", datum_code);
  if (!record.ok()) return;
  datum.name = record->name;
  datum.identifier = crs::Identifier{"EPSG", std::string(datum_code)};
  // A meridian the PROJ text states as a number (Madrid and Paris RGS, which the engine's table gives
  // otherwise or not at all) takes the dataset's name in place of that number. One it names by the engine's
  // keyword ("paris") keeps it: the keyword is what the operations read.
  if (engine::prime_meridian_by_name(datum.prime_meridian.name) == nullptr) {
    if (auto pm = query_prime_meridian(db, "EPSG", record->prime_meridian_code); pm.ok()) {
      datum.prime_meridian.name = std::move(pm->name);
    }
  }
  engine::OpResult<EllipsoidRecord> e = query_ellipsoid(db, "EPSG", record->ellipsoid_code);
  if (!e.ok()) return;
  engine::OpResult<engine::Ellipsoid> built =
      e->inv_flattening
          ? engine::Ellipsoid::from_a_rf(e->semi_major_axis, *e->inv_flattening)
          : engine::Ellipsoid::from_a_b(e->semi_major_axis, e->semi_minor_axis.value_or(e->semi_major_axis));
  if (built.ok()) datum.ellipsoid = *built;
  datum.ellipsoid_name = e->name;
  datum.ellipsoid_keyword = crs::builtin_ellipsoid_keyword(e->name, datum.ellipsoid);
}

engine::OpStatus attach_datum_record(const CrsDatabase& db, crs::Crs& crs, std::string_view datum_code) {
  MERIDRA_TRY(std::optional<DatumEnsembleRecord> e, query_geodetic_datum_ensemble(db, "EPSG", datum_code));
  if (!e) return common::Unit{};
  crs::DatumEnsemble record = datum_record_from_ensemble(std::move(*e));
  if (crs::GeodeticDatum* datum = geodetic_datum_of(crs)) {
    datum->ensemble = std::move(record);
  } else if (crs.kind() == crs::CrsKind::Projected) {
    std::get<crs::ProjectedCrs>(crs.payload()).base.datum.ensemble = std::move(record);
  }
  return common::Unit{};
}

struct ProjectedUnit {
  std::string units_text = " +units=m";
  std::string name = "metre";
  double factor = 1.0;
  // The directions of the coordinate system's axes in their order; Unspecified for one that is not a map
  // direction (a polar grid's "South along 90°E").
  std::vector<crs::AxisDirection> directions;
  // The unit of a third axis pointing up: the ellipsoidal height of a projected 3D CRS (LUREF / Luxembourg
  // TM (3D), whose base is a geographic 3D CRS); none for a CRS of two axes.
  std::optional<crs::UnitOfMeasure> height;
};

std::optional<crs::UnitOfMeasure> unit_of_axis(const CrsDatabase& db, const SqlRow& axis) {
  const std::string uom_authority = column_text(axis, 0).value_or("EPSG");
  const std::optional<std::string> uom_code = column_text(axis, 1);
  if (!uom_code || !is_code_token(uom_authority) || !is_code_token(*uom_code)) return std::nullopt;
  engine::OpResult<UnitOfMeasureRecord> found = query_unit_of_measure(db, uom_authority, *uom_code);
  if (!found.ok()) return std::nullopt;
  return crs::UnitOfMeasure{found->name, found->conv_factor, crs::UnitKind::Linear};
}

// The linear unit of a projected CRS (that of the first axis of its coordinate system) and the directions
// of its axes.
engine::OpResult<ProjectedUnit> projected_unit(const CrsDatabase& db, std::string_view authority,
                                               std::string_view code) {
  engine::OpResult<SqlRows> cs = db.query(projected_crs_row_sql(authority, code));
  if (!cs.ok()) return op_error(OpErrorKind::Other);
  if (cs->empty()) return ProjectedUnit{};
  const std::optional<std::string> cs_authority = column_text(cs->front(), 3);
  const std::optional<std::string> cs_code = column_text(cs->front(), 4);
  if (!cs_authority || !cs_code || !is_code_token(*cs_authority) || !is_code_token(*cs_code)) return ProjectedUnit{};
  MERIDRA_TRY(SqlRows axes,
              db.query(axis_rows_sql("uom_auth_name, uom_code, orientation", *cs_authority, *cs_code)));
  if (axes.empty()) return ProjectedUnit{};
  ProjectedUnit unit;
  for (const SqlRow& axis : axes) {
    unit.directions.push_back(
        crs::map_direction_named(column_text(axis, 2).value_or("")).value_or(crs::AxisDirection::Unspecified));
  }
  if (axes.size() == 3 && common::to_ascii_lower(column_text(axes[2], 2).value_or("")) == "up") {
    unit.height = unit_of_axis(db, axes[2]).value_or(crs::unit_metre());
    unit.directions.pop_back();
  }
  const std::optional<std::string> uom_code = column_text(axes.front(), 1);
  if (!uom_code) return unit;
  if (std::optional<crs::UnitOfMeasure> first = unit_of_axis(db, axes.front())) {
    unit.name = std::move(first->name);
    unit.factor = first->factor;
  }
  unit.units_text = unit_proj_string(*uom_code, unit.factor);
  return unit;
}

crs::UnitKind unit_kind(std::string_view type) {
  if (type == "length") return crs::UnitKind::Linear;
  if (type == "angle") return crs::UnitKind::Angular;
  // The model has no time unit for an axis; a vertical axis in anything but a length is a scale.
  return crs::UnitKind::Scale;
}

// What a geographic CRS's coordinate system says beyond the latitude-first degrees its PROJ text gives:
// the angle unit when it is not the degree (the grad of EPSG:4807 NTF (Paris) and of the projected CRSs on
// it), and whether longitude comes first (the "(lon-lat)" CRSs of the French overseas datums, EPSG:7084
// and others). Nothing when the coordinate system cannot be read.
struct GeographicAxes {
  std::optional<crs::UnitOfMeasure> angle;
  bool longitude_first = false;
};

GeographicAxes geographic_axes(const CrsDatabase& db, std::string_view authority, std::string_view code) {
  GeographicAxes out;
  engine::OpResult<SqlRows> cs = db.query(
      authority_code_rows_sql("coordinate_system_auth_name, coordinate_system_code", "geodetic_crs", authority, code));
  if (!cs.ok() || cs->empty()) return out;
  const std::optional<std::string> cs_authority = column_text(cs->front(), 0);
  const std::optional<std::string> cs_code = column_text(cs->front(), 1);
  if (!cs_authority || !cs_code || !is_code_token(*cs_authority) || !is_code_token(*cs_code)) return out;
  engine::OpResult<SqlRows> axes =
      db.query(axis_rows_sql("uom_auth_name, uom_code, orientation", *cs_authority, *cs_code));
  if (!axes.ok() || axes->empty()) return out;
  const std::string first = column_text(axes->front(), 2).value_or("");
  out.longitude_first = crs::map_direction_named(first) == crs::AxisDirection::East;
  const std::optional<std::string> uom_authority = column_text(axes->front(), 0);
  const std::optional<std::string> uom_code = column_text(axes->front(), 1);
  if (!uom_authority || !uom_code || !is_code_token(*uom_authority) || !is_code_token(*uom_code)) return out;
  // Nearly every geographic CRS is in degrees: the two degree codes need no look-up.
  if (*uom_authority == "EPSG" && (*uom_code == "9122" || *uom_code == "9102")) return out;
  engine::OpResult<UnitOfMeasureRecord> unit = query_unit_of_measure(db, *uom_authority, *uom_code);
  if (!unit.ok() || unit->type != "angle" || !(unit->conv_factor > 0)) return out;
  crs::UnitOfMeasure angle{unit->name, unit->conv_factor, crs::UnitKind::Angular};
  if (!crs::is_degree(angle)) out.angle = angle;
  return out;
}

void set_angle_unit(crs::CoordinateSystem& cs, const std::optional<crs::UnitOfMeasure>& unit) {
  if (!unit) return;
  for (crs::Axis& axis : cs.axes) {
    if (axis.unit.kind == crs::UnitKind::Angular) axis.unit = *unit;
  }
}

engine::OpResult<crs::Crs> geodetic_crs(const CrsDatabase& db, const GeodeticCrsRecord& g, std::string_view authority,
                                        std::string_view code) {
  MERIDRA_TRY(std::string datum, datum_proj_string(db, g.datum_code));
  const std::string text = g.type == "geocentric" ? "+proj=geocent " + datum + " +units=m +no_defs +type=crs"
                                                  : "+proj=longlat " + datum + " +no_defs +type=crs";
  MERIDRA_TRY(crs::Crs crs, crs::parse_proj_string(text));
  set_name_and_identifier(crs, g.name, authority, code);
  if (crs::GeodeticDatum* d = geodetic_datum_of(crs)) refresh_geodetic_datum(db, *d, g.datum_code);
  if (crs.kind() == crs::CrsKind::Geographic) {
    crs::CoordinateSystem& cs = std::get<0>(crs.payload()).coordinate_system;
    // The ellipsoidal height of a geographic 3D CRS is an axis of its own, which the PROJ text cannot say.
    if (g.type == "geographic 3D") cs = crs::geographic_3d_axes();
    const GeographicAxes axes = geographic_axes(db, authority, code);
    set_angle_unit(cs, axes.angle);
    if (axes.longitude_first && cs.axes.size() >= 2) std::swap(cs.axes[0], cs.axes[1]);
  }
  MERIDRA_CHECK(attach_datum_record(db, crs, g.datum_code));
  return crs;
}

// The conversion as the dataset defines it, method and parameters by their EPSG names (in degrees and
// metres), beside the PROJ view the text gave: the WKT writers print this view, and a method's variant
// (the 1SP variant B, the Belgian 2SP, the Pseudo-Mercator) reads back from it as the same projection.
void set_epsg_view(const ConversionRecord& record, std::vector<ProjUnitParameter> parameters,
                   crs::Conversion& conversion) {
  conversion.name = record.method_name;
  conversion.parameters.clear();
  for (ProjUnitParameter& p : parameters) {
    const crs::ProjKeyKind kind = crs::proj_key_kind(p.key);
    const crs::UnitOfMeasure unit = kind == crs::ProjKeyKind::Angle    ? crs::unit_degree()
                                    : kind == crs::ProjKeyKind::Length ? crs::unit_metre()
                                                                       : crs::unit_unity();
    conversion.parameters.push_back(crs::ConversionParameter::make(std::move(p.name), p.value, unit));
  }
}

engine::OpResult<crs::Crs> projected_crs(const CrsDatabase& db, const ProjectedCrsRecord& p, std::string_view authority,
                                         std::string_view code) {
  MERIDRA_TRY(ConversionRecord conversion, query_conversion(db, "EPSG", p.conversion_code));
  MERIDRA_TRY(GeodeticCrsRecord base, query_geodetic_crs(db, "EPSG", p.geodetic_crs_code));
  MERIDRA_TRY(std::string datum, datum_proj_string(db, base.datum_code));
  if (!is_code_token(authority) || !is_code_token(code)) return op_error(OpErrorKind::IllegalArgValue);
  MERIDRA_TRY(ProjectedUnit unit, projected_unit(db, authority, code));
  std::vector<ProjUnitParameter> parameters = conversion_parameters_in_proj_units(db, conversion);
  MERIDRA_TRY(std::string text,
              projection_proj_string_of(conversion.method_name, parameters, datum, unit.units_text));
  MERIDRA_TRY(crs::Crs crs, crs::parse_proj_string(text));
  set_name_and_identifier(crs, p.name, authority, code);
  if (crs.kind() == crs::CrsKind::Projected) {
    crs::ProjectedCrs& projected = std::get<crs::ProjectedCrs>(crs.payload());
    projected.base.name = base.name;
    projected.base.identifier = crs::Identifier{"EPSG", p.geodetic_crs_code};
    refresh_geodetic_datum(db, projected.base.datum, base.datum_code);
    set_angle_unit(projected.base.coordinate_system, geographic_axes(db, "EPSG", p.geodetic_crs_code).angle);
    // The values count in the directions of the dataset's axes: a westing or southing of a method that
    // gives easting and northing is that value turned round.
    const crs::UnitOfMeasure linear{unit.name, unit.factor, crs::UnitKind::Linear};
    projected.coordinate_system = crs::settle_map_axes(projected.conversion, unit.directions, linear);
    if (unit.height.has_value()) {
      projected.coordinate_system = crs::with_ellipsoidal_height(std::move(projected.coordinate_system), *unit.height);
    }
    set_epsg_view(conversion, std::move(parameters), projected.conversion);
    // The customary text of the Pseudo-Mercator states the sphere its map is computed on, with no place for
    // the datum's keyword, as its WKT reads back.
    if (crs::projects_on_semi_major_sphere(projected.conversion)) projected.base.datum.ellipsoid_keyword.reset();
  }
  MERIDRA_CHECK(attach_datum_record(db, crs, base.datum_code));
  return crs;
}

engine::OpResult<crs::Crs> vertical_crs(const CrsDatabase& db, const VerticalCrsRecord& v, std::string_view authority,
                                        std::string_view code) {
  MERIDRA_TRY(UnitOfMeasureRecord unit, query_unit_of_measure(db, v.uom_auth_name, v.uom_code));
  const crs::UnitOfMeasure axis_unit{unit.name, unit.conv_factor, unit_kind(unit.type)};
  const std::string orientation = common::to_ascii_lower(v.orientation);
  crs::VerticalCrs out;
  out.name = v.name;
  out.coordinate_system = orientation == "depth" || orientation == "down" ? crs::depth_axis_list(axis_unit)
                                                                         : crs::gravity_height_axis_list(axis_unit);
  MERIDRA_TRY(std::optional<DatumEnsembleRecord> e, query_vertical_datum_ensemble(db, "EPSG", v.datum_code));
  out.datum.name = v.datum_name;
  out.datum.identifier = crs::Identifier{"EPSG", v.datum_code};
  if (e) out.datum.ensemble = datum_record_from_ensemble(std::move(*e));
  out.identifier = crs::Identifier{std::string(authority), std::string(code)};
  return crs::Crs(std::move(out));
}

// The usage table that holds the CRS's usage rows, by kind; none for kinds without a usage.
std::optional<std::string_view> usage_table(crs::CrsKind kind) {
  switch (kind) {
    case crs::CrsKind::Geographic:
    case crs::CrsKind::Geocentric:
      return "geodetic_crs";
    case crs::CrsKind::Projected:
    case crs::CrsKind::DerivedProjected:
      return "projected_crs";
    case crs::CrsKind::Vertical:
      return "vertical_crs";
    case crs::CrsKind::Compound:
      return "compound_crs";
    default:
      return std::nullopt;
  }
}

bool mentions_large_scale(const std::optional<std::string>& scope) {
  return scope && common::to_ascii_lower(*scope).find("large scale") != std::string::npos;
}

// Of the CRS's usage rows, the one for large-scale work; among equals the smallest usage authority and
// code, then the first row.
std::optional<crs::Usage> choose_usage(const CrsDatabase& db, std::string_view table, std::string_view authority,
                                       std::string_view code) {
  engine::OpResult<SqlRows> rows = db.query(usage_rows_sql(
      "extent_auth_name, extent_code, scope_auth_name, scope_code, auth_name, code", table, authority, code));
  if (!rows.ok()) return std::nullopt;
  struct Candidate {
    int flag;
    std::string authority, code;
    crs::Usage usage;
  };
  std::optional<Candidate> best;
  for (const SqlRow& row : *rows) {
    const std::optional<std::string> extent_authority = column_text(row, 0), extent_code = column_text(row, 1),
                                     scope_authority = column_text(row, 2), scope_code = column_text(row, 3);
    if (!extent_authority || !extent_code || !scope_authority || !scope_code) return std::nullopt;
    if ((*extent_authority == "PROJ" && *extent_code == "EXTENT_UNKNOWN") ||
        (*scope_authority == "PROJ" && *scope_code == "SCOPE_UNKNOWN")) {
      continue;
    }
    std::optional<crs::Usage> usage = extent_by_code(db, *extent_authority, *extent_code);
    if (!usage) continue;
    usage->scope = scope_by_code(db, *scope_authority, *scope_code);
    Candidate c{mentions_large_scale(usage->scope) ? 0 : 1, column_text(row, 4).value_or(""),
                column_text(row, 5).value_or(""), std::move(*usage)};
    if (!best || std::tie(c.flag, c.authority, c.code) < std::tie(best->flag, best->authority, best->code)) {
      best = std::move(c);
    }
  }
  if (!best) return std::nullopt;
  return std::move(best->usage);
}

}  // namespace

engine::OpResult<crs::Crs> crs_by_epsg_code(const CrsDatabase& db, std::uint32_t code) {
  const std::string text = common::format_int(code);
  engine::OpResult<crs::Crs> found = crs_record_by_code(db, "EPSG", text);
  if (!found.ok()) return common::Err{explain_crs_failure(db, text, found.error())};
  return found;
}

namespace {

// The CRSs built from one image, by authority and code: the image never changes, so a CRS is built once
// (on the embedded image, once per process) and copied out again. A transformer's two CRSs and the ends of
// every step of the concatenated operations its search meets are mostly the same few.
struct KeptCrss {
  std::mutex mutex;
  std::unordered_map<std::string, crs::Crs> by_key;
};

engine::OpResult<crs::Crs> built_crs(const CrsDatabase& db, std::string_view authority, std::string_view code);

}  // namespace

engine::OpResult<crs::Crs> crs_record_by_code(const CrsDatabase& db, std::string_view authority,
                                              std::string_view code) {
  const std::shared_ptr<KeptCrss> kept = db.per_image<KeptCrss>();
  std::string key = std::string(authority) + ":" + std::string(code);
  {
    std::lock_guard<std::mutex> lock(kept->mutex);
    if (auto found = kept->by_key.find(key); found != kept->by_key.end()) return found->second;
  }
  MERIDRA_TRY(crs::Crs crs, built_crs(db, authority, code));
  std::lock_guard<std::mutex> lock(kept->mutex);
  return kept->by_key.emplace(std::move(key), std::move(crs)).first->second;
}

namespace {

engine::OpResult<crs::Crs> built_crs(const CrsDatabase& db, std::string_view authority, std::string_view code) {
  MERIDRA_TRY(crs::Crs crs, crs_definition_from_rows(db, authority, code));
  const std::optional<std::string_view> table = usage_table(crs.kind());
  if (!table || !is_code_token(authority) || !is_code_token(code)) return crs;
  std::optional<crs::Usage> usage;
  if (*table == "geodetic_crs" && authority == "EPSG" && code == "4326") {
    // WGS 84 is shown with the world as its area, whatever usage rows the dataset gives it.
    usage = extent_by_code(db, "EPSG", "1262");
    if (usage) usage->scope = scope_by_code(db, "EPSG", "1183");
  } else {
    usage = choose_usage(db, *table, authority, code);
  }
  if (usage) crs.set_usage(std::move(usage));
  return crs;
}

}  // namespace

engine::OpResult<crs::Crs> crs_definition_from_rows(const CrsDatabase& db, std::string_view authority,
                                                    std::string_view code, int depth) {
  if (engine::OpResult<GeodeticCrsRecord> g = query_geodetic_crs(db, authority, code); g.ok()) {
    if ((g->type.size() >= 10 && g->type.compare(0, 10, "geographic") == 0) || g->type == "geocentric") {
      return geodetic_crs(db, *g, authority, code);
    }
  }
  if (engine::OpResult<ProjectedCrsRecord> p = query_projected_crs(db, authority, code); p.ok()) {
    return projected_crs(db, *p, authority, code);
  }
  if (engine::OpResult<VerticalCrsRecord> v = query_vertical_crs(db, authority, code); v.ok()) {
    return vertical_crs(db, *v, authority, code);
  }
  engine::OpResult<CompoundCrsRecord> c = query_compound_crs(db, authority, code);
  if (!c.ok() || depth >= kMaxCompoundDepth) return op_error(OpErrorKind::FileNotFoundOrInvalid);
  MERIDRA_TRY(crs::Crs horizontal, crs_definition_from_rows(db, c->horiz_crs_auth_name, c->horiz_crs_code, depth + 1));
  MERIDRA_TRY(crs::Crs vertical,
              crs_definition_from_rows(db, c->vertical_crs_auth_name, c->vertical_crs_code, depth + 1));
  crs::CompoundCrs compound;
  compound.name = c->name;
  compound.components.push_back(std::move(horizontal));
  compound.components.push_back(std::move(vertical));
  compound.identifier = crs::Identifier{std::string(authority), std::string(code)};
  return crs::Crs(std::move(compound));
}

std::optional<std::string> scope_by_code(const CrsDatabase& db, std::string_view authority, std::string_view code) {
  if (!is_code_token(authority) || !is_code_token(code)) return std::nullopt;
  engine::OpResult<SqlRows> rows = db.query(authority_code_rows_sql("scope", "scope", authority, code));
  if (!rows.ok() || rows->empty()) return std::nullopt;
  return column_text(rows->front(), 0);
}

std::optional<crs::Usage> extent_by_code(const CrsDatabase& db, std::string_view authority, std::string_view code) {
  if (!is_code_token(authority) || !is_code_token(code)) return std::nullopt;
  engine::OpResult<SqlRows> rows = db.query(
      authority_code_rows_sql("description, south_lat, north_lat, west_lon, east_lon", "extent", authority, code));
  if (!rows.ok() || rows->empty()) return std::nullopt;
  const SqlRow& row = rows->front();
  const std::optional<double> south = column_number(row, 1), north = column_number(row, 2),
                              west = column_number(row, 3), east = column_number(row, 4);
  if (row.size() < 5 || !south || !north || !west || !east) return std::nullopt;
  crs::Usage usage;
  usage.area = column_text(row, 0);
  usage.west = *west;
  usage.south = *south;
  usage.east = *east;
  usage.north = *north;
  return usage;
}

crs::DatumEnsemble datum_record_from_ensemble(DatumEnsembleRecord e) {
  crs::DatumEnsemble out;
  out.name = std::move(e.name);
  crs::EnsembleMembers::Builder members(e.members.size());
  for (EnsembleMemberRecord& m : e.members) {
    members.add(m.name, crs::Identifier{std::move(m.member_auth_name), std::move(m.member_code)});
  }
  out.members = std::move(members).finish();
  if (e.ellipsoid) {
    const EllipsoidRecord& el = *e.ellipsoid;
    out.ellipsoid_name = el.name;
    out.a = el.semi_major_axis;
    out.rf = el.inv_flattening.value_or(0.0);
    out.b = el.semi_minor_axis ? *el.semi_minor_axis
                               : (out.rf != 0.0 ? out.a - out.a / out.rf : out.a);
  }
  out.identifier = crs::Identifier{std::move(e.auth_name), std::move(e.code)};
  out.accuracy = e.accuracy;
  return out;
}

}  // namespace meridra::db
