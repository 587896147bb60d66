/*
 * Turns unit names or plain numbers into scale factors at setup, so that converting a point needs
 * one multiplication per spatial component forward and one division inverse. Time takes a
 * two-stage road, from the source scale to a modified Julian date and from there to the target
 * scale; the inverse swaps the two scales. The 2-D and 3-D methods carry no time and cannot fail,
 * whereas the 4-D ones pass on a time conversion error.
 */
#include "transformations/conversions/unit_convert.hpp"

#include <cmath>

#include "common/numbers.hpp"
#include "engine/core/builtin_tables.hpp"
#include "engine/core/debug_text.hpp"

namespace meridra::transformations {
namespace {

using engine::Coord2;
using engine::Coord3;
using engine::Coord4;
using engine::IoUnits;
using engine::OpErrorKind;

// None marks a plain number or an absent unit, which may be paired with either of the other kinds.
enum class UnitKind { None, Linear, Angular };

// The defaults stand for an absent key: factor 1, no kind to clash with and no claim about the
// neighbouring steps' units.
struct UnitValue {
  double factor = 1.0;
  UnitKind kind = UnitKind::None;
  IoUnits units = IoUnits::Whatever;
};

// The table's description decides this, not the name the user typed. Other units, angular ones
// included, report Whatever.
IoUnits units_of(std::string_view description) {
  if (description == "Degree") return IoUnits::Degrees;
  if (description == "Radian") return IoUnits::Radians;
  return IoUnits::Whatever;
}

// A unit name of the linear table, then of the angular table, else a plain non-zero finite factor.
engine::OpResult<UnitValue> read_unit(std::string_view text) {
  // The tables go first, so a name found in both would be read as linear, and text is parsed as a
  // number when neither table has it.
  if (const engine::UnitDef* u = engine::linear_unit_by_name(text)) {
    return UnitValue{u->factor, UnitKind::Linear, units_of(u->description)};
  }
  if (const engine::UnitDef* u = engine::angular_unit_by_name(text)) {
    return UnitValue{u->factor, UnitKind::Angular, units_of(u->description)};
  }
  const std::optional<double> v = common::parse_double(text);
  // A zero factor has to be refused because the factors are divided by, both in make_unit_convert
  // and in the inverse methods.
  if (!v || *v == 0.0 || !std::isfinite(*v)) return op_error(OpErrorKind::IllegalArgValue);
  return UnitValue{*v, UnitKind::None, IoUnits::Whatever};
}

// A side's unit against the other side's: metres cannot become degrees.
bool kinds_clash(UnitKind in, UnitKind out) { return in != UnitKind::None && out != UnitKind::None && in != out; }

// An absent key is a success holding no unit, which leaves that half of the time conversion out;
// an unknown name is an error.
engine::OpResult<std::optional<TimeUnit>> read_time_unit(const engine::ParamSource& p, std::string_view key) {
  const std::optional<std::string> text = p.get_str(key);
  if (!text) return std::optional<TimeUnit>{};
  const std::optional<TimeUnit> unit = time_unit_by_name(*text);
  if (!unit) return op_error(OpErrorKind::IllegalArgValue);
  return unit;
}

std::string time_unit_text(const std::optional<TimeUnit>& u) {
  return u ? std::string("Some(") + time_unit_name(*u) + ")" : "None";
}

}  // namespace

std::string UnitConvert::fmt() const {
  return engine::DebugText("UnitConvert")
      .field("xy_factor", xy_factor)
      .field("z_factor", z_factor)
      .raw("t_in", time_unit_text(t_in))
      .raw("t_out", time_unit_text(t_out))
      .str();
}

engine::OpResult<Coord2> UnitConvert::fwd(Coord2 c) const { return Coord2{c.x * xy_factor, c.y * xy_factor}; }
engine::OpResult<Coord2> UnitConvert::inv(Coord2 c) const { return Coord2{c.x / xy_factor, c.y / xy_factor}; }
engine::OpResult<Coord3> UnitConvert::fwd3d(Coord3 c) const {
  return Coord3{c.x * xy_factor, c.y * xy_factor, c.z * z_factor};
}
engine::OpResult<Coord3> UnitConvert::inv3d(Coord3 c) const {
  return Coord3{c.x / xy_factor, c.y / xy_factor, c.z / z_factor};
}

engine::OpResult<Coord4> UnitConvert::fwd4d(Coord4 c) const {
  double t = c.t;
  // Each half is optional. With t_in = gps_week and no t_out, week 1 becomes 1 * 7 + 44244 = 44251
  // and stays a modified Julian date.
  if (t_in) { MERIDRA_TRY(t, time_to_mjd(*t_in, t)); }
  if (t_out) { MERIDRA_TRY(t, time_from_mjd(*t_out, t)); }
  return Coord4{c.x * xy_factor, c.y * xy_factor, c.z * z_factor, t};
}

engine::OpResult<Coord4> UnitConvert::inv4d(Coord4 c) const {
  double t = c.t;
  // Undoes fwd4d in reverse order: the incoming time is in t_out's scale, so that one is read
  // first.
  if (t_out) { MERIDRA_TRY(t, time_to_mjd(*t_out, t)); }
  if (t_in) { MERIDRA_TRY(t, time_from_mjd(*t_in, t)); }
  return Coord4{c.x / xy_factor, c.y / xy_factor, c.z / z_factor, t};
}

SetupResult make_unit_convert(const engine::TransformationContext& ctx) {
  const engine::ParamSource& p = ctx.params;
  UnitConvert op;
  IoUnits left = IoUnits::Whatever;
  IoUnits right = IoUnits::Whatever;

  UnitValue xy_in;
  if (const auto text = p.get_str("xy_in")) {
    MERIDRA_TRY(xy_in, read_unit(*text));
    left = xy_in.units;
  }
  // Holds when xy_out is absent. With both keys the factor is the quotient: plain factors 1000 in
  // and 10 out give 100.
  op.xy_factor = xy_in.factor;
  if (const auto text = p.get_str("xy_out")) {
    MERIDRA_TRY(UnitValue out, read_unit(*text));
    if (kinds_clash(xy_in.kind, out.kind)) return op_error(OpErrorKind::IllegalArgValue);
    op.xy_factor = xy_in.factor / out.factor;
    right = out.units;
  }

  // Same scheme as the horizontal pair, except that the vertical units do not touch left and
  // right, which describe the horizontal components.
  UnitValue z_in;
  if (const auto text = p.get_str("z_in")) { MERIDRA_TRY(z_in, read_unit(*text)); }
  op.z_factor = z_in.factor;
  if (const auto text = p.get_str("z_out")) {
    MERIDRA_TRY(UnitValue out, read_unit(*text));
    if (kinds_clash(z_in.kind, out.kind)) return op_error(OpErrorKind::IllegalArgValue);
    op.z_factor = z_in.factor / out.factor;
  }

  MERIDRA_TRY(op.t_in, read_time_unit(p, "t_in"));
  MERIDRA_TRY(op.t_out, read_time_unit(p, "t_out"));
  return make_setup(std::move(op), left, right);
}

}  // namespace meridra::transformations
