#include "crs/projected_equivalence.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "compiler/same_computation.hpp"
#include "crs/conversion_reading.hpp"
#include "crs/epsg_projection.hpp"
#include "crs/fixed_method_parameters.hpp"
#include "crs/map_points.hpp"
#include "crs/name_tables.hpp"
#include "crs/projected_unit.hpp"
#include "engine/core/angles.hpp"
#include "engine/core/param_value.hpp"
#include "projections/tmerc.hpp"

namespace meridra::crs {

namespace {

using Reading = ParameterReading;
using Readings = ParameterReadings;

constexpr double kUtmScale = 0.9996;
constexpr double kUtmFalseEasting = 500000;
constexpr double kUtmFalseNorthingSouth = 10000000;
// Whole numbers up to this size are exact doubles, and their integer casts exact.
constexpr double kLargestWrittenWhole = 1e15;

bool close(double x, double y) {
  return std::fabs(x - y) <= 1e-10 * std::fmax(1.0, std::fmax(std::fabs(x), std::fabs(y)));
}

// How two readings of a key agree: numbers by the digits they are written with (lengths counted also in
// the CRS's linear unit, `unit` metres), other values as text, a bare key only with a bare key.
ValueAgreement same_reading(std::string_view key, const Reading& x, const Reading& y, double unit) {
  if (x.number.has_value() && y.number.has_value()) {
    if (*x.number == *y.number) return ValueAgreement::Same;
    return value_agreement(parameter_kind(key), *x.number, *y.number, unit);
  }
  const bool same = x.number.has_value() == y.number.has_value() && x.text == y.text;
  return same ? ValueAgreement::Same : ValueAgreement::Different;
}

// What the absence of a key means to every projection: the origin, false origin and scale.
std::optional<double> value_when_absent(std::string_view key) {
  if (key == "k_0") return 1.0;
  if (key == "lat_0" || key == "lon_0" || key == "x_0" || key == "y_0") return 0.0;
  return std::nullopt;
}

// Whether readings_of reads the EPSG parameter by its name: it has no PROJ key. A name of the parameter
// table has a PROJ key in every method (the method decides only which key).
bool read_by_name(const ConversionParameter& p) {
  return !proj_parameter_key(p.name).has_value() && !epsg_parameter_name(p.name).has_value();
}

// The readings of a conversion of the PROJ keyword `method` with these EPSG parameters and this PROJ view.
// `in_use`, when given, holds the keys the projection reads: the other projection parameters are left out.
Readings readings_of(std::string_view method, const std::vector<ConversionParameter>& parameters,
                     const std::vector<ProjParam>& proj_params, const std::vector<std::string>* in_use = nullptr) {
  const bool has_k_0 = first_proj_param(proj_params, "k_0") != nullptr;
  Readings out;
  out.reserve(proj_params.size() + parameters.size() + 1);
  // Few keys: a list is searched faster than a set is built.
  std::vector<std::string_view> decided;
  decided.reserve(proj_params.size());
  for (const ProjParam& p : proj_params) {
    if (in_use != nullptr && !is_step_frame_key(p.key) &&
        std::find(in_use->begin(), in_use->end(), p.key) == in_use->end()) {
      continue;
    }
    // The unit is compared as the CRS's linear unit; "k_0" wins over "k" whatever their order.
    if (p.key == "units" || p.key == "to_meter" || (p.key == "k" && has_k_0)) continue;
    // "+no_off" is the oblique Mercator's other spelling of "+no_uoff", which its WKT reads back as.
    const std::string_view key = p.key == "k"                               ? std::string_view("k_0")
                                 : method == "omerc" && p.key == "no_off" ? std::string_view("no_uoff")
                                                                          : std::string_view(p.key);
    // The first entry of a key decides, as it does for the operation.
    if (std::find(decided.begin(), decided.end(), key) != decided.end()) continue;
    decided.push_back(key);
    // Easting, northing is what the absence of "+axis=" means.
    if (key == "axis" && p.value == "enu") continue;
    // `p` is the first entry of its key: the one the operation's list reads.
    Reading r;
    if (p.value.has_value()) {
      r.number = parameter_kind(key) == ParameterKind::Angle ? engine::param_value_angle(*p.value)
                                                              : engine::param_value_f64(*p.value);
      if (!r.number.has_value()) r.text = p.value;
    }
    out.emplace(std::string(key), std::move(r));
  }
  // The conics with two standard parallels are symmetric in them: which one a text names first says
  // nothing about the projection.
  if (method == "lcc" || method == "aea" || method == "eqdc") {
    auto* first = out.find("lat_1");
    auto* second = out.find("lat_2");
    if (first != nullptr && second != nullptr && first->second.number.has_value() &&
        second->second.number.has_value() && *second->second.number < *first->second.number) {
      std::swap(first->second, second->second);
    }
  }
  // The Lambert conformal with one parallel and no lat_1 has it at its latitude of origin (the 1SP, whose WKT
  // states the one latitude).
  if (method == "lcc" && out.find("lat_1") == nullptr && out.find("lat_2") == nullptr) {
    if (const auto* origin = out.find("lat_0"); origin != nullptr && origin->second.number.has_value()) {
      Reading at_origin = origin->second;
      out.emplace("lat_1", std::move(at_origin));
    }
  }
  // The oblique Mercator turns its grid by the azimuth where it is given no rectified grid angle (ESRI's
  // Hotine texts state none, the dataset's CRSs state the same angle).
  if (method == "omerc" && out.find("gamma") == nullptr) {
    if (const auto* azimuth = out.find("alpha"); azimuth != nullptr && azimuth->second.number.has_value()) {
      Reading of_azimuth = azimuth->second;
      out.emplace("gamma", std::move(of_azimuth));
    }
  }
  // A parameter with a PROJ key is among the readings already; only the others are compared by name. A
  // value the method fixes (the Krovak Modified's coefficients), stated or not, is the method's own.
  const std::vector<ConversionParameter> fixed = fixed_method_parameters(method);
  for (const ConversionParameter& p : parameters) {
    if (!read_by_name(p)) continue;
    const double value = p.value * p.unit.factor;
    const bool method_value = std::any_of(fixed.begin(), fixed.end(), [&](const ConversionParameter& f) {
      return common::equals_ignore_ascii_case(f.name, p.name) && close(f.value * f.unit.factor, value);
    });
    if (!method_value) out.emplace("#" + p.name, Reading{value, std::nullopt});
  }
  return out;
}

Readings readings_of(const Conversion& conversion, const std::vector<std::string>* in_use = nullptr) {
  return readings_of(conversion.method, conversion.parameters, conversion.proj_params, in_use);
}

// How every reading of `a` is matched in `b`, or agrees with the value its absence means: the farthest.
ValueAgreement covered_by(const Readings& a, const Readings& b, double unit) {
  ValueAgreement out = ValueAgreement::Same;
  std::size_t at = 0;
  for (const auto& [key, reading] : a) {
    const auto* match = b.find(key, at++);
    if (match != nullptr) {
      out = farther(out, same_reading(key, reading, match->second, unit));
    } else {
      const std::optional<double> absent = value_when_absent(key);
      if (!absent.has_value() || !reading.number.has_value()) return ValueAgreement::Different;
      out = farther(out, same_reading(key, reading, Reading{absent, std::nullopt}, unit));
    }
    if (out == ValueAgreement::Different) return out;
  }
  return out;
}

// Whether the projection's result depends on the text's value of the key: it reads the key, and does not fix
// the value itself (the "+lon_0" of a projection that sets its own central meridian).
bool depends_on(const engine::ProjectionReading& reading, std::string_view key) {
  const engine::ProjectionTrace& t = reading.trace;
  if ((key == "lat_0" && t.phi0_fixed) || (key == "lon_0" && t.lam0_fixed) || (key == "k_0" && t.k0_fixed) ||
      (key == "x_0" && t.x0_fixed) || (key == "y_0" && t.y0_fixed)) {
    return false;
  }
  const auto reads = [&](std::string_view k) {
    return std::find(reading.keys.begin(), reading.keys.end(), k) != reading.keys.end();
  };
  // The readings hold a text's "k" as "k_0".
  return reads(key) || (key == "k_0" && reads("k"));
}

// Whether a key both projections' results depend on holds values a unit of their last digit or more apart.
bool stated_alike_apart(const Readings& x, const engine::ProjectionReading& read_x, const Readings& y,
                        const engine::ProjectionReading& read_y, double unit) {
  for (const auto& [key, reading] : x) {
    if (!depends_on(read_x, key) || !depends_on(read_y, key)) continue;
    const auto* match = y.find(key);
    if (match != nullptr && same_reading(key, reading, match->second, unit) == ValueAgreement::Different) return true;
  }
  return false;
}

// Whether the two list the same keys in one order, as readings of two texts of one map mostly do.
bool same_keys_in_order(const Readings& a, const Readings& b) {
  auto x = a.begin(), y = b.begin();
  for (; x != a.end() && y != b.end(); ++x, ++y) {
    if (x->first != y->first) return false;
  }
  return x == a.end() && y == b.end();
}

ValueAgreement covered_both_ways(const Readings& a, const Readings& b, double unit) {
  // Keys alike: each reading is matched by the one beside it, both ways at once (same_reading is symmetric).
  if (same_keys_in_order(a, b)) {
    ValueAgreement out = ValueAgreement::Same;
    for (auto x = a.begin(), y = b.begin(); x != a.end() && out != ValueAgreement::Different; ++x, ++y) {
      out = farther(out, same_reading(x->first, x->second, y->second, unit));
    }
    return out;
  }
  const ValueAgreement one_way = covered_by(a, b, unit);
  return one_way == ValueAgreement::Different ? one_way : farther(one_way, covered_by(b, a, unit));
}

}  // namespace

ProjectedCrs as_transverse_mercator(ProjectedCrs crs) {
  make_transverse_mercator(crs);
  return crs;
}

namespace {

// The zone of a UTM conversion's PROJ view, where it reads as a finite number; without "+zone", the zone the
// projection takes from "+lon_0" (31 without either), which its texts then name.
std::optional<double> utm_zone(const Conversion& conversion) {
  if (conversion.method != "utm") return std::nullopt;
  const ProjParam* zone_param = first_proj_param(conversion.proj_params, "zone");
  if (zone_param == nullptr) {
    const engine::OpResult<int> zone = projections::utm_zone(proj_param_list(conversion.proj_params));
    if (!zone.ok()) return std::nullopt;
    return *zone;
  }
  const std::optional<double> zone =
      zone_param->value.has_value() ? engine::param_value_f64(*zone_param->value) : std::nullopt;
  if (!zone.has_value() || !std::isfinite(*zone)) return std::nullopt;
  return zone;
}

// The zone's constants, written once for the process, each as format_shortest writes it.
struct ZoneTexts {
  std::string scale = common::format_shortest(kUtmScale);
  std::string false_easting = common::format_shortest(kUtmFalseEasting);
  std::string false_northing_south = common::format_shortest(kUtmFalseNorthingSouth);
};

const ZoneTexts& zone_texts() {
  static const ZoneTexts texts;
  return texts;
}

// Zones are 6 degrees wide from 180 W.
double zone_meridian(double zone) { return 6.0 * zone - 183.0; }

// The meridian of a whole zone is a whole number of degrees, which format_shortest writes as the integer's
// digits: written as an integer, the text is the same without the shortest-form search.
bool written_whole(double lon) { return std::fabs(lon) <= kLargestWrittenWhole && lon == std::trunc(lon); }

bool southern(const std::vector<ProjParam>& params) { return first_proj_param(params, "south") != nullptr; }

// The entries that stand for the zone of a UTM PROJ view in its transverse Mercator's, which the view's
// other entries follow.
std::vector<ProjParam> zone_entries(const std::vector<ProjParam>& params, double zone) {
  const ZoneTexts& texts = zone_texts();
  const bool south = southern(params);
  std::vector<ProjParam> out;
  out.reserve(params.size() + 4);
  out.push_back({"lat_0", "0"});
  const double lon = zone_meridian(zone);
  out.push_back({"lon_0", written_whole(lon) ? common::format_int(static_cast<std::int64_t>(lon))
                                             : common::format_shortest(lon)});
  out.push_back({"k_0", texts.scale});
  out.push_back({"x_0", texts.false_easting});
  out.push_back({"y_0", south ? texts.false_northing_south : "0"});
  return out;
}

// The entries the readings leave to the CRS's unit.
bool unit_entry(const ProjParam& p) {
  const std::string_view key = p.key;
  return key == "units" || key == "to_meter";
}

// Whether the two lists hold the same entries in one order, those `pass_over` takes left out.
template <class PassOver>
bool same_entries_passing_over(const std::vector<ProjParam>& x, const std::vector<ProjParam>& y, PassOver pass_over) {
  auto i = x.begin(), j = y.begin();
  while (true) {
    while (i != x.end() && pass_over(*i)) ++i;
    while (j != y.end() && pass_over(*j)) ++j;
    if (i == x.end() || j == y.end()) return i == x.end() && j == y.end();
    if (!(*i == *j)) return false;
    ++i;
    ++j;
  }
}

// Without "+zone" the central meridian is the zone's, whatever "+lon_0" says.
bool stands_for_zone(const ProjParam& p) { return p.key == "zone" || p.key == "south" || p.key == "lon_0"; }

}  // namespace

std::optional<std::vector<ProjParam>> transverse_mercator_view(const Conversion& conversion) {
  const std::optional<double> zone = utm_zone(conversion);
  if (!zone.has_value()) return std::nullopt;
  std::vector<ProjParam> out = zone_entries(conversion.proj_params, *zone);
  for (const ProjParam& p : conversion.proj_params) {
    if (!stands_for_zone(p)) out.push_back(p);
  }
  return out;
}

std::optional<UtmViewOrigin> utm_view_origin(const Conversion& conversion) {
  const std::optional<double> zone = utm_zone(conversion);
  if (!zone.has_value()) return std::nullopt;
  const double lon = zone_meridian(*zone);
  if (!written_whole(lon)) return std::nullopt;
  // The false origin's texts read back as the numbers format_shortest wrote; the meridian's integer digits
  // read as that many degrees, which the angle's reading multiplies into radians, its sign aside.
  static const double false_easting = *engine::param_value_f64(zone_texts().false_easting);
  static const double false_northing_south = *engine::param_value_f64(zone_texts().false_northing_south);
  return UtmViewOrigin{false_easting, southern(conversion.proj_params) ? false_northing_south : 0.0,
                       lon * engine::kDegToRad};
}

std::optional<bool> utm_views_alike(const Conversion& a, const Conversion& b) {
  const std::optional<double> zone_a = utm_zone(a);
  const std::optional<double> zone_b = zone_a.has_value() ? utm_zone(b) : std::nullopt;
  if (!zone_b.has_value()) return std::nullopt;
  // The zone's entries come first and hold no unit entry: the same meridian (format_shortest writes no two
  // numbers alike) and hemisphere write the same entries, then the entries that follow them are compared.
  if (zone_meridian(*zone_a) != zone_meridian(*zone_b) || southern(a.proj_params) != southern(b.proj_params)) {
    return false;
  }
  return same_entries_passing_over(a.proj_params, b.proj_params,
                                   [](const ProjParam& p) { return stands_for_zone(p) || unit_entry(p); });
}

void make_transverse_mercator(ProjectedCrs& crs) {
  std::optional<std::vector<ProjParam>> view = transverse_mercator_view(crs.conversion);
  if (!view.has_value()) return;
  crs.conversion.method = "tmerc";
  crs.conversion.proj_params = std::move(*view);
}

namespace {

bool units_agree(double ua, double ub) { return std::fabs(ua - ub) <= 1e-10 * std::fmax(ua, ub); }

// The conversion the map stands for: the CRS's own where the view is its own, else a copy of it with the
// view's method and PROJ view, kept in `copy`.
const Conversion& conversion_of(const MapView& map, std::optional<Conversion>& copy) {
  const Conversion& own = map.crs.conversion;
  if (map.method == own.method && &map.proj_params == &own.proj_params) return own;
  Conversion& made = copy.emplace(own);
  made.method = std::string(map.method);
  made.proj_params = map.proj_params;
  return made;
}

MapView own_view(const ProjectedCrs& crs) { return MapView{crs, crs.conversion.method, crs.conversion.proj_params}; }

}  // namespace

bool agreement_holds(ValueAgreement agreement, const MapView& a, const MapView& b) {
  if (agreement == ValueAgreement::Same || agreement == ValueAgreement::Different) {
    return agreement == ValueAgreement::Same;
  }
  std::optional<Conversion> copy_a, copy_b;
  const engine::Ellipsoid figure_a = map_figure(a.crs), figure_b = map_figure(b.crs);
  const std::optional<bool> placed = maps_place_points_within(
      PlacedMap{conversion_of(a, copy_a), figure_a, a.crs.base.datum.prime_meridian.longitude, a.crs.usage},
      PlacedMap{conversion_of(b, copy_b), figure_b, b.crs.base.datum.prime_meridian.longitude, b.crs.usage},
      points_within_metres(agreement));
  // With no area to place points on, the digits decide alone: a value that rounds to the other is it, one
  // rounded the other way is not.
  return placed.value_or(agreement == ValueAgreement::Rounded);
}

namespace {

// Where the readings of some parameter are a unit or more apart: the two compared again on the parameters
// their projections read.
bool used_parameters_agree(const ProjectedCrs& a, const ProjectedCrs& b) {
  const auto used_a = read_conversion(a.conversion, a.base.datum.ellipsoid);
  const auto used_b = read_conversion(b.conversion, b.base.datum.ellipsoid);
  if (!used_a.ok() || !used_b.ok()) return false;
  return agreement_holds(covered_both_ways(readings_of(a.conversion, &used_a->keys),
                                           readings_of(b.conversion, &used_b->keys), projected_linear_factor(a)),
                         own_view(a), own_view(b));
}

}  // namespace

bool conversions_and_units_agree(const ProjectedCrs& a, const ProjectedCrs& b) {
  const double unit = projected_linear_factor(a);
  if (!units_agree(unit, projected_linear_factor(b))) return false;
  const ValueAgreement all = covered_both_ways(readings_of(a.conversion), readings_of(b.conversion), unit);
  if (all != ValueAgreement::Different) return agreement_holds(all, own_view(a), own_view(b));
  return used_parameters_agree(a, b);
}

namespace {

// The EPSG method a map is of: its conversion's own name, else that of its PROJ keyword, spelt as a key of
// names (a WKT1 text names the method with underscores).
std::string epsg_method_key(const MapView& map) {
  const std::string& name = map.crs.conversion.name;
  if (!name.empty()) return parameter_name_key(name);
  return parameter_name_key(proj_to_epsg_method(map.method).value_or(map.method));
}

// What a projection's set-up step does not hold, from the readings of all parameters: the directions of the
// map axes ("+axis=", which the operation applies around the projection; easting, northing without it) and
// the parameters only the EPSG view holds. A number that is no finite number agrees with nothing, also where
// the step holds the same.
bool frames_agree(const Readings& a, const Readings& b) {
  const auto apart = [](const Readings& x, const Readings& y) {
    for (const auto& [key, reading] : x) {
      if (reading.number.has_value() && !std::isfinite(*reading.number)) return true;
      if (key != "axis" && !key.starts_with('#')) continue;
      const auto* match = y.find(key);
      if (match == nullptr || same_reading(key, reading, match->second, 1) != ValueAgreement::Same) return true;
    }
    return false;
  };
  return !apart(a, b) && !apart(b, a);
}

Readings readings_of(const MapView& map, const std::vector<std::string>* in_use = nullptr) {
  return readings_of(map.method, map.crs.conversion.parameters, map.proj_params, in_use);
}

}  // namespace

bool maps_agree(const ProjectedCrs& a, const ProjectedCrs& b, bool on_one_map_figure) {
  return maps_agree(own_view(a), own_view(b), on_one_map_figure);
}

bool maps_agree(const MapView& a, const MapView& b, bool on_one_map_figure) {
  // The view keeps the CRS's "+units=" and "+to_meter=" entries: the unit is the CRS's.
  const auto unit = [](const MapView& map) {
    return map.readings != nullptr ? map.readings->unit : projected_linear_factor(map.crs);
  };
  if (!units_agree(unit(a), unit(b))) return false;
  const bool one_method = a.method == b.method;
  if (!one_method && epsg_method_key(a) != epsg_method_key(b)) return false;
  // The readings made beforehand, else made here.
  std::optional<Readings> made_a, made_b;
  const Readings& ra = a.readings != nullptr ? a.readings->parameters : made_a.emplace(readings_of(a));
  const Readings& rb = b.readings != nullptr ? b.readings->parameters : made_b.emplace(readings_of(b));
  const bool by_parameters = one_method && on_one_map_figure;
  if (by_parameters) {
    const ValueAgreement all = covered_both_ways(ra, rb, unit(a));
    if (all != ValueAgreement::Different) return agreement_holds(all, a, b);
  }
  std::optional<Conversion> copy_a, copy_b;
  const auto used_a = read_conversion(conversion_of(a, copy_a), a.crs.base.datum.ellipsoid);
  const auto used_b = read_conversion(conversion_of(b, copy_b), b.crs.base.datum.ellipsoid);
  if (!used_a.ok() || !used_b.ok()) return false;
  if (by_parameters) {
    const Readings used_ra = readings_of(a, &used_a->keys), used_rb = readings_of(b, &used_b->keys);
    const ValueAgreement used = covered_both_ways(used_ra, used_rb, unit(a));
    if (used != ValueAgreement::Different) return agreement_holds(used, a, b);
    // A parameter the projections read that both state is compared by its digits alone, whatever else one of
    // them states: the set-up steps' numbers, compared within 1e-11 of their size, took a false northing of
    // 8000 km a tenth of a millimetre off, or a Krovak's latitude of its centre 0.0001" off, for the same.
    if (stated_alike_apart(used_ra, *used_a, used_rb, *used_b, unit(a))) return false;
  }
  return frames_agree(ra, rb) && engine::same_computation(used_a->step, used_b->step);
}

void ParameterReadings::emplace(std::string key, ParameterReading reading) {
  if (find(key) == nullptr) entries_.emplace_back(std::move(key), std::move(reading));
}

const ParameterReadings::Entry* ParameterReadings::find(std::string_view key) const noexcept {
  for (const Entry& e : entries_) {
    if (e.first == key) return &e;
  }
  return nullptr;
}

const ParameterReadings::Entry* ParameterReadings::find(std::string_view key, std::size_t at) const noexcept {
  if (at < entries_.size() && entries_[at].first == key) return &entries_[at];
  return find(key);
}

ParameterReadings::Entry* ParameterReadings::find(std::string_view key) noexcept {
  return const_cast<Entry*>(std::as_const(*this).find(key));
}

ConversionReadings conversion_readings(const ProjectedCrs& crs) {
  return ConversionReadings{projected_linear_factor(crs), readings_of(crs.conversion)};
}

ConversionReadings conversion_readings(const ProjectedCrs& crs, std::string_view method,
                                       const std::vector<ProjParam>& proj_params) {
  // The unit reads the first "units" and "to_meter" entries, which `proj_params` holds as the CRS does.
  return ConversionReadings{projected_linear_factor(crs),
                            readings_of(method, crs.conversion.parameters, proj_params)};
}

namespace {

// Whether readings_of reads the two lists of EPSG parameters alike: those it reads by name (read_by_name),
// the same names in one order, each value the same number in its unit's base (a NaN is never the same).
// Lists alike throughout, as a text of a dataset CRS mostly states them, are read alike at once; a UTM zone
// read from a PROJ text states none of the parameters its zone stands for, all of which have PROJ keys.
bool same_parameters_read(const std::vector<ConversionParameter>& x, const std::vector<ConversionParameter>& y) {
  const auto same = [](const ConversionParameter& p, const ConversionParameter& q) {
    return p.name == q.name && p.value * p.unit.factor == q.value * q.unit.factor;
  };
  if (std::equal(x.begin(), x.end(), y.begin(), y.end(), same)) return true;
  auto i = x.begin();
  auto j = y.begin();
  while (true) {
    i = std::find_if(i, x.end(), read_by_name);
    j = std::find_if(j, y.end(), read_by_name);
    if (i == x.end() || j == y.end()) return i == x.end() && j == y.end();
    if (!same(*i, *j)) return false;
    ++i;
    ++j;
  }
}

}  // namespace

// readings_of passes over the unit entries, and "k_0", which it looks for in the whole view, is none of them.
bool same_but_unit_entries(const std::vector<ProjParam>& x, const std::vector<ProjParam>& y) {
  return same_entries_passing_over(x, y, unit_entry);
}

std::optional<ValueAgreement> readings_agree(const ConversionReadings& ra, const ConversionReadings& rb) {
  if (!units_agree(ra.unit, rb.unit)) return ValueAgreement::Different;
  const ValueAgreement all = covered_both_ways(ra.parameters, rb.parameters, ra.unit);
  if (all == ValueAgreement::Different) return std::nullopt;
  return all;
}

bool readings_agree_with_themselves(const ConversionReadings& r) {
  return covered_both_ways(r.parameters, r.parameters, r.unit) == ValueAgreement::Same;
}

std::optional<bool> readings_agree_as_read(bool views_alike, const ProjectedCrs& a, const ProjectedCrs& b,
                                           const ConversionReadings& rb, bool rb_agrees) {
  if (!views_alike || !same_parameters_read(a.conversion.parameters, b.conversion.parameters)) return std::nullopt;
  if (!units_agree(projected_linear_factor(a), rb.unit)) return false;
  if (rb_agrees) return true;
  return std::nullopt;
}

bool conversions_and_units_agree(const ProjectedCrs& a, const ConversionReadings& ra, const ProjectedCrs& b,
                                 const ConversionReadings& rb) {
  if (const std::optional<ValueAgreement> agreement = readings_agree(ra, rb)) {
    return agreement_holds(*agreement, own_view(a), own_view(b));
  }
  return used_parameters_agree(a, b);
}

ComparedMap compared_map(const ProjectedCrs& crs) {
  const Conversion& conversion = crs.conversion;
  std::optional<std::vector<ProjParam>> zone = transverse_mercator_view(conversion);
  // A zone that reads as no number stays as it is written.
  std::string method = zone.has_value() ? std::string("tmerc") : conversion.method;
  ConversionReadings readings =
      conversion_readings(crs, method, zone.has_value() ? *zone : conversion.proj_params);
  return ComparedMap{std::move(method), std::move(zone), std::move(readings)};
}

MapView ComparedMap::view(const ProjectedCrs& crs) const {
  return MapView{crs, method, zone.has_value() ? *zone : crs.conversion.proj_params, &readings};
}

ProjectedCrs on_map_figure(ProjectedCrs crs) {
  put_on_map_figure(crs);
  return crs;
}

engine::Ellipsoid map_figure(const ProjectedCrs& crs) {
  const engine::Ellipsoid& own = crs.base.datum.ellipsoid;
  if (!projects_on_semi_major_sphere(crs.conversion)) return own;
  const engine::OpResult<engine::Ellipsoid> sphere = engine::Ellipsoid::from_a_b(own.a, own.a);
  return sphere.ok() ? *sphere : own;
}

void put_on_map_figure(ProjectedCrs& crs) {
  if (projects_on_semi_major_sphere(crs.conversion)) crs.base.datum.ellipsoid = map_figure(crs);
}

}  // namespace meridra::crs
