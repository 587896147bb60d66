#include "crs/wkt/wkt_abridged_transformation.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/ascii_case.hpp"
#include "common/numbers.hpp"
#include "common/quoted.hpp"
#include "crs/wkt/wkt_elements.hpp"
#include "engine/core/angles.hpp"

namespace meridra::crs {
namespace {

using engine::OpError;

enum class Shift : std::uint8_t {
  Translations,
  PositionVector,
  CoordinateFrame,
  BadekasPositionVector,
  BadekasCoordinateFrame,
};

struct ShiftMethod {
  std::uint32_t code;  // 0 for a former name of a method, matched by name only
  std::string_view name;
  Shift shift;
  bool at_epoch = false;  // time-specific: the seven parameters hold at a stated epoch
};

// The EPSG methods a towgs84 can stand for, and the names EPSG gave some of them before (a text written
// by an older program names the method so). The domain (geocentric, geographic 2D or 3D) says only where
// the coordinates come from: a bound CRS always shifts in the geocentric one.
constexpr ShiftMethod kShiftMethods[] = {
    {9603, "Geocentric translations (geog2D domain)", Shift::Translations},
    {1031, "Geocentric translations (geocentric domain)", Shift::Translations},
    {1035, "Geocentric translations (geog3D domain)", Shift::Translations},
    {9606, "Position Vector transformation (geog2D domain)", Shift::PositionVector},
    {1033, "Position Vector transformation (geocentric domain)", Shift::PositionVector},
    {1037, "Position Vector transformation (geog3D domain)", Shift::PositionVector},
    {1065, "Time-specific Position Vector transform (geocen)", Shift::PositionVector, true},
    {9607, "Coordinate Frame rotation (geog2D domain)", Shift::CoordinateFrame},
    {1032, "Coordinate Frame rotation (geocentric domain)", Shift::CoordinateFrame},
    {1038, "Coordinate Frame rotation (geog3D domain)", Shift::CoordinateFrame},
    {1066, "Time-specific Coordinate Frame rotation (geocen)", Shift::CoordinateFrame, true},
    {9636, "Molodensky-Badekas (CF geog2D domain)", Shift::BadekasCoordinateFrame},
    {1034, "Molodensky-Badekas (CF geocentric domain)", Shift::BadekasCoordinateFrame},
    {1039, "Molodensky-Badekas (CF geog3D domain)", Shift::BadekasCoordinateFrame},
    {1063, "Molodensky-Badekas (PV geog2D domain)", Shift::BadekasPositionVector},
    {1061, "Molodensky-Badekas (PV geocentric domain)", Shift::BadekasPositionVector},
    {1062, "Molodensky-Badekas (PV geog3D domain)", Shift::BadekasPositionVector},
    {0, "Geocentric translations", Shift::Translations},
    {0, "Position Vector transformation", Shift::PositionVector},
    {0, "Position Vector 7-param. transformation", Shift::PositionVector},
    {0, "Coordinate Frame rotation", Shift::CoordinateFrame},
    {0, "Molodensky-Badekas 10-parameter transformation", Shift::BadekasCoordinateFrame},
};

bool is_badekas(Shift s) { return s == Shift::BadekasPositionVector || s == Shift::BadekasCoordinateFrame; }
bool is_coordinate_frame(Shift s) { return s == Shift::CoordinateFrame || s == Shift::BadekasCoordinateFrame; }

// A method name compared whole, in any ASCII case and with "_" for a blank as WKT1 habits write it.
bool same_method_name(std::string_view written, std::string_view name) {
  if (written.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char w = written[i] == '_' ? ' ' : common::ascii_lower(written[i]);
    if (w != common::ascii_lower(name[i])) return false;
  }
  return true;
}

// The METHOD as the text gives it: the table's row (none when the table lacks it) and how a message names it.
struct StatedMethod {
  const ShiftMethod* row = nullptr;
  std::string shown;
};

std::optional<StatedMethod> stated_method(const WktChildren& children) {
  const WktNode* method = wkt_find_child(children, {"METHOD"});
  if (method == nullptr) return std::nullopt;
  const std::string name = wkt_first_text(method->children).value_or("");
  StatedMethod out;
  out.shown = common::quoted(name.empty() ? "unknown" : name);
  // An EPSG code says which method it is whatever the name says; a code the table lacks is refused.
  const std::optional<Identifier> id = wkt_identifier(method->children);
  if (id.has_value() && common::equals_ignore_ascii_case(id->authority, "EPSG")) {
    out.shown += " (EPSG method " + id->code + ")";
    const std::optional<std::int64_t> code = common::parse_int64(id->code);
    for (const ShiftMethod& row : kShiftMethods) {
      if (code.has_value() && row.code != 0 && static_cast<std::int64_t>(row.code) == *code) out.row = &row;
    }
    return out;
  }
  for (const ShiftMethod& row : kShiftMethods) {
    if (same_method_name(name, row.name)) {
      out.row = &row;
      break;
    }
  }
  return out;
}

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

// The factor's 16 digits hold the difference to about 1e-10 ppm; rounding to 1e-9 ppm gives back the
// difference that was written (-20.489, not -20.488999999956903), and is far below any meaningful scale.
double rounded_ppm(double ppm) {
  const double rounded = std::round(ppm * 1e9) / 1e9;
  return std::isfinite(rounded) ? rounded : ppm;
}

// What the parameters give, in the record's units.
struct ShiftValues {
  std::array<double, 3> translation{};
  std::array<double, 3> rotation{};  // arc-seconds, in the sense the method states
  double scale_ppm = 0;
  std::array<std::optional<double>, 3> pivot;  // metres
  bool translation_seen = false;
  bool rotation_or_scale_seen = false;
};

struct ParameterSlot {
  std::string_view normalised;
  std::string_view name;  // as EPSG writes it, for messages
};

constexpr ParameterSlot kTranslations[] = {
    {"xaxistranslation", "X-axis translation"},
    {"yaxistranslation", "Y-axis translation"},
    {"zaxistranslation", "Z-axis translation"},
};
constexpr ParameterSlot kRotations[] = {
    {"xaxisrotation", "X-axis rotation"},
    {"yaxisrotation", "Y-axis rotation"},
    {"zaxisrotation", "Z-axis rotation"},
};
constexpr ParameterSlot kPivot[] = {
    {"ordinate1ofevaluationpoint", "Ordinate 1 of evaluation point"},
    {"ordinate2ofevaluationpoint", "Ordinate 2 of evaluation point"},
    {"ordinate3ofevaluationpoint", "Ordinate 3 of evaluation point"},
};

template <std::size_t N>
std::optional<std::size_t> slot_of(const ParameterSlot (&slots)[N], std::string_view normalised) {
  for (std::size_t i = 0; i < N; ++i) {
    if (slots[i].normalised == normalised) return i;
  }
  return std::nullopt;
}

class AbridgedReader {
 public:
  AbridgedReader(std::string_view crs_name, std::optional<StatedMethod> method)
      : crs_(common::quoted(crs_name)), method_(std::move(method)) {}

