#include "crs/wkt/wkt_kinds.hpp"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "common/ascii_case.hpp"
#include "crs/units.hpp"
#include "crs/wkt/wkt_axes.hpp"
#include "crs/wkt/wkt_elements.hpp"
#include "engine/core/angles.hpp"

namespace meridra::crs {

using engine::OpResult;

namespace {

constexpr std::string_view kDefaultTimeOrigin = "2000-01-01T00:00:00Z";

// Lower-cased with blanks, hyphens and underscores removed: "X-axis translation" -> "xaxistranslation".
std::string normalised_parameter_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_') continue;
    out.push_back(common::ascii_lower(c));
  }
  return out;
}

// The value in the unit the record keeps, when the parameter names a unit whose size is not (within
// rounding) that unit already; otherwise the value as written, so a unit-less text reads back exactly.
double in_unit(double value, const WktNode* unit, double record_unit) {
  if (unit == nullptr) return value;
  auto factor = wkt_first_number(unit->children);
  if (!factor.has_value() || !(*factor > 0) || std::fabs(*factor / record_unit - 1) <= 1e-12) return value;
  return value * (*factor / record_unit);
}

// Methods whose rotations turn the other way from the position-vector convention of the record.
bool is_coordinate_frame(const WktNode* method) {
  if (method == nullptr) return false;
  std::string name = normalised_parameter_name(wkt_first_text(method->children).value_or(""));
  if (name.find("coordinateframe") != std::string::npos) return true;
  const WktNode* id = wkt_find_child(method->children, {"ID", "AUTHORITY"});
  if (id == nullptr) return false;
  auto code = wkt_first_number(id->children);
  if (!code.has_value()) return false;
  for (double c : {1032, 1034, 1038, 1039, 1056, 1057, 1058, 1132, 1133, 1140, 1149, 9607, 9636}) {
    if (*code == c) return true;
  }
  return false;
}

// The EPSG code of a METHOD's identifier, if it has one.
std::optional<double> method_code(const WktNode& method) {
  const WktNode* id = wkt_find_child(method.children, {"ID", "AUTHORITY"});
  return id == nullptr ? std::nullopt : wkt_first_number(id->children);
}

}  // namespace

// A third axis, the ellipsoidal height, makes the CRS three-dimensional.
OpResult<Crs> wkt_geogcs_to_crs(const WktChildren& children) {
  MERIDRA_TRY(GeodeticDatum datum, wkt1_datum(children));
  const bool three_d = wkt_axis_directions(children).size() == 3;
  return Crs::geographic(GeodeticCrs{std::move(datum), wkt_name_or(children, "unknown"),
                                     wkt_geographic_axes(children, three_d), wkt_identifier(children), std::nullopt});
}

OpResult<Crs> wkt_geoccs_to_crs(const WktChildren& children) {
  MERIDRA_TRY(GeodeticDatum datum, wkt1_datum(children));
  return Crs::geocentric(GeodeticCrs{std::move(datum), wkt_name_or(children, "unknown"), geocentric_axes(),
                                     wkt_identifier(children), std::nullopt});
}

OpResult<Crs> wkt_vertcrs_to_crs(const WktChildren& children) {
  VerticalCrs crs;
  crs.name = wkt_name_or(children, "unknown");
  if (const WktNode* ensemble = wkt_find_child(children, {"ENSEMBLE"})) {
    MERIDRA_TRY(DatumEnsemble read, wkt_datum_ensemble(ensemble->children));
    crs.datum.name = read.name;
    crs.datum.ensemble = std::move(read);
  } else {
    const WktNode* datum = wkt_find_child(children, {"VDATUM", "VERTICALDATUM", "VRF"});
    crs.datum.name = datum == nullptr ? crs.name : wkt_name_or(datum->children, crs.name);
  }
  crs.coordinate_system = wkt_vertical_axes(children);
  crs.identifier = wkt_identifier(children);
  crs.usage = wkt_usage(children);
  return Crs(std::move(crs));
}