  engine::OpStatus read_parameter(const WktNode& node) {
    const std::string written = wkt_first_text(node.children).value_or("");
    const std::string name = normalised_parameter_name(written);
    const double v = wkt_first_number(node.children).value_or(0.0);
    if (auto i = slot_of(kTranslations, name)) {
      values_.translation[*i] = in_unit(v, wkt_find_child(node.children, {"LENGTHUNIT"}), 1.0);
      values_.translation_seen = true;
    } else if (auto r = slot_of(kRotations, name)) {
      values_.rotation[*r] = in_unit(v, wkt_find_child(node.children, {"ANGLEUNIT"}), engine::kArcSecToRad);
      values_.rotation_or_scale_seen = true;
      if (values_.rotation[*r] != 0 && !method_.has_value()) {
        return refused("rotates its datum, but its transformation names no METHOD to say in which sense "
                       "(position vector or coordinate frame)");
      }
      if (values_.rotation[*r] != 0) MERIDRA_CHECK(needs(written, shift() != Shift::Translations));
    } else if (name == "scaledifference") {
      MERIDRA_TRY(values_.scale_ppm, scale_difference(v, wkt_find_child(node.children, {"SCALEUNIT"})));
      values_.rotation_or_scale_seen = true;
      if (values_.scale_ppm != 0) MERIDRA_CHECK(needs(written, !method_ || shift() != Shift::Translations));
    } else if (auto p = slot_of(kPivot, name)) {
      values_.pivot[*p] = in_unit(v, wkt_find_child(node.children, {"LENGTHUNIT"}), 1.0);
      if (*values_.pivot[*p] != 0) MERIDRA_CHECK(needs(written, is_badekas(shift())));
    } else if (name == "transformationreferenceepoch") {
      // The epoch at which a time-specific shift holds: the seven values are the shift.
      MERIDRA_CHECK(needs(written, method_.has_value() && method_->row != nullptr && method_->row->at_epoch));
    } else {
      return refused("has the parameter " + common::quoted(written) + " in its transformation, which " +
                     method_text() + " does not have");
    }
    return common::Unit{};
  }

  engine::OpResult<std::optional<Towgs84>> finish() const {
    if (!values_.translation_seen && !values_.rotation_or_scale_seen) return std::optional<Towgs84>();
    const ShiftValues& v = values_;
    const double sign = is_coordinate_frame(shift()) ? -1.0 : 1.0;
    const std::array<double, 3> r = {sign * v.rotation[0], sign * v.rotation[1], sign * v.rotation[2]};
    std::array<double, 3> t = v.translation;
    const bool turns = r[0] != 0 || r[1] != 0 || r[2] != 0 || v.scale_ppm != 0;
    if (is_badekas(shift()) && turns) {
      for (std::size_t i = 0; i < 3; ++i) {
        if (!v.pivot[i].has_value()) {
          return refused("shifts its datum by the method " + method_->shown + " without its evaluation point (" +
                         common::quoted(kPivot[i].name) + ")");
        }
      }
      // Rotating and scaling about the point P is the Helmert shift whose translation is T + P - m R P,
      // with the same small-angle rotation R (position-vector sense) and scale m = 1 + ds 1e-6.
      const std::array<double, 3> p = {*v.pivot[0], *v.pivot[1], *v.pivot[2]};
      const double wx = r[0] * engine::kArcSecToRad, wy = r[1] * engine::kArcSecToRad;
      const double wz = r[2] * engine::kArcSecToRad;
      const double m = 1 + v.scale_ppm * 1e-6;
      t[0] += p[0] - m * (p[0] - wz * p[1] + wy * p[2]);
      t[1] += p[1] - m * (wz * p[0] + p[1] - wx * p[2]);
      t[2] += p[2] - m * (-wy * p[0] + wx * p[1] + p[2]);
    }
    if (v.rotation_or_scale_seen) return std::optional<Towgs84>(Towgs84::seven(t[0], t[1], t[2], r[0], r[1], r[2],
                                                                               v.scale_ppm));
    return std::optional<Towgs84>(Towgs84::three(t[0], t[1], t[2]));
  }

 private:
  // Without a METHOD the parameters alone say what the shift is: translations, a scale, but no rotation,
  // whose sense (position vector or coordinate frame) only the method gives.
  Shift shift() const {
    if (!method_.has_value()) return Shift::Translations;
    return method_->row->shift;
  }

  std::string method_text() const {
    return method_.has_value() ? "the method " + method_->shown : "a transformation without METHOD";
  }

  engine::OpStatus needs(std::string_view parameter, bool method_has_it) const {
    if (method_has_it) return common::Unit{};
    return refused("has the parameter " + common::quoted(parameter) + " in its transformation, which " +
                   method_text() + " does not have");
  }

  // A scale difference in a unit of its own (parts per million, parts per billion) is the difference. In
  // unity, or without a unit, it is written either as the difference EPSG's parameter is (6.7E-06) or as
  // the factor 1 + difference (1.0000067): no real datum's scale differs from 1 by half.
  engine::OpResult<double> scale_difference(double v, const WktNode* unit) const {
    const std::optional<double> factor = unit == nullptr ? std::nullopt : wkt_first_number(unit->children);
    if (factor.has_value() && *factor > 0 && *factor != 1) return in_unit(v, unit, 1e-6);
    if (std::fabs(v) < 0.5) return rounded_ppm(v * 1000000);
    if (std::fabs(v - 1) < 0.5) return rounded_ppm((v - 1) * 1000000);
    return refused("has the scale difference " + common::format_shortest(v) +
                   " in unity, which is neither a difference (below 0.5) nor a factor near 1: state its unit, "
                   "as in SCALEUNIT[\"parts per million\",1E-06]");
  }

  common::Err<OpError> refused(const std::string& why) const {
    return common::Err{OpError::invalid_crs("the bound CRS " + crs_ + " " + why)};
  }

  std::string crs_;
  std::optional<StatedMethod> method_;
  ShiftValues values_;
};

}  // namespace

engine::OpResult<std::optional<Towgs84>> wkt_abridged_transformation(const WktChildren& children,
                                                                     std::string_view crs_name) {
  const std::optional<StatedMethod> method = stated_method(children);
  if (method.has_value() && method->row == nullptr) {
    // A shift by a grid file, a time-dependent or full-matrix rotation, or anything else no towgs84 is:
    // read as the bare source, the points would not move as the text says.
    return common::Err{OpError::invalid_crs("the bound CRS " + common::quoted(crs_name) +
                                            " shifts its datum by the method " + method->shown +
                                            ", which is not supported: only a Helmert shift to WGS 84 is")};
  }
  AbridgedReader reader(crs_name, method);
  for (const WktNode* node : wkt_children_named(children, "PARAMETER")) MERIDRA_CHECK(reader.read_parameter(*node));
  return reader.finish();
}

}  // namespace meridra::crs