Crs wkt_timecrs_to_crs(const WktChildren& children) {
  TemporalCrs crs;
  crs.name = wkt_name_or(children, "unknown");
  crs.datum_name = "unknown";
  crs.origin = std::string(kDefaultTimeOrigin);
  if (const WktNode* datum = wkt_find_child(children, {"TDATUM", "TIMEDATUM", "TEMPORALDATUM"})) {
    crs.datum_name = wkt_name_or(datum->children, "unknown");
    if (const WktNode* origin = wkt_find_child(datum->children, {"TIMEORIGIN", "TIMEEPOCH"})) {
      crs.origin = wkt_name_or(origin->children, kDefaultTimeOrigin);
    }
  }
  const WktNode* unit = wkt_find_child(children, {"TIMEUNIT", "UNIT"});
  crs.unit_name = unit == nullptr ? "year" : wkt_name_or(unit->children, "year");
  crs.identifier = wkt_identifier(children);
  return Crs(std::move(crs));
}

std::optional<Towgs84> wkt_abridged_transformation(const WktChildren& children) {
  Towgs84 t;
  bool translation = false;
  bool rotation_or_scale = false;
  for (const WktNode* node : wkt_child_nodes(children)) {
    if (!wkt_keyword_eq(node->keyword, "PARAMETER")) continue;
    const std::string name = normalised_parameter_name(wkt_first_text(node->children).value_or(""));
    const double v = wkt_first_number(node->children).value_or(0.0);
    const WktNode* length = wkt_find_child(node->children, {"LENGTHUNIT"});
    const WktNode* angle = wkt_find_child(node->children, {"ANGLEUNIT"});
    const WktNode* scale = wkt_find_child(node->children, {"SCALEUNIT"});
    double* translation_slot = name == "xaxistranslation"   ? &t.tx
                               : name == "yaxistranslation" ? &t.ty
                               : name == "zaxistranslation" ? &t.tz
                                                            : nullptr;
    double* rotation_slot = name == "xaxisrotation"   ? &t.rx
                            : name == "yaxisrotation" ? &t.ry
                            : name == "zaxisrotation" ? &t.rz
                                                      : nullptr;
    if (translation_slot != nullptr) {
      *translation_slot = in_unit(v, length, 1.0);
      translation = true;
    } else if (rotation_slot != nullptr) {
      *rotation_slot = in_unit(v, angle, engine::kArcSecToRad);
      rotation_or_scale = true;
    } else if (name == "scaledifference") {
      // Without a unit, or in unity, the value is the scale factor 1 + ds * 1e-6; a unit such as parts
      // per million makes it the difference itself.
      auto factor = scale == nullptr ? std::nullopt : wkt_first_number(scale->children);
      if (factor.has_value() && *factor > 0 && *factor != 1) {
        t.ds = in_unit(v, scale, 1e-6);
      } else {
        // The factor's 16 digits hold the difference to about 1e-10 ppm; rounding to 1e-9 ppm gives back
        // the difference that was written (-20.489, not -20.488999999956903), and is far below any
        // meaningful scale.
        const double ppm = (v - 1) * 1000000;
        const double rounded = std::round(ppm * 1e9) / 1e9;
        t.ds = std::isfinite(rounded) ? rounded : ppm;
      }
      rotation_or_scale = true;
    }
  }
  if (!translation && !rotation_or_scale) return std::nullopt;
  if (is_coordinate_frame(wkt_find_child(children, {"METHOD"}))) {
    t.rx = -t.rx;
    t.ry = -t.ry;
    t.rz = -t.rz;
  }
  if (rotation_or_scale) return Towgs84::seven(t.tx, t.ty, t.tz, t.rx, t.ry, t.rz, t.ds);
  return Towgs84::three(t.tx, t.ty, t.tz);
}

std::optional<std::string> wkt_abridged_foreign_method(const WktChildren& children) {
  const WktNode* method = wkt_find_child(children, {"METHOD"});
  if (method == nullptr) return std::nullopt;
  const std::string written = wkt_first_text(method->children).value_or("");
  const std::string name = normalised_parameter_name(written);
  for (std::string_view helmert : {"geocentrictranslation", "positionvector", "coordinateframe", "helmert",
                                   "bursawolf", "molodensky"}) {
    if (name.find(helmert) != std::string::npos) return std::nullopt;
  }
  if (auto code = method_code(*method)) {
    // Geocentric translations, position vector and coordinate frame, in each of their domains.
    for (double c : {9603, 1031, 1035, 9606, 1033, 1037, 9607, 1032, 1038}) {
      if (*code == c) return std::nullopt;
    }
  }
  return written.empty() ? std::string("unknown") : written;
}

}  // namespace meridra::crs
